// The e-mail pages of the wizard: introduction, sender and SMTP server, the printer's
// address with the port name, and the options page that adds the port.
#include "wizard/smtp_pages.h"

#include <iterator>
#include <string>

#include "core/monitor.h"
#include "core/port.h"
#include "discovery/browse_dialog.h"
#include "email/smtp_port.h"
#include "platform/codepage.h"
#include "platform/message_box.h"
#include "platform/system_info.h"
#include "platform/text.h"
#include "uitext/ini_text.h"
#include "wizard/check_support.h"
#include "wizard/field_checks.h"
#include "wizard/wizard.h"
#include "wizard/wizard_state.h"

namespace {

constexpr int IDC_TEST = 285;
constexpr int IDC_HELP_BUTTON = 286;
constexpr int IDC_CHK_POPUP = 299;
constexpr int IDC_CHK_CHECK = 300;
constexpr int IDC_CHK_AUTH = 301;
constexpr int IDC_CHK_DIVIDE = 302;
constexpr int IDC_USER_LABEL = 257;
constexpr int IDC_USER = 311;
constexpr int IDC_PASSWORD_LABEL = 239;
constexpr int IDC_PASSWORD = 312;
constexpr int IDC_DIVIDE_SIZE = 323;
constexpr int IDC_DIVIDE_UNIT = 258;
constexpr int IDC_DIVIDE_SPIN = 324;

constexpr int kSenderNameLength = 255;
constexpr int kSenderAddrLength = 64;
constexpr int kServerLength = 32;
constexpr int kDestAddrLength = 200;
constexpr int kAuthLength = 256;
constexpr int kDivideSizeLength = 5;
constexpr DWORD kDefaultDivideSize = 50;
constexpr int kAuthCheckHeight = 17;
constexpr int kDivideCheckHeight = 24;

const DlgLayoutRow gDlgSmtpWelcome[] = {
    {0, nullptr, nullptr, 160, 4, 370, 262},
    {250, u"LABEL", u"STC_MW_INFO1", 0, 0, 360, 45},
    {251, u"LABEL", u"STC_MW_INFO2", 0, 55, 360, 45},
    {252, u"LABEL", u"STC_MW_INFO3", 0, 110, 360, 45},
    {253, u"LABEL", u"STC_MW_INFO4", 0, 165, 360, 45},
};
const DlgLayoutRow gDlgSmtpAccount[] = {
    {0, nullptr, nullptr, 160, 4, 370, 262},
    {238, u"LABEL", u"STC_ACCOUNT", 0, 0, 360, 15},
    {IDC_SENDER_NAME, u"EDIT", nullptr, 0, 17, 360, 21},
    {254, u"LABEL", u"STC_FROMADR", 0, 50, 360, 15},
    {IDC_SENDER_ADDR, u"EDIT", nullptr, 0, 67, 360, 21},
    {255, u"LABEL", u"STC_SMTP", 0, 100, 360, 15},
    {IDC_SMTP_SERVER, u"EDIT", nullptr, 0, 117, 262, 21},
    {IDC_TEST, u"BUTTON", u"BTN_TEST", 272, 117, 88, 21},
    {IDC_HELP_BUTTON, u"BUTTON", u"BTN_HELP", 272, 236, 88, 21},
};
const DlgLayoutRow gDlgSmtpTo[] = {
    {0, nullptr, nullptr, 160, 4, 370, 262},
    {256, u"LABEL", u"STC_TOADR", 0, 0, 360, 15},
    {IDC_PRINTER_ADDR, u"EDIT", nullptr, 0, 17, 262, 21},
    {IDC_SEARCH, u"BUTTON", u"BTN_SEARCH", 272, 17, 88, 21},
    {238, u"LABEL", u"STC_EMAIL", 0, 50, 360, 15},
    {IDC_PORT_NAME, u"EDIT", nullptr, 0, 67, 262, 21},
    {IDC_CHK_POPUP, u"BUTTON", u"CHK_POPUP", 0, 104, 360, 20},
    {IDC_CHK_CHECK, u"BUTTON", u"CHK_CHECK", 0, 128, 360, 20},
    {IDC_HELP_BUTTON, u"BUTTON", u"BTN_HELP", 272, 236, 88, 21},
};
const DlgLayoutRow gDlgSmtpOption[] = {
    {0, nullptr, nullptr, 160, 4, 370, 262},
    {IDC_CHK_AUTH, u"BUTTON", u"CHK_AUTH", 8, 0, 180, kAuthCheckHeight},
    {273, u"BUTTON", nullptr, 0, 6, 360, 88},
    {IDC_USER_LABEL, u"LABEL", u"STC_USERID", 16, 32, 110, 15},
    {IDC_USER, u"EDIT", nullptr, 130, 29, 214, 21},
    {IDC_PASSWORD_LABEL, u"LABEL", u"STC_PASSWORD", 16, 62, 110, 15},
    {IDC_PASSWORD, u"EDIT", nullptr, 130, 59, 214, 21},
    {IDC_CHK_DIVIDE, u"BUTTON", u"CHK_DIVIDE", 8, 100, 220, kDivideCheckHeight},
    {274, u"BUTTON", nullptr, 0, 110, 360, 64},
    {IDC_DIVIDE_SIZE, u"EDIT", nullptr, 16, 138, 70, 21},
    {IDC_DIVIDE_UNIT, u"LABEL", u"STC_KBYTE", 92, 141, 100, 15},
    {IDC_HELP_BUTTON, u"BUTTON", u"BTN_HELP", 272, 236, 88, 21},
};

template <size_t N>
void Layout(HWND page, const DlgLayoutRow (&table)[N]) {
  LayoutWizardPage(page, table, int(N));
}

// Set once the user pressed a key in the port name field; the name then no longer follows
// the address.
BOOL gbEditPort = FALSE;
WNDPROC gwpNameEdit = nullptr;

LRESULT NameEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_KEYDOWN) gbEditPort = TRUE;
  return CallWindowProcW(gwpNameEdit, edit, message, wParam, lParam);
}

