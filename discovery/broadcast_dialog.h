// The broadcast-address settings of the print-server search: up to 16 IPv4 broadcast
// addresses, entered in four octet boxes that act as one field, kept in the search INI.
#pragma once

#include "uitext/dialog_layout.h"

constexpr int kDlgBroadRows = 13;
extern const DlgLayoutRow gDlgBroad[kDlgBroadRows];

// The dialog procedure (template 202): ends with 1 after OK (the list saved) or 0 after
// Cancel (nothing written). The search INI is the one the search last named
// (TovSrchAppIniFilename).
INT_PTR BroadcastProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
HBITMAP InitBroadcastProc(HWND dialog);
void SaveBroadcast(HWND dialog);
int AddBroadcast(HWND dialog);
int ChkSameItem(HWND dialog, int listId, const char16_t* text);
void DelBroadcast(HWND dialog);
void CreateMessageHook(HWND dialog);
LRESULT MessageProc(int code, WPARAM wParam, LPARAM lParam);
void FreeMessageHook(HWND dialog);
