// The IPP configuration dialog: the connection and authentication pages, and the Advanced
// dialog (chunked transfer and the natural language).
#include "config/config_dialogs.h"
#include "config/dialog_fields.h"
#include "config/tabbed_config.h"
#include "core/resource_dialogs.h"
#include "ipp/ipp_port.h"
#include "platform/text.h"
#include "uitext/ini_text.h"

// Lays out and runs the IPP configuration dialog, its two pages and the Advanced dialog. The outer
// dialog hands its messages to the shared tabbed-dialog code with kIppConfig, which names the page
// procedures. The pages and the Advanced dialog work on the same PortCopies: set-up shows the
// copies in the controls, and a check writes accepted fields back into them. Advanced is opened
// from the first page and changes the copies as soon as its own OK succeeds. The second page reads
// the URL from the copies to decide on its warning note.
const DlgLayoutRow gDlgIppCfg[kDlgIppCfgRows] = {
    {0, u"TITLE", u"CONFIG", 0, 0, 404, 358},
    {IDC_TABS, u"TAB", nullptr, 6, 8, 392, 290},
    {IDOK, u"BUTTON", u"OK", 122, 308, 88, 21},
    {IDCANCEL, u"BUTTON", u"CANCEL", 216, 308, 88, 21},
    {IDC_APPLY, u"BUTTON", u"BTN_APPLY", 310, 308, 88, 21},
};

// Both pages have the same first row, so they occupy the same area inside the tab control. The row
// counts are constants in the header: a row added here needs the constant raised, and a constant
// too large would leave zero-filled rows at the end.
const DlgLayoutRow gDlgIppPage1[kDlgIppPage1Rows] = {
    {0, nullptr, nullptr, 12, 38, 380, 254},
    {245, u"LABEL", u"STC_URL", 0, 3, 100, 15},
    {318, u"EDIT", nullptr, 104, 0, 272, 21},
    {259, u"LABEL", u"STC_TIMEOUT", 0, 35, 100, 15},
    {324, u"EDIT", nullptr, 104, 32, 60, 21},
    {337, nullptr, nullptr, 164, 32, 16, 21},
    {261, u"LABEL", u"STC_SEC", 186, 35, 80, 15},
    {303, u"BUTTON", u"CHK_PROXY", 8, 66, 160, 15},
    {272, u"BUTTON", nullptr, 0, 72, 376, 86},
    {244, u"LABEL", u"STC_PROXY", 12, 98, 100, 15},
    {317, u"EDIT", nullptr, 116, 95, 248, 21},
    {242, u"LABEL", u"STC_PORT", 12, 128, 100, 15},
    {316, u"EDIT", nullptr, 116, 125, 80, 21},
    {287, u"BUTTON", u"BTN_ABOUT", 0, 228, 88, 21},
    {289, u"BUTTON", u"BTN_HIGH", 288, 228, 88, 21},
};

// The note's row has no text key because its text comes from the message file, loaded in
// InitIppPage2Proc.
const DlgLayoutRow gDlgIppPage2[kDlgIppPage2Rows] = {
    {0, nullptr, nullptr, 12, 38, 380, 254},
    {304, u"BUTTON", u"CHK_BASIC", 8, 0, 200, 15},
    {275, u"BUTTON", nullptr, 0, 6, 376, 90},
    {257, u"LABEL", u"STC_USER", 12, 32, 100, 15},
    {311, u"EDIT", nullptr, 116, 29, 248, 21},
    {239, u"LABEL", u"STC_PASSWORD", 12, 62, 100, 15},
    {312, u"EDIT", nullptr, 116, 59, 248, 21},
    {IDC_CFG_PLAIN_NOTE, u"LABEL", nullptr, 12, 104, 364, 48},
};

