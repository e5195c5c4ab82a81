// The mail-address browse: searches for devices that take print jobs by e-mail and returns
// the mail addresses the user selects, joined by ";".
#pragma once

#include <netinet/in.h>

#include "uitext/dialog_layout.h"

constexpr int kDlgBrowseRows = 7;
extern const DlgLayoutRow gDlgBrowse[kDlgBrowseRows];
// Default column widths, replaced by the registry's "ADDR%02d" values once read.
extern int giAdrWidth[2];
// The most characters of the result, without its terminator.
constexpr int kBrowseResultLength = 200;

// One row: the device's MAC address (the key), its IP address and mail address.
struct MailRowInfo {
  BYTE mac[6];
  char16_t ip[16];
  char16_t mail[128];
  DWORD kind;  // always 2
};

// Runs the browse modally: 1 after OK with the selected addresses in result (at least
// kBrowseResultLength + 1 characters), 2 after Cancel (result unchanged), -1 when it could
// not be shown.
INT_PTR RunMailAddressBrowse(HWND owner, char16_t* result);

// The dialog procedure (template 228); the parameter is the result buffer.
INT_PTR BrowseProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void InitBrowseProc(HWND dialog);
void CloseBrowseProc(HWND dialog);
void SearchMailServers(HWND dialog);
// An extended reply: a row for a new device that prints mail and has a valid address.
// 1 when added, 0 when ignored.
int TovInsertMailServersEx(HWND dialog, const BYTE* reply, const sockaddr_in* from);
void GetPrinterMailAddress(HWND dialog, char16_t* buffer);
