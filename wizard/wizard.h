// The add-port wizard: the frame, its page table, the notifications between the frame and
// its pages, and the state the pages share. One wizard runs at a time, on the thread that
// opened it; only that thread touches this state (the printer-URL check copies what it needs
// under SpoolerSection).
#pragma once

#include <string_view>

#include "core/page_messages.h"
#include "platform/ui/ui_gdi.h"
#include "platform/ui/ui_window.h"
#include "uitext/dialog_layout.h"

// Pages, the index into gwpi and ghPage.
enum WizardPage : int {
  kPageProtocol = 0,
  kPagePortName = 1,
  kPageLprAddress = 2,
  kPageLprFinish = 3,
  kPageRawAddress = 4,
  kPageRawFinish = 5,
  kPageIppSelect = 6,
  kPageProxy = 7,
  kPagePrinterUrl = 8,
  kPageIppFinish = 9,
  kPageSmtpWelcome = 10,
  kPageSmtpAccount = 11,
  kPageSmtpToAddr = 12,
  kPageSmtpOption = 13,
  kWizardPages = 14,
};
// giCurPage after the last page: the port was added, or adding it failed.
constexpr int WIZ_FINISHED = 254;
constexpr int WIZ_FAILED = 255;

// The frame's controls.
constexpr int IDC_WIZ_BACK = 278;
constexpr int IDC_WIZ_NEXT = 279;
constexpr int IDC_WIZ_PICTURE = 234;
constexpr int IDC_WIZ_LINE = 236;
constexpr int IDC_SEARCH = 281;  // the Search button of the address pages

// One row of the page table.
struct WizardPageInfo {
  int templateId;
  DLGPROC proc;
};
extern const WizardPageInfo gwpi[kWizardPages];

// The wizard picture: its palette, colour count, bitmap resource and size.
struct WizardPicture {
  HPALETTE palette;
  int colors;
  int resourceId;
  int width;
  int height;
};

extern int giCurPage;
extern int giPrnMode;   // protocol index chosen on page 0 (kProtocolLpr ... kProtocolSmtp)
extern int giIeProxy;   // nonzero: the system has an enabled proxy
extern int giContMode;  // IPP: 1 dial-up, 0 LAN
extern HWND ghPage[kWizardPages];
extern HWND ghParent;
extern HFONT ghDefFont;
extern WizardPicture gdrbm;

// The frame's dialog procedure (template 200); ends with 1 when a port was added, else 0.
INT_PTR WizardProc(HWND frame, UINT message, WPARAM wParam, LPARAM lParam);
void InitWizardProc(HWND frame);
void CreateWizradPages(HWND frame);
void SwitchWizardPage(HWND frame, int page);

// The picture: the palette of bitmap 100, and drawing it into the panel.
BOOL CreatePaletteFromDIB(WizardPicture* picture);
void DrawGraphics(HWND panel, WizardPicture* picture);
// The colour-table size of a device-independent bitmap: colorsUsed when nonzero, else by
// bits per pixel (2, 16, 256; 0 for true colour).
int DibColorCount(int bitsPerPixel, DWORD colorsUsed);

// The page procedures.
INT_PTR ProtocolProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR PortNameProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR LprAddressProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR LprFinishProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR RawAddressProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR RawFinishProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR IppSelectProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR ProxyServerProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR PrinterUrlProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR IppFinishProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR SmtpWelcomeProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR SmtpAccountProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR SmtpToAdrProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR SmtpOptionProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

// What pages share: the page's layout from its table with the wizard font, and the end of a
// summary page (AddPrinterPort with the working record; giCurPage 254 or 255).
void LayoutWizardPage(HWND page, const DlgLayoutRow* table, int rows);
void FinishWizard(HWND page, const void* settings, DWORD protocol);
// Sizes a check box or radio button that titles a group frame to its text (key of section
// "BUTTON") and its mark, at the height given.
void FitGroupTitle(HWND page, int id, const char16_t* key, int height);
// Sets the page's answer to a notification (DWLP_MSGRESULT) and reports it handled.
INT_PTR PageHandled(HWND page);

// Waits for a running printer-URL check to end, after asking it to; nothing without one.
void StopCheckThread();

// The LPR page's queue box: emptied, filled with lp, lp1 ... lp8, the first selected.
void ComboBox_InitItems(HWND page);
// gszPortName becomes the first 38 characters of name.
void ProposePortName(std::u16string_view name);
