// The configuration dialogs of the four port kinds and the About box that each opens with
// its version button.
#pragma once

#include "config/config_copies.h"
#include "platform/ui/ui_window.h"
#include "uitext/dialog_layout.h"

constexpr int IDD_LPR_CONFIG = 220;
constexpr int IDD_RAW_CONFIG = 221;
constexpr int IDD_IPP_CONFIG = 222;
constexpr int IDD_IPP_PAGE1 = 223;
constexpr int IDD_IPP_PAGE2 = 224;
constexpr int IDD_ADVANCED = 225;
constexpr int IDD_ABOUT = 226;
constexpr int IDD_SMTP_CONFIG = 230;
constexpr int IDD_SMTP_PAGE1 = 231;
constexpr int IDD_SMTP_PAGE2 = 232;

constexpr int IDC_ABOUT_BUTTON = 287;
constexpr int IDC_APPLY = 288;
constexpr int IDC_ADVANCED_BUTTON = 289;
constexpr int IDC_ABOUT_PANEL = 260;
constexpr int IDC_TABS = 338;

// Layout tables.
constexpr int kDlgLprCfgRows = 7;
constexpr int kDlgRawCfgRows = 9;
constexpr int kDlgAboutRows = 3;
constexpr int kDlgIppCfgRows = 5;
constexpr int kDlgIppPage1Rows = 15;
constexpr int kDlgIppPage2Rows = 8;
constexpr int kDlgAdvancedRows = 12;
constexpr int kDlgSmtpCfgRows = 5;
constexpr int kDlgSmtpPage1Rows = 10;
constexpr int kDlgSmtpPage2Rows = 13;
extern const DlgLayoutRow gDlgLprCfg[kDlgLprCfgRows];
extern const DlgLayoutRow gDlgRawCfg[kDlgRawCfgRows];
extern const DlgLayoutRow gDlgAbout[kDlgAboutRows];
extern const DlgLayoutRow gDlgIppCfg[kDlgIppCfgRows];
extern const DlgLayoutRow gDlgIppPage1[kDlgIppPage1Rows];
extern const DlgLayoutRow gDlgIppPage2[kDlgIppPage2Rows];
extern const DlgLayoutRow gDlgAdvanced[kDlgAdvancedRows];
extern const DlgLayoutRow gDlgSmtpCfg[kDlgSmtpCfgRows];
extern const DlgLayoutRow gDlgSmtpPage1[kDlgSmtpPage1Rows];
extern const DlgLayoutRow gDlgSmtpPage2[kDlgSmtpPage2Rows];

// Slot 4 of each kind: shows the kind's dialog modally for the stored port of that name; 1
// after OK, 0 after Cancel (or when the port is gone).
BOOL LprDispConfigPort(HWND owner, const char16_t* name);
BOOL RawDispConfigPort(HWND owner, const char16_t* name);
BOOL IppDispConfigPort(HWND owner, const char16_t* name);
BOOL SmtpDispConfigPort(HWND owner, const char16_t* name);

INT_PTR LprConfigProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR RawConfigProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Set-up of the LPR and RAW dialogs: the copies of the named port, or null when it is gone.
PortCopies* InitLprConfigProc(HWND dialog, const char16_t* name);
PortCopies* InitRawConfigProc(HWND dialog, const char16_t* name);
// OK: checks the fields and writes them; FALSE keeps the dialog open.
BOOL SaveLprPortInfo(HWND dialog, const char16_t* name);
BOOL SaveRawPortInfo(HWND dialog, const char16_t* name);

// The About box (template 226), modal to owner.
INT_PTR AboutProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void InitAboutProc(HWND dialog);
// Paints the panel: the picture, the title and the three version lines over it.
void OnPaintInformation(HWND panel, HDC dc);
// The title and the lines the panel shows.
extern const char16_t kAboutTitle[];
std::u16string AboutLines();

// The tabbed dialogs of IPP (pages 223, 224 and the Advanced dialog 225) and e-mail ports
// (pages 231, 232). Their set-up returns the copies (null when the port is gone); saving
// writes the copies and reports a port that is gone.
INT_PTR IppConfigProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
PortCopies* InitIppConfigProc(HWND dialog, const char16_t* name);
BOOL SaveIppPortInfo(HWND dialog, PortCopies* copies);
INT_PTR IppPage1Proc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR IppPage2Proc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CheckIppPage1Data(HWND page);
BOOL CheckIppPage2Data(HWND page);
INT_PTR AdvancedProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CheckAdvancedData(HWND dialog);
INT_PTR SmtpConfigProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
PortCopies* InitSmtpConfigProc(HWND dialog, const char16_t* name);
BOOL SaveSmtpPortInfo(HWND dialog, PortCopies* copies);
INT_PTR SmtpPage1Proc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR SmtpPage2Proc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CheckSmtpPage1Data(HWND page);
BOOL CheckSmtpPage2Data(HWND page);
