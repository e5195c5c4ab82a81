// What the wizard's pages share (layout, the summary pages' end), the protocol page and the
// port-name page.
#include "core/monitor.h"
#include "core/port.h"
#include "ipp/ipp_port.h"
#include "uitext/ini_text.h"
#include "wizard/field_checks.h"
#include "wizard/wizard.h"
#include "wizard/wizard_state.h"

namespace {

// The four ids must stay consecutive: InitProtocolProc passes the first and last to
// CheckRadioButton, which clears every button in that range but the chosen one.
constexpr int IDC_RAD_LPR = 290;
constexpr int IDC_RAD_IPP = 291;
constexpr int IDC_RAD_RAW = 292;
constexpr int IDC_RAD_SMTP = 293;

constexpr int kProtocolRows = 6;
// On the page the buttons stand as RAW, LPR, IPP, SMTP, 28 apart (72, 100, 128, 156), which is not
// the order of their ids.
const DlgLayoutRow gDlgProtocol[kProtocolRows] = {
    {0, nullptr, nullptr, 160, 4, 370, 262},
    {234, u"LABEL", u"STC_PT_INFO", 0, 0, 360, 60},
    {IDC_RAD_RAW, u"BUTTON", u"RAD_RAW", 20, 72, 320, 20},
    {IDC_RAD_LPR, u"BUTTON", u"RAD_LPR", 20, 100, 320, 20},
    {IDC_RAD_IPP, u"BUTTON", u"RAD_IPP", 20, 128, 320, 20},
    {IDC_RAD_SMTP, u"BUTTON", u"RAD_SMTP", 20, 156, 320, 20},
};

constexpr int kPortNameRows = 4;
const DlgLayoutRow gDlgPortName[kPortNameRows] = {
    {0, nullptr, nullptr, 160, 4, 370, 262},
    {234, u"LABEL", u"STC_PN_INFO", 0, 0, 360, 60},
    {238, u"LABEL", u"STC_NAME", 0, 72, 360, 15},
    {IDC_PORT_NAME, u"EDIT", nullptr, 0, 89, 250, 21},
};

// The reverse of the WM_COMMAND cases in ProtocolProc. An unlisted mode gives RAW, the same
// fallback FirstPageOfMode uses.
int RadioOfMode(int mode) {
  switch (mode) {
    case kProtocolLpr:
      return IDC_RAD_LPR;
    case kProtocolIpp:
      return IDC_RAD_IPP;
    case kProtocolSmtp:
      return IDC_RAD_SMTP;
    default:
      return IDC_RAD_RAW;
  }
}

// Runs while CreateWizradPages creates the page, so InitWizardProc must already have made the font
// and the IPP record and set giPrnMode to RAW, which the checked button has to match.
void InitProtocolProc(HWND page) {
  LayoutWizardPage(page, gDlgProtocol, kProtocolRows);
  CheckRadioButton(page, IDC_RAD_LPR, IDC_RAD_SMTP, IDC_RAD_RAW);
  // A nonzero result makes FirstPageOfMode send IPP through the proxy page first.
  giIeProxy = int(IppGetProxyFromIE(gpIppPort));
}

// Next from the protocol page, by the protocol chosen.
int FirstPageOfMode(int mode) {
  switch (mode) {
    case kProtocolLpr:
      return kPageLprAddress;
    case kProtocolIpp:
      return giIeProxy ? kPageProxy : kPageIppSelect;
    case kProtocolSmtp:
      return kPageSmtpWelcome;
    default:
      return kPageRawAddress;
  }
}

void InitPortNameProc(HWND page) {
  LayoutWizardPage(page, gDlgPortName, kPortNameRows);
  // 38 characters and the terminator just fill gszPortName, which has 39 places.
  SendDlgItemMessageW(page, IDC_PORT_NAME, EM_LIMITTEXT, kWizardPortNameLength, 0);
}

}  // namespace

void LayoutWizardPage(HWND page, const DlgLayoutRow* table, int rows) {
  ResizeDialog(page, ghDefFont, table, rows, kLayoutPlace);
}

void FinishWizard(HWND page, const void* settings, DWORD protocol) {
  // 254 and 255 lie outside the page table. OnNext tests for both and ends the frame before
  // giCurPage could serve as an index again.
  giCurPage = AddPrinterPort(page, settings, gszPortName, protocol) ? WIZ_FINISHED : WIZ_FAILED;
}

// The mark and its gap take more than a small icon's width where a view draws them large
// (about 25 pixels); twice that width keeps every title whole.
void FitGroupTitle(HWND page, int id, const char16_t* key, int height) {
  char16_t text[kIniTextLength];
  LoadStringIni(kDialogIniFile, u"BUTTON", key, nullptr, text);
  AdjusteCharactersSize(GetDlgItem(page, id), ghDefFont, text, 2 * GetSystemMetrics(SM_CXSMICON),
                        height);
}

// The answer itself is 0 in every case; a page tells the frame where to go through giCurPage.
INT_PTR PageHandled(HWND page) {
  SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
  return TRUE;
}

// A click just records the protocol. The move happens on WM_WIZ_NEXT, when giCurPage is set and
// the frame, seeing it changed, switches pages.
INT_PTR ProtocolProc(HWND page, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      InitProtocolProc(page);
      // FALSE keeps the dialog manager from setting the focus; the frame asks for it later with
      // WM_WIZ_SETFOCUS.
      return FALSE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_RAD_LPR:
          giPrnMode = int(kProtocolLpr);
          return TRUE;
        case IDC_RAD_IPP:
          giPrnMode = int(kProtocolIpp);
          return TRUE;
        case IDC_RAD_RAW:
          giPrnMode = int(kProtocolRaw);
          return TRUE;
        case IDC_RAD_SMTP:
          giPrnMode = int(kProtocolSmtp);
          return TRUE;
        default:
          return FALSE;
      }
    case WM_WIZ_SETFOCUS:
      // For this page SwitchWizardPage moves the focus on to the frame's Next button straight
      // afterwards.
      SetFocus(GetDlgItem(page, RadioOfMode(giPrnMode)));
      return PageHandled(page);
    case WM_WIZ_NEXT:
      giCurPage = FirstPageOfMode(giPrnMode);
      return PageHandled(page);
    default:
      return FALSE;
  }
}

// Serves LPR, IPP and RAW, whose ways part again by giPrnMode. The e-mail pages go from address to
// options without it.
INT_PTR PortNameProc(HWND page, UINT message, WPARAM, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      InitPortNameProc(page);
      return FALSE;
    case WM_WIZ_SETPAGE:
      // The field is refilled from gszPortName each time the page is shown, so a name proposed by
      // an address page replaces what stood here.
      SetDlgItemTextW(page, IDC_PORT_NAME, gszPortName);
      return PageHandled(page);
    case WM_WIZ_SETFOCUS:
      EditBox_SetFocus(page, IDC_PORT_NAME);
      return PageHandled(page);
    case WM_WIZ_BACK:
      giCurPage = giPrnMode == int(kProtocolLpr)   ? kPageLprAddress
                  : giPrnMode == int(kProtocolIpp) ? kPagePrinterUrl
                                                   : kPageRawAddress;
      return PageHandled(page);
    case WM_WIZ_NEXT:
      // A refused name leaves giCurPage as it was, and the frame then stays on this page.
      if (IsPortName(page)) {
        giCurPage = giPrnMode == int(kProtocolLpr)   ? kPageLprFinish
                    : giPrnMode == int(kProtocolIpp) ? kPageIppFinish
                                                     : kPageRawFinish;
      }
      return PageHandled(page);
    default:
      return FALSE;
  }
}