void EnableAuthItems(HWND page, BOOL enable) {
  for (int id : {IDC_USER_LABEL, IDC_USER, IDC_PASSWORD_LABEL, IDC_PASSWORD}) {
    EnableWindow(GetDlgItem(page, id), enable);
  }
}

void EnableDvivdeItems(HWND page, BOOL enable) {
  for (int id : {IDC_DIVIDE_SIZE, IDC_DIVIDE_SPIN, IDC_DIVIDE_UNIT}) {
    if (HWND control = GetDlgItem(page, id)) EnableWindow(control, enable);
  }
}

void InitSmtpWelcomeProc(HWND page) {
  Layout(page, gDlgSmtpWelcome);
  gpSmtpPort->coverPage = 1;
  gpSmtpPort->recvConf = 1;
  gpSmtpPort->divideSize = kDefaultDivideSize;
  gpSmtpPort->charCode = CharCodeOfLanguage(GetSystemDefaultLangID());
  gpSmtpPort->authType = 0;
  gpSmtpPort->divideFile = 0;
}

void InitSmtpAccountProc(HWND page) {
  Layout(page, gDlgSmtpAccount);
  SendDlgItemMessageW(page, IDC_SENDER_NAME, EM_LIMITTEXT, kSenderNameLength, 0);
  SendDlgItemMessageW(page, IDC_SENDER_ADDR, EM_LIMITTEXT, kSenderAddrLength, 0);
  SendDlgItemMessageW(page, IDC_SMTP_SERVER, EM_LIMITTEXT, kServerLength, 0);
}

void InitSmtpToAdrProc(HWND page) {
  Layout(page, gDlgSmtpTo);
  SendDlgItemMessageW(page, IDC_PRINTER_ADDR, EM_LIMITTEXT, kDestAddrLength, 0);
  SendDlgItemMessageW(page, IDC_PORT_NAME, EM_LIMITTEXT, kWizardPortNameLength, 0);
  CheckDlgButton(page, IDC_CHK_POPUP, BST_CHECKED);
  CheckDlgButton(page, IDC_CHK_CHECK, BST_CHECKED);
  gwpNameEdit = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
      GetDlgItem(page, IDC_PORT_NAME), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(NameEditProc)));
  gbEditPort = FALSE;
}

