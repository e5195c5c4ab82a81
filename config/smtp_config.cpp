// The e-mail configuration dialog: the addresses and options pages.
#include "config/config_dialogs.h"
#include "config/dialog_fields.h"
#include "config/tabbed_config.h"
#include "core/resource_dialogs.h"

const DlgLayoutRow gDlgSmtpCfg[kDlgSmtpCfgRows] = {
    {0, u"TITLE", u"CONFIG", 0, 0, 404, 358},
    {IDC_TABS, u"TAB", nullptr, 6, 8, 392, 290},
    {IDOK, u"BUTTON", u"OK", 122, 308, 88, 21},
    {IDCANCEL, u"BUTTON", u"CANCEL", 216, 308, 88, 21},
    {IDC_APPLY, u"BUTTON", u"BTN_APPLY", 310, 308, 88, 21},
};

const DlgLayoutRow gDlgSmtpPage1[kDlgSmtpPage1Rows] = {
    {0, nullptr, nullptr, 12, 38, 380, 254},
    {256, u"LABEL", u"STC_TOADR", 0, 0, 376, 15},
    {322, u"EDIT", nullptr, 0, 17, 376, 21},
    {254, u"LABEL", u"STC_FROMADR", 0, 48, 376, 15},
    {320, u"EDIT", nullptr, 0, 65, 376, 21},
    {255, u"LABEL", u"STC_SMTP", 0, 96, 376, 15},
    {321, u"EDIT", nullptr, 0, 113, 376, 21},
    {299, u"BUTTON", u"CHK_POPUP", 0, 146, 376, 20},
    {300, u"BUTTON", u"CHK_CHECK", 0, 170, 376, 20},
    {287, u"BUTTON", u"BTN_ABOUT", 0, 228, 88, 21},
};

const DlgLayoutRow gDlgSmtpPage2[kDlgSmtpPage2Rows] = {
    {0, nullptr, nullptr, 12, 38, 380, 254},     {301, u"BUTTON", u"CHK_AUTH", 8, 0, 200, 20},
    {273, u"BUTTON", nullptr, 0, 8, 376, 84},    {257, u"LABEL", u"STC_USERID", 12, 34, 100, 15},
    {311, u"EDIT", nullptr, 116, 31, 248, 21},   {239, u"LABEL", u"STC_PASSWORD", 12, 62, 100, 15},
    {312, u"EDIT", nullptr, 116, 59, 248, 21},   {302, u"BUTTON", u"CHK_DIVIDE", 8, 100, 220, 24},
    {274, u"BUTTON", nullptr, 0, 110, 376, 56},  {323, u"EDIT", nullptr, 12, 134, 70, 21},
    {258, nullptr, nullptr, 88, 137, 100, 15},   {268, u"LABEL", u"STC_CODE", 0, 183, 140, 15},
    {332, u"COMBO", nullptr, 144, 180, 160, 21},
};

namespace {

const PropPage gspi[] = {{IDD_SMTP_PAGE1, SmtpPage1Proc}, {IDD_SMTP_PAGE2, SmtpPage2Proc}};
const char16_t* const gszSmtpTab[] = {u"SMTP1", u"SMTP2"};
const TabbedConfig kSmtpConfig = {kProtocolSmtp, gDlgSmtpCfg, kDlgSmtpCfgRows, gspi, gszSmtpTab, 2};

void EnableAuthItems(HWND page, BOOL enable) {
  EnableItems(page, {257, 311, 239, 312}, enable);
}
void EnableDvivdeItems(HWND page, BOOL enable) {
  EnableItems(page, {323, 258}, enable);
}

bool IsChecked(HWND page, int id) {
  return IsDlgButtonChecked(page, id) == BST_CHECKED;
}

void InitSmtpPage1Proc(HWND page, PortCopies* copies) {
  InitPage(page, gDlgSmtpPage1, kDlgSmtpPage1Rows);
  SendDlgItemMessageW(page, IDC_CFG_DEST_ADDR, EM_LIMITTEXT, 200, 0);
  SendDlgItemMessageW(page, IDC_CFG_SENDER_ADDR, EM_LIMITTEXT, 64, 0);
  SendDlgItemMessageW(page, IDC_CFG_SERVER, EM_LIMITTEXT, 32, 0);
  if (copies) ShowCopies(page, *copies);
  FinishPageInit(page, copies);
}

void InitSmtpPage2Proc(HWND page, PortCopies* copies) {
  InitPage(page, gDlgSmtpPage2, kDlgSmtpPage2Rows);
  FitCheckBox(page, IDC_CFG_AUTH, 20);
  FitCheckBox(page, IDC_CFG_DIVIDE, 24);
  SendDlgItemMessageW(page, IDC_CFG_USER, EM_LIMITTEXT, 256, 0);
  SendDlgItemMessageW(page, IDC_CFG_PASSWORD, EM_LIMITTEXT, 256, 0);
  SendDlgItemMessageW(page, IDC_CFG_DIVIDE_SIZE, EM_LIMITTEXT, 5, 0);
  for (int i = 0; i < kCharCodeCount; ++i) {
    SendDlgItemMessageW(page, IDC_CFG_CHAR_CODE, CB_INSERTSTRING, WPARAM(i),
                        LPARAM(gszCharCode[i]));
  }
  if (copies) {
    // The copies hold the password decoded: it shows in the hidden-input field.
    ShowCopies(page, *copies);
    EnableAuthItems(page, copies->smtp.authType != 0);
    EnableDvivdeItems(page, copies->smtp.divideFile != 0);
  }
  FinishPageInit(page, copies);
}

}  // namespace

