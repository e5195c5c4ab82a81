// The IPP pages of the wizard: the connection kind, the proxy and the summary. The
// printer-URL page is in printer_url_page.cpp.
#include <iterator>

#include "core/port.h"
#include "ipp/ipp_port.h"
#include "platform/text.h"
#include "uitext/ini_text.h"
#include "wizard/field_checks.h"
#include "wizard/wizard.h"
#include "wizard/wizard_state.h"

namespace {

// Runs the connection, proxy and summary pages as dialog procedures that share gpIppPort,
// giContMode and giCurPage. WM_INITDIALOG lays a page out from its row table, and later WM_WIZ_
// messages set the focus, refill fields or move on by writing the next page into giCurPage. The
// connection kind decides whether the proxy page comes before the printer-URL page. The summary
// hands the collected record to FinishWizard.
constexpr int IDC_RAD_MODEM = 294;
constexpr int IDC_RAD_LAN = 295;
constexpr int IDC_RAD_OFF = 296;
constexpr int IDC_RAD_ON = 297;
constexpr int IDC_PROXY_INFO = 234;
constexpr int IDC_PROXY_LABEL = 244;
constexpr int IDC_PROXY_PORT_LABEL = 242;
constexpr int IDC_PRINTER_MODEL = 319;
constexpr int kProxyNameLength = 256;
constexpr int kProxyPortLength = 10;
// Equals the height in the IDC_RAD_ON row of gDlgIppProxy, so a change to one needs the same
// change to the other.
constexpr int kRadioOnHeight = 17;

// Must match the rows written below: a count too high leaves zeroed rows at the end for
// LayoutWizardPage, and one too low does not compile.
constexpr int kSelectRows = 4;
const DlgLayoutRow gDlgIppSelect[kSelectRows] = {
    {0, nullptr, nullptr, 160, 4, 370, 262},
    {234, u"LABEL", u"IDC_IS_INFO", 0, 0, 360, 60},
    {IDC_RAD_MODEM, u"BUTTON", u"RAD_MODEM", 20, 72, 320, 20},
    {IDC_RAD_LAN, u"BUTTON", u"RAD_LAN", 20, 100, 320, 20},
};

constexpr int kProxyRows = 9;
// IDC_RAD_ON starts at y 88 and is 17 high, so it lies across the top edge of frame 272 at y 94
// and acts as its title. The proxy fields sit inside the frame, which ends at y 190.
const DlgLayoutRow gDlgIppProxy[kProxyRows] = {
    {0, nullptr, nullptr, 160, 4, 370, 262},
    {IDC_PROXY_INFO, u"LABEL", nullptr, 0, 0, 360, 48},
    {IDC_RAD_OFF, u"BUTTON", u"RAD_OFF", 10, 58, 340, 17},
    {IDC_RAD_ON, u"BUTTON", u"RAD_ON", 10, 88, 160, 17},
    {272, u"BUTTON", nullptr, 0, 94, 360, 96},
    {IDC_PROXY_LABEL, u"LABEL", u"STC_PROXY", 16, 120, 110, 15},
    {IDC_PROXY, u"EDIT", nullptr, 130, 117, 214, 21},
    {IDC_PROXY_PORT_LABEL, u"LABEL", u"STC_PORT", 16, 152, 110, 15},
    {IDC_TCP_PORT, u"EDIT", nullptr, 130, 149, 80, 21},
};

constexpr int kFinishRows = 8;
const DlgLayoutRow gDlgIppFinish[kFinishRows] = {
    {0, nullptr, nullptr, 160, 4, 370, 262},
    {234, u"LABEL", u"STC_FN_INFO", 0, 0, 360, 60},
    {245, u"LABEL", u"STC_FN_URL", 0, 72, 120, 15},
    {IDC_PRINTER_URL, u"EDIT", nullptr, 124, 69, 236, 21},
    {248, u"LABEL", u"STC_FN_PRINTER", 0, 102, 120, 15},
    {IDC_PRINTER_MODEL, u"EDIT", nullptr, 124, 99, 236, 21},
    {238, u"LABEL", u"STC_FN_NAME", 0, 132, 120, 15},
    {IDC_PORT_NAME, u"EDIT", nullptr, 124, 129, 236, 21},
};

// Switches labels and edit fields together. Callers pass the state that matches useProxy, at the
// start and on each radio click.
void EnableProxyItems(HWND page, BOOL enable) {
  for (int id : {IDC_PROXY_LABEL, IDC_PROXY, IDC_PROXY_PORT_LABEL, IDC_TCP_PORT}) {
    EnableWindow(GetDlgItem(page, id), enable);
  }
}

// The checked button and giContMode are set as a pair, because the first WM_WIZ_SETFOCUS reads
// giContMode before any Next has stored a choice.
void InitIppSelectProc(HWND page) {
  LayoutWizardPage(page, gDlgIppSelect, kSelectRows);
  CheckRadioButton(page, IDC_RAD_MODEM, IDC_RAD_LAN, IDC_RAD_MODEM);
  giContMode = 1;
}

void InitProxyServerProc(HWND page) {
  LayoutWizardPage(page, gDlgIppProxy, kProxyRows);
  FitGroupTitle(page, IDC_RAD_ON, u"RAD_ON", kRadioOnHeight);
  // EM_LIMITTEXT bounds what the user types, not the text that SetDlgItemTextW puts in further
  // down.
  SendDlgItemMessageW(page, IDC_PROXY, EM_LIMITTEXT, kProxyNameLength, 0);
  SendDlgItemMessageW(page, IDC_TCP_PORT, EM_LIMITTEXT, kProxyPortLength, 0);

  gpIppPort->chunked = 0;
  // Reduced to 0 or 1 because the page procedure compares useProxy with 1.
  gpIppPort->useProxy = giIeProxy ? 1 : 0;
  CopyWide(gpIppPort->language, std::size(gpIppPort->language), GetDefaultNaturalLanguage());

  // CheckRadioButton sends no click to the page, so the WM_COMMAND branches do not run and the
  // fields must be enabled or disabled here.
  CheckRadioButton(page, IDC_RAD_OFF, IDC_RAD_ON, giIeProxy ? IDC_RAD_ON : IDC_RAD_OFF);
  EnableProxyItems(page, giIeProxy ? TRUE : FALSE);
  // A port of 0 means none is known and leaves the field empty instead of showing 0.
  if (gpIppPort->proxyPort) SetDlgItemInt(page, IDC_TCP_PORT, gpIppPort->proxyPort, FALSE);
  SetDlgItemTextW(page, IDC_PROXY, gpIppPort->proxyName);

  char16_t text[kIniTextLength];
  LoadStringIni(u"ZULMSG.INI", u"MESSAGE", giIeProxy ? u"PROXY_ENABLE" : u"PROXY_DISABLE", nullptr,
                text);
  SetDlgItemTextW(page, IDC_PROXY_INFO, text);
}

}  // namespace