// The spin control starts where its edit field ends: 148 + 70 = 218.
const DlgLayoutRow gDlgAdvanced[kDlgAdvancedRows] = {
    {0, u"TITLE", u"ADVANCED", 0, 0, 360, 224},
    {305, u"BUTTON", u"CHK_CHUNK", 20, 10, 200, 15},
    {276, u"BUTTON", nullptr, 12, 16, 336, 76},
    {262, u"LABEL", u"STC_CHUNK", 24, 44, 120, 15},
    {325, u"EDIT", nullptr, 148, 41, 70, 21},
    {337, nullptr, nullptr, 218, 41, 16, 21},
    {263, u"LABEL", u"STC_BYTE", 240, 44, 90, 15},
    {277, u"BUTTON", nullptr, 12, 102, 336, 56},
    {264, u"LABEL", u"STC_LANG", 24, 126, 120, 15},
    {331, u"COMBO", nullptr, 148, 123, 180, 21},
    {IDOK, u"BUTTON", u"OK", 166, 172, 88, 21},
    {IDCANCEL, u"BUTTON", u"CANCEL", 260, 172, 88, 21},
};

namespace {

// gipi and gszIppTab run in parallel: the page at an index belongs to the tab key at the same
// index, so they must be reordered or extended together.
const PropPage gipi[] = {{IDD_IPP_PAGE1, IppPage1Proc}, {IDD_IPP_PAGE2, IppPage2Proc}};
const char16_t* const gszIppTab[] = {u"IPP1", u"IPP2"};
const TabbedConfig kIppConfig = {kProtocolIpp, gDlgIppCfg, kDlgIppCfgRows, gipi, gszIppTab, 2};

// The ids take in the labels as well as the edit fields, so that a caption is greyed together with
// its field.
void EnableProxyItems(HWND page, BOOL enable) {
  EnableItems(page, {244, 317, 242, 316}, enable);
}
void EnableBase64Items(HWND page, BOOL enable) {
  EnableItems(page, {257, 311, 239, 312}, enable);
}
void EnableChunkItems(HWND dialog, BOOL enable) {
  EnableItems(dialog, {262, 325, 337, 263}, enable);
}

bool IsChecked(HWND window, int id) {
  return IsDlgButtonChecked(window, id) == BST_CHECKED;
}

void InitIppPage1Proc(HWND page, PortCopies* copies) {
  InitPage(page, gDlgIppPage1, kDlgIppPage1Rows);
  FitCheckBox(page, IDC_CFG_USE_PROXY, 15);
  // The limits match what the checks accept, at most 256 characters for the proxy address, so
  // typing stops before a refusal for length.
  SendDlgItemMessageW(page, IDC_CFG_URL, EM_LIMITTEXT, 256, 0);
  SendDlgItemMessageW(page, IDC_CFG_PROXY, EM_LIMITTEXT, 256, 0);
  SendDlgItemMessageW(page, IDC_CFG_TCP_PORT, EM_LIMITTEXT, 10, 0);
  // Without copies the page is still laid out, but its fields stay unfilled.
  if (copies) {
    InitTimeoutField(page, copies->port);
    ShowCopies(page, *copies);
    // Only the value 1 counts as on, the same test FieldsFromCopies uses for the check box, so the
    // box and the fields under it agree.
    EnableProxyItems(page, copies->ipp.useProxy == 1);
  }
  FinishPageInit(page, copies);
}

// The note under the credentials, shown while Basic authentication is on for a URL without
// TLS (http://, ipp://): the password then travels unencrypted.
void ShowPlainPasswordNote(HWND page) {
  // The URL is taken from the copies, not from the edit field of the first page, so newly typed
  // text counts only after CheckIppConnectionFields has stored it.
  const PortCopies* copies = WindowCopies(page);
  if (!copies) return;
  IppPort parsed{};
  // Parsing fills in members of the struct it is given, so it works on a scratch port and leaves
  // the copies alone. A URL that does not parse shows no note.
  CopyWideField(parsed.url, copies->ipp.url);
  bool plain = IppUrlToServerInfo(&parsed) && !parsed.secure;
  ShowWindow(GetDlgItem(page, IDC_CFG_PLAIN_NOTE),
             plain && IsChecked(page, IDC_CFG_BASIC) ? SW_SHOW : SW_HIDE);
}

void InitIppPage2Proc(HWND page, PortCopies* copies) {
  InitPage(page, gDlgIppPage2, kDlgIppPage2Rows);
  FitCheckBox(page, IDC_CFG_BASIC, 15);
  SendDlgItemMessageW(page, IDC_CFG_USER, EM_LIMITTEXT, 64, 0);
  SendDlgItemMessageW(page, IDC_CFG_PASSWORD, EM_LIMITTEXT, 64, 0);
  if (copies) {
    ShowCopies(page, *copies);
    EnableBase64Items(page, copies->ipp.base64 != 0);
  }
  char16_t note[kIniTextLength];
  LoadStringIni(u"ZULMSG.INI", u"MESSAGE", u"IPP_PLAIN_PASSWORD", nullptr, note);
  SetDlgItemTextW(page, IDC_CFG_PLAIN_NOTE, note);
  FinishPageInit(page, copies);
  // Comes last because it reads the check box that ShowCopies has set and looks up the page's
  // copies.
  ShowPlainPasswordNote(page);
}

// The copies must not be null here; AdvancedProc closes the dialog before this call when there are
// none.
void InitAdvancedProc(HWND dialog, PortCopies* copies) {
  HFONT font = CreateDialogFont(dialog);
  ResizeDialog(dialog, font, gDlgAdvanced, kDlgAdvancedRows, kLayoutSize);
  FitCheckBox(dialog, IDC_CFG_CHUNKED, 15);
  SendDlgItemMessageW(dialog, IDC_CFG_CHUNK_SIZE, EM_LIMITTEXT, 5, 0);
  HWND spin = GetDlgItem(dialog, IDC_CFG_SPIN);
  SendMessageW(spin, UDM_SETBUDDY, WPARAM(GetDlgItem(dialog, IDC_CFG_CHUNK_SIZE)), 0);
  SendMessageW(spin, UDM_SETRANGE, 0, MAKELPARAM(kChunkSizeMax, kChunkSizeMin));
  // The range is set first so that a size of 0, meaning none stored, is pulled up to the lowest
  // value, 1024. ShowCopies then leaves the size field alone in that case.
  SendMessageW(spin, UDM_SETPOS, 0, MAKELPARAM(WORD(copies->ipp.maxChunk), 0));
  // Items go in at the index of their tag in gszNaturalLang, because the selected index is what
  // gets stored and looked up. The texts LANG0, LANG1 and so on must follow the same order.
  for (int i = 0; i < int(kIppNaturalLangCount); ++i) {
    char16_t key[16];
    char16_t item[kIniTextLength];
    std::u16string name = u"LANG" + WideFromUtf8(std::to_string(i));
    CopyWide(key, std::size(key), name);
    LoadStringIni(kDialogIniFile, u"COMBO", key, nullptr, item);
    SendDlgItemMessageW(dialog, IDC_CFG_LANGUAGE, CB_INSERTSTRING, WPARAM(i), LPARAM(item));
  }
  // Has to follow the loop above: a selection cannot be set in a combo box that is still empty.
  ShowCopies(dialog, *copies);
  EnableChunkItems(dialog, copies->ipp.chunked != 0);
  // The dialog borrows this pointer and does not free it; WM_DESTROY clears it.
  SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(copies));
}

}  // namespace

