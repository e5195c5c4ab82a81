// The network segment list of the mail-address browse: up to 16 remote segments (network
// address and subnet mask), whose broadcast addresses the browse's search INI keeps.
#pragma once

#include "uitext/dialog_layout.h"

constexpr int kDlgSegmentRows = 12;
extern const DlgLayoutRow gDlgSegment[kDlgSegmentRows];
// Default column widths, replaced by the registry's "SEG%02d" values once read.
extern int giIpWidth[2];

// The dialog procedure (template 229): ends with 1 after OK (saved) or 2 after Cancel
// (nothing written). The search INI is the one the search last named (TovSrchAppIniFilename).
INT_PTR SegmentProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void InitSegmentProc(HWND dialog);
void CloseSegmentProc(HWND dialog);
void SaveNetworkSegment(HWND dialog);
int AddNetworkSegment(HWND dialog);
int DelNetworkSegment(HWND dialog);
void SortIpListView(HWND list, int column);
int pfnIpCompare(LPARAM item1, LPARAM item2, LPARAM column);
