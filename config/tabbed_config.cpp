// The IPP and e-mail configuration dialogs' shared frame: tabs, OK, Apply and Cancel.
#include "config/tabbed_config.h"

#include "config/config_dialogs.h"
#include "config/dialog_fields.h"
#include "core/resource_dialogs.h"
#include "uitext/ini_text.h"

PortCopies* WindowCopies(HWND window) {
  return reinterpret_cast<PortCopies*>(GetWindowLongPtrW(window, DWLP_USER));
}

PortCopies* InitTabbedConfig(HWND dialog, const char16_t* name, const TabbedConfig& kind) {
  HFONT font = CreateDialogFont(dialog);
  ResizeDialog(dialog, font, kind.table, kind.rows, kLayoutSize);
  std::unique_ptr<PortCopies> copies = LoadPortCopies(name);
  if (!copies || copies->port.protocol != kind.protocol) {
    ShowPortGone(dialog, name);
    EndDialog(dialog, 0);
    return nullptr;
  }
  BringWindowToTop(dialog);
  SetForegroundWindow(dialog);
  SetConfigCaption(dialog, name);
  SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(copies.get()));
  Tab_InsertItem(dialog, kind.pages, kind.labels, LPARAM(copies.get()), kind.pageCount);
  SwitchPropPage(GetDlgItem(dialog, IDC_TABS), 0, kind.pageCount);
  return copies.release();
}

BOOL SaveTabbedConfig(HWND dialog, PortCopies* copies) {
  if (!copies) return FALSE;
  StoreResult result = SaveCopies(dialog, *copies);
  if (result == StoreResult::kPortGone) EndDialog(dialog, 0);
  return result == StoreResult::kStored;
}

INT_PTR TabbedConfigProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam,
                         const TabbedConfig& kind) {
  switch (message) {
    case WM_INITDIALOG:
      // The page shown has put the focus on its field.
      InitTabbedConfig(dialog, reinterpret_cast<const char16_t*>(lParam), kind);
      return FALSE;
    case WM_NOTIFY:
      return Tab_Notify(dialog, reinterpret_cast<const NMHDR*>(lParam), kind.pageCount);
    case WM_COMMAND: {
      PortCopies* copies = WindowCopies(dialog);
      switch (LOWORD(wParam)) {
        case IDOK:
          // The other pages were checked when they were left.
          if (copies && CheckPage(GetCurDialog(dialog)) && SaveTabbedConfig(dialog, copies)) {
            EndDialog(dialog, 1);
          }
          return TRUE;
        case IDC_APPLY:
          if (copies && CheckPage(GetCurDialog(dialog)) && SaveTabbedConfig(dialog, copies)) {
            DisableButton(dialog, IDC_APPLY);
            SendMessageW(dialog, DM_SETDEFID, IDOK, 0);
            SetFocus(GetDlgItem(dialog, IDOK));
          }
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        default:
          return FALSE;
      }
    }
    case WM_DESTROY:
      delete WindowCopies(dialog);
      SetWindowLongPtrW(dialog, DWLP_USER, 0);
      ReleaseDialogFont(dialog);
      return FALSE;
    default:
      return FALSE;
  }
}

void InitPage(HWND page, const DlgLayoutRow* table, int rows) {
  HFONT font = CreateDialogFont(page);
  ResizeDialog(page, font, table, rows, kLayoutKeep);
}

void FinishPageInit(HWND page, PortCopies* copies) {
  SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(copies));
}

void FitCheckBox(HWND page, int id, int height) {
  HWND box = GetDlgItem(page, id);
  std::u16string text(size_t(GetWindowTextLengthW(box)) + 1, u'\0');
  text.resize(size_t(GetWindowTextW(box, text.data(), int(text.size()))));
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(box, WM_GETFONT, 0, 0));
  AdjusteCharactersSize(box, font, text.c_str(), GetSystemMetrics(SM_CXSMICON), height);
}

BOOL RunPageCheck(HWND page, FieldRefusal (*check)(const ConfigFields&, PortCopies*)) {
  PortCopies* copies = WindowCopies(page);
  if (!copies) return FALSE;
  DialogFields fields(page);
  return ShowRefusal(page, check(fields, copies));
}

void FocusPage(HWND page, int id) {
  HWND focus = GetFocus();
  if (focus && GetDlgCtrlID(focus) == IDC_TABS && GetParent(focus) == GetParent(page)) return;
  EditBox_SetFocus(page, id);
}
