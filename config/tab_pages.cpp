// The tabbed configuration dialogs' machinery: tabs, their pages and the check before a page
// is left.
#include "config/tab_pages.h"

#include "config/config_dialogs.h"
#include "core/resource_dialogs.h"
#include "uitext/ini_text.h"

namespace {

constexpr int kPageX = 12;
constexpr int kPageY = 38;

}  // namespace

void Tab_InsertItem(HWND dialog, const PropPage* pages, const char16_t* const* labels,
                    LPARAM parameter, int n) {
  HWND tab = GetDlgItem(dialog, IDC_TABS);
  for (int i = 0; i < n; ++i) {
    HWND page = CreateDialogParamW(hInst, pages[i].templateId, dialog, pages[i].proc, parameter);
    if (!page) continue;
    SetWindowPos(page, nullptr, kPageX, kPageY, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
    char16_t label[kIniTextLength];
    LoadStringIni(kDialogIniFile, u"TAB", labels[i], nullptr, label);
    TCITEMW item{};
    item.mask = TCIF_TEXT | TCIF_PARAM;
    item.pszText = label;
    item.lParam = LPARAM(page);
    SendMessageW(tab, TCM_INSERTITEMW, WPARAM(i), LPARAM(&item));
  }
}

HWND Tab_GetParam(HWND tab, int index) {
  TCITEMW item{};
  item.mask = TCIF_PARAM;
  if (!SendMessageW(tab, TCM_GETITEMW, WPARAM(index), LPARAM(&item))) return nullptr;
  return reinterpret_cast<HWND>(item.lParam);
}

HWND GetCurDialog(HWND dialog) {
  HWND tab = GetDlgItem(dialog, IDC_TABS);
  return Tab_GetParam(tab, int(SendMessageW(tab, TCM_GETCURSEL, 0, 0)));
}

void SwitchPropPage(HWND tab, int index, int n) {
  if (HWND shown = Tab_GetParam(tab, index)) SendMessageW(shown, WM_WIZ_SETPAGE, 0, 0);
  for (int i = 0; i < n; ++i) {
    HWND page = Tab_GetParam(tab, i);
    if (!page) continue;
    if (i == index) {
      EnableWindow(page, TRUE);
      ShowWindow(page, SW_SHOW);
      SendMessageW(page, WM_WIZ_SETFOCUS, 0, 0);
    } else {
      EnableWindow(page, FALSE);
      ShowWindow(page, SW_HIDE);
    }
  }
}

INT_PTR Tab_Notify(HWND dialog, const NMHDR* header, int n) {
  if (!header || header->idFrom != UINT_PTR(IDC_TABS)) return FALSE;
  switch (header->code) {
    case TCN_SELCHANGING:
      // A page is not left with refused fields.
      SetWindowLongPtrW(dialog, DWLP_MSGRESULT, CheckPage(GetCurDialog(dialog)) ? 0 : 1);
      return TRUE;
    case TCN_SELCHANGE: {
      HWND tab = GetDlgItem(dialog, IDC_TABS);
      SwitchPropPage(tab, int(SendMessageW(tab, TCM_GETCURSEL, 0, 0)), n);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

INT_PTR AnswerPageCheck(HWND page, BOOL accepted) {
  SetWindowLongPtrW(page, DWLP_MSGRESULT, accepted);
  return TRUE;
}

void EnableApply(HWND page) {
  if (!GetWindowLongPtrW(page, DWLP_USER)) return;  // still showing the stored values
  EnableWindow(GetDlgItem(GetParent(page), IDC_APPLY), TRUE);
}

BOOL CheckPage(HWND page) {
  return page && SendMessageW(page, WM_PAGE_CHECK, 0, 0) ? TRUE : FALSE;
}

void EnableItems(HWND page, std::initializer_list<int> ids, BOOL enable) {
  for (int id : ids) EnableWindow(GetDlgItem(page, id), enable);
}