PortCopies* InitSmtpConfigProc(HWND dialog, const char16_t* name) {
  return InitTabbedConfig(dialog, name, kSmtpConfig);
}

BOOL SaveSmtpPortInfo(HWND dialog, PortCopies* copies) {
  return SaveTabbedConfig(dialog, copies);
}

INT_PTR SmtpConfigProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return TabbedConfigProc(dialog, message, wParam, lParam, kSmtpConfig);
}

BOOL SmtpDispConfigPort(HWND owner, const char16_t* name) {
  return DialogBoxParamW(hInst, IDD_SMTP_CONFIG, owner, SmtpConfigProc, LPARAM(name)) == 1;
}

BOOL CheckSmtpPage1Data(HWND page) {
  return RunPageCheck(page, CheckSmtpAddressFields);
}

BOOL CheckSmtpPage2Data(HWND page) {
  return RunPageCheck(page, CheckSmtpOptionFields);
}

INT_PTR SmtpPage1Proc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      InitSmtpPage1Proc(page, reinterpret_cast<PortCopies*>(lParam));
      return TRUE;
    case WM_WIZ_SETPAGE:
      return TRUE;
    case WM_WIZ_SETFOCUS:
      FocusPage(page, IDC_CFG_DEST_ADDR);
      return TRUE;
    case WM_PAGE_CHECK:
      return AnswerPageCheck(page, CheckSmtpPage1Data(page));
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_CFG_COVER_PAGE:
        case IDC_CFG_RECV_CONF:
          EnableApply(page);
          return TRUE;
        case IDC_CFG_DEST_ADDR:
        case IDC_CFG_SENDER_ADDR:
        case IDC_CFG_SERVER:
          if (HIWORD(wParam) == EN_CHANGE) EnableApply(page);
          return TRUE;
        case IDC_ABOUT_BUTTON:
          DialogBoxParamW(hInst, IDD_ABOUT, GetParent(page), AboutProc, 0);
          return TRUE;
        default:
          return FALSE;
      }
    case WM_DESTROY:
      ReleaseDialogFont(page);
      return FALSE;
    default:
      return FALSE;
  }
}

INT_PTR SmtpPage2Proc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      InitSmtpPage2Proc(page, reinterpret_cast<PortCopies*>(lParam));
      return TRUE;
    case WM_WIZ_SETPAGE:
      return TRUE;
    case WM_WIZ_SETFOCUS:
      SetFocus(GetDlgItem(page, IDC_CFG_AUTH));
      return TRUE;
    case WM_PAGE_CHECK:
      return AnswerPageCheck(page, CheckSmtpPage2Data(page));
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_CFG_AUTH:
          EnableAuthItems(page, IsChecked(page, IDC_CFG_AUTH));
          EnableApply(page);
          return TRUE;
        case IDC_CFG_DIVIDE:
          EnableDvivdeItems(page, IsChecked(page, IDC_CFG_DIVIDE));
          EnableApply(page);
          return TRUE;
        case IDC_CFG_USER:
        case IDC_CFG_PASSWORD:
        case IDC_CFG_DIVIDE_SIZE:
          if (HIWORD(wParam) == EN_CHANGE) EnableApply(page);
          return TRUE;
        case IDC_CFG_CHAR_CODE:
          if (HIWORD(wParam) == CBN_SELCHANGE) EnableApply(page);
          return TRUE;
        default:
          return FALSE;
      }
    case WM_DESTROY:
      ReleaseDialogFont(page);
      return FALSE;
    default:
      return FALSE;
  }
}