void InitSmtpOptionProc(HWND page) {
  Layout(page, gDlgSmtpOption);
  FitGroupTitle(page, IDC_CHK_AUTH, u"CHK_AUTH", kAuthCheckHeight);
  FitGroupTitle(page, IDC_CHK_DIVIDE, u"CHK_DIVIDE", kDivideCheckHeight);
  SendDlgItemMessageW(page, IDC_USER, EM_LIMITTEXT, kAuthLength, 0);
  SendDlgItemMessageW(page, IDC_PASSWORD, EM_LIMITTEXT, kAuthLength, 0);
  SendDlgItemMessageW(page, IDC_DIVIDE_SIZE, EM_LIMITTEXT, kDivideSizeLength, 0);
  CheckDlgButton(page, IDC_CHK_AUTH, gpSmtpPort->authType ? BST_CHECKED : BST_UNCHECKED);
  EnableAuthItems(page, gpSmtpPort->authType ? TRUE : FALSE);
  SetDlgItemInt(page, IDC_DIVIDE_SIZE, gpSmtpPort->divideSize, FALSE);
  CheckDlgButton(page, IDC_CHK_DIVIDE, gpSmtpPort->divideFile ? BST_CHECKED : BST_UNCHECKED);
  EnableDvivdeItems(page, gpSmtpPort->divideFile ? TRUE : FALSE);
}

void OnAddressChanged(HWND page) {
  if (gbEditPort) return;
  std::u16string address = FieldText(page, IDC_PRINTER_ADDR);
  SetDlgItemTextW(page, IDC_PORT_NAME, address.substr(0, kWizardPortNameLength).c_str());
}

// Reads the authentication fields and the divide size, then adds the port.
void AddSmtpPort(HWND page) {
  if (gpSmtpPort->divideFile) {
    DWORD kilobytes = 0;
    if (!ParseDivideSize(FieldText(page, IDC_DIVIDE_SIZE), &kilobytes)) {
      RefuseField(page, u"INVALIDDIVIDESIZE", IDC_DIVIDE_SIZE);
      return;
    }
    gpSmtpPort->divideSize = kilobytes;
  }
  if (gpSmtpPort->authType) {
    CopyWide(gpSmtpPort->authId, std::size(gpSmtpPort->authId), FieldText(page, IDC_USER));
    std::u16string password = FieldText(page, IDC_PASSWORD);
    char text[sizeof(gpSmtpPort->authPass)] = {};
    if (!password.empty()) {
      WideCharToMultiByte(CP_ACP, 0, password.data(), int(password.size()), text,
                          int(sizeof(text) - 1), nullptr, nullptr);
    }
    std::copy(std::begin(text), std::end(text), gpSmtpPort->authPass);
    gpSmtpPort->authPassLength = SmtpEncodePassword(gpSmtpPort->authPass);
  }
  if (!AddPrinterPort(page, gpSmtpPort, gszPortName, kProtocolSmtp)) {
    giCurPage = WIZ_FAILED;
    return;
  }
  MessageBoxFromIni(page, u"ZULMSG.INI", u"MESSAGE", u"ADD_PORT_FINISH", u"TITLE_NM",
                    MB_ICONINFORMATION | MB_OK, gszPortName);
  giCurPage = WIZ_FINISHED;
}

}  // namespace

bool ParseDivideSize(std::u16string_view text, DWORD* kilobytes) {
  if (text.empty() || text.size() > size_t(kDivideSizeLength)) return false;
  DWORD value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return false;
    value = value * 10 + DWORD(c - u'0');
  }
  if (value < 16 || value > 99999) return false;
  *kilobytes = value;
  return true;
}