INT_PTR IppSelectProc(HWND page, UINT message, WPARAM, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      InitIppSelectProc(page);
      // FALSE keeps the dialog manager from choosing a focus; WM_WIZ_SETFOCUS does that.
      return FALSE;
    case WM_WIZ_SETFOCUS:
      SetFocus(GetDlgItem(page, giContMode ? IDC_RAD_MODEM : IDC_RAD_LAN));
      return PageHandled(page);
    case WM_WIZ_BACK:
      giCurPage = kPageProtocol;
      return PageHandled(page);
    case WM_WIZ_NEXT:
      giContMode = IsDlgButtonChecked(page, IDC_RAD_MODEM) == BST_CHECKED ? 1 : 0;
      if (giContMode) {
        // Dial-up skips the proxy page, so a useProxy of 1 left from an earlier pass over a LAN
        // has to be cleared here.
        gpIppPort->useProxy = 0;
        giCurPage = kPagePrinterUrl;
      } else {
        giCurPage = kPageProxy;
      }
      return PageHandled(page);
    default:
      return FALSE;
  }
}

INT_PTR ProxyServerProc(HWND page, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      InitProxyServerProc(page);
      return FALSE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDC_RAD_OFF) {
        gpIppPort->useProxy = 0;
        EnableProxyItems(page, FALSE);
        return TRUE;
      }
      if (LOWORD(wParam) == IDC_RAD_ON) {
        gpIppPort->useProxy = 1;
        EnableProxyItems(page, TRUE);
        return TRUE;
      }
      return FALSE;
    case WM_WIZ_SETFOCUS:
      SetFocus(GetDlgItem(page, gpIppPort->useProxy == 1 ? IDC_RAD_ON : IDC_RAD_OFF));
      return PageHandled(page);
    case WM_WIZ_BACK:
      // With a system proxy the wizard came straight from the protocol page, so Back skips the
      // connection page too.
      giCurPage = giIeProxy ? kPageProtocol : kPageIppSelect;
      return PageHandled(page);
    case WM_WIZ_NEXT:
      // The proxy fields are checked just when the proxy is in use. A failed check leaves
      // giCurPage as it is, and the wizard stays on this page.
      if (gpIppPort->useProxy != 1 || IsProxyServer(page)) giCurPage = kPagePrinterUrl;
      return PageHandled(page);
    default:
      return FALSE;
  }
}

INT_PTR IppFinishProc(HWND page, UINT message, WPARAM, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      LayoutWizardPage(page, gDlgIppFinish, kFinishRows);
      return FALSE;
    // Filled at each showing, not in WM_INITDIALOG, because the user can go back and change the
    // name or URL.
    case WM_WIZ_SETPAGE:
      SetDlgItemTextW(page, IDC_PORT_NAME, gszPortName);
      SetDlgItemTextW(page, IDC_PRINTER_URL, gpIppPort->url);
      return PageHandled(page);
    case WM_WIZ_BACK:
      giCurPage = kPagePortName;
      return PageHandled(page);
    case WM_WIZ_NEXT:
      FinishWizard(page, gpIppPort, kProtocolIpp);
      return PageHandled(page);
    default:
      return FALSE;
  }
}