PortCopies* InitIppConfigProc(HWND dialog, const char16_t* name) {
  return InitTabbedConfig(dialog, name, kIppConfig);
}

BOOL SaveIppPortInfo(HWND dialog, PortCopies* copies) {
  return SaveTabbedConfig(dialog, copies);
}

INT_PTR IppConfigProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return TabbedConfigProc(dialog, message, wParam, lParam, kIppConfig);
}

BOOL IppDispConfigPort(HWND owner, const char16_t* name) {
  // The name is passed as a bare pointer, which holds because the call returns only after the
  // dialog has closed. Comparing with 1 turns both Cancel (0) and a dialog that could not be
  // created (-1) into FALSE.
  return DialogBoxParamW(hInst, IDD_IPP_CONFIG, owner, IppConfigProc, LPARAM(name)) == 1;
}

BOOL CheckIppPage1Data(HWND page) {
  return RunPageCheck(page, CheckIppConnectionFields);
}

BOOL CheckIppPage2Data(HWND page) {
  return RunPageCheck(page, CheckIppAuthFields);
}

INT_PTR IppPage1Proc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      InitIppPage1Proc(page, reinterpret_cast<PortCopies*>(lParam));
      return TRUE;
    case WM_WIZ_SETPAGE:
      return TRUE;
    case WM_WIZ_SETFOCUS:
      FocusPage(page, IDC_CFG_URL);
      return TRUE;
    case WM_PAGE_CHECK:
      return AnswerPageCheck(page, CheckIppPage1Data(page));
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_CFG_USE_PROXY:
          EnableProxyItems(page, IsChecked(page, IDC_CFG_USE_PROXY));
          EnableApply(page);
          return TRUE;
        case IDC_CFG_TCP_PORT:
        case IDC_CFG_PROXY:
        case IDC_CFG_URL:
        case IDC_CFG_TIMEOUT:
          // Edit fields also send WM_COMMAND when they gain or lose the focus; only a change of
          // text may enable Apply.
          if (HIWORD(wParam) == EN_CHANGE) EnableApply(page);
          return TRUE;
        case IDC_ABOUT_BUTTON:
          DialogBoxParamW(hInst, IDD_ABOUT, GetParent(page), AboutProc, 0);
          return TRUE;
        case IDC_ADVANCED_BUTTON:
          // On OK the Advanced dialog has already written into the copies this page uses, so all
          // that remains is to enable Apply. After Cancel nothing has changed and Apply stays as
          // it was.
          if (DialogBoxParamW(hInst, IDD_ADVANCED, GetParent(page), AdvancedProc,
                              LPARAM(WindowCopies(page))) == 1) {
            EnableApply(page);
          }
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