INT_PTR SmtpWelcomeProc(HWND page, UINT message, WPARAM, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      InitSmtpWelcomeProc(page);
      return FALSE;
    case WM_WIZ_SETFOCUS:
      SetFocus(GetDlgItem(ghParent, IDC_WIZ_NEXT));
      return PageHandled(page);
    case WM_WIZ_BACK:
      giCurPage = kPageProtocol;
      return PageHandled(page);
    case WM_WIZ_NEXT:
      giCurPage = kPageSmtpAccount;
      return PageHandled(page);
    default:
      return FALSE;
  }
}

INT_PTR SmtpAccountProc(HWND page, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      InitSmtpAccountProc(page);
      return FALSE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDC_TEST) {
        IsSMTPServer(page);
        return TRUE;
      }
      if (LOWORD(wParam) == IDC_HELP_BUTTON) {
        ShowHelpPopup(page, 0);
        return TRUE;
      }
      return FALSE;
    case WM_WIZ_SETFOCUS:
      EditBox_SetFocus(page, IDC_SENDER_NAME);
      return PageHandled(page);
    case WM_WIZ_BACK:
      giCurPage = kPageSmtpWelcome;
      return PageHandled(page);
    case WM_WIZ_NEXT:
      if (IsAccountInfo(page)) giCurPage = kPageSmtpToAddr;
      return PageHandled(page);
    default:
      return FALSE;
  }
}

INT_PTR SmtpToAdrProc(HWND page, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      InitSmtpToAdrProc(page);
      return FALSE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_PRINTER_ADDR:
          if (HIWORD(wParam) == EN_CHANGE) OnAddressChanged(page);
          return TRUE;
        case IDC_CHK_POPUP:
          gpSmtpPort->coverPage = gpSmtpPort->coverPage ? 0 : 1;
          return TRUE;
        case IDC_CHK_CHECK:
          gpSmtpPort->recvConf = gpSmtpPort->recvConf ? 0 : 1;
          return TRUE;
        case IDC_HELP_BUTTON:
          ShowHelpPopup(page, 1);
          return TRUE;
        case IDC_SEARCH:
          // The printers that take jobs by mail: the chosen addresses become DestAddr.
          if (RunMailAddressBrowse(page, gpSmtpPort->destAddr) == 1) {
            SetDlgItemTextW(page, IDC_PRINTER_ADDR, gpSmtpPort->destAddr);
          }
          return TRUE;
        default:
          return FALSE;
      }
    case WM_WIZ_SETFOCUS:
      SetFocus(GetDlgItem(page, IDC_PRINTER_ADDR));
      return PageHandled(page);
    case WM_WIZ_BACK:
      giCurPage = kPageSmtpAccount;
      return PageHandled(page);
    case WM_WIZ_NEXT:
      if (IsPrinterAddr(page) && IsPortName(page)) giCurPage = kPageSmtpOption;
      return PageHandled(page);
    case WM_DESTROY:
      if (gwpNameEdit) {
        SetWindowLongPtrW(GetDlgItem(page, IDC_PORT_NAME), GWLP_WNDPROC,
                          reinterpret_cast<LONG_PTR>(gwpNameEdit));
        gwpNameEdit = nullptr;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

INT_PTR SmtpOptionProc(HWND page, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      InitSmtpOptionProc(page);
      return FALSE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_CHK_AUTH:
          gpSmtpPort->authType = gpSmtpPort->authType ? 0 : 1;
          EnableAuthItems(page, gpSmtpPort->authType ? TRUE : FALSE);
          return TRUE;
        case IDC_CHK_DIVIDE:
          gpSmtpPort->divideFile = gpSmtpPort->divideFile ? 0 : 1;
          EnableDvivdeItems(page, gpSmtpPort->divideFile ? TRUE : FALSE);
          return TRUE;
        case IDC_HELP_BUTTON:
          ShowHelpPopup(page, 2);
          return TRUE;
        default:
          return FALSE;
      }
    case WM_WIZ_SETFOCUS:
      SetFocus(GetDlgItem(page, IDC_CHK_AUTH));
      return PageHandled(page);
    case WM_WIZ_BACK:
      giCurPage = kPageSmtpToAddr;
      return PageHandled(page);
    case WM_WIZ_NEXT:
      AddSmtpPort(page);
      return PageHandled(page);
    default:
      return FALSE;
  }
}
