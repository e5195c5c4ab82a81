// The print-server search dialog: lists the servers that answer the search and hands the
// one the user picks to the LPR and RAW wizard pages.
#pragma once

#include "discovery/print_server_info.h"
#include "uitext/dialog_layout.h"

constexpr int kDlgSearchRows = 9;
extern const DlgLayoutRow gDlgSearch[kDlgSearchRows];
// Default column widths, replaced by the registry's "COLUMN%02d" values once read.
extern int giWidth[4];

// Runs the search dialog modally for the wizard page that owns `result`: 1 after OK (the
// chosen server's record, with its name basis, in *result), 2 after Cancel (the name basis
// and the last selected row's record are in *result all the same), -1 when it could not be
// shown. *result is the dialog's own until it returns.
INT_PTR RunPrintServerSearch(HWND owner, PrintServerInfo* result);

// The dialog procedure; the parameter is the caller's PrintServerInfo.
INT_PTR SearchProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void InitSearchProc(HWND dialog);
void CloseSearchProc(HWND dialog, PrintServerInfo* result);
void SearchPrintServers(HWND dialog);