INT_PTR IppPage2Proc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      InitIppPage2Proc(page, reinterpret_cast<PortCopies*>(lParam));
      return TRUE;
    case WM_WIZ_SETPAGE:
      // The URL may have changed on the first page since this one was last shown, so the note is
      // worked out again.
      ShowPlainPasswordNote(page);
      return TRUE;
    case WM_WIZ_SETFOCUS:
      FocusPage(page, IDC_CFG_BASIC);
      return TRUE;
    case WM_PAGE_CHECK:
      return AnswerPageCheck(page, CheckIppPage2Data(page));
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_CFG_BASIC:
          EnableBase64Items(page, IsChecked(page, IDC_CFG_BASIC));
          // The note depends on the box as well as on the URL, so it follows each click.
          ShowPlainPasswordNote(page);
          EnableApply(page);
          return TRUE;
        case IDC_CFG_USER:
        case IDC_CFG_PASSWORD:
          if (HIWORD(wParam) == EN_CHANGE) EnableApply(page);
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

BOOL CheckAdvancedData(HWND dialog) {
  return RunPageCheck(dialog, CheckAdvancedFields);
}

INT_PTR AdvancedProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      // Without copies there is nothing to edit; ending with 0 looks like Cancel to the first
      // page, which then leaves Apply alone.
      if (!lParam) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      InitAdvancedProc(dialog, reinterpret_cast<PortCopies*>(lParam));
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_CFG_CHUNKED:
          EnableChunkItems(dialog, IsChecked(dialog, IDC_CFG_CHUNKED));
          return TRUE;
        case IDOK:
          // A refused size keeps the dialog open with the copies unchanged, since
          // CheckAdvancedFields stores nothing before the size passes. Cancel after a refusal
          // therefore still discards everything.
          if (CheckAdvancedData(dialog)) EndDialog(dialog, 1);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        default:
          return FALSE;
      }
    case WM_DESTROY:
      SetWindowLongPtrW(dialog, DWLP_USER, 0);
      ReleaseDialogFont(dialog);
      return FALSE;
    default:
      return FALSE;
  }
}
