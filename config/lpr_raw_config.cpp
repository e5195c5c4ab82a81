// The configuration dialogs of LPR and RAW ports: the time-out, and for RAW the TCP port.
#include "config/config_dialogs.h"
#include "config/dialog_fields.h"
#include "core/resource_dialogs.h"
#include "platform/ui/ui_types.h"

// Builds and runs the small configuration dialogs of LPR and RAW ports. Both kinds go through the
// same opening, saving and message code, with the protocol passed along to choose the layout
// table, the TCP port field and the checks. Opening loads the port's settings into a heap copy
// that the window keeps in DWLP_USER; OK checks the fields on a scratch copy, moves the accepted
// values into the kept one and stores that. WM_DESTROY frees the copy, so the opening has to hand
// over ownership and later handlers have to cope with a null pointer. The dialog's end code, 1 for
// saved and 0 otherwise, becomes the BOOL of the calls that show it.
const DlgLayoutRow gDlgLprCfg[kDlgLprCfgRows] = {
    {0, u"TITLE", u"CONFIG", 0, 0, 320, 112},
    {259, u"LABEL", u"STC_TIME", 12, 17, 130, 15},
    {324, u"EDIT", nullptr, 146, 14, 60, 21},
    {337, nullptr, nullptr, 206, 14, 16, 21},
    {IDOK, u"BUTTON", u"OK", 124, 60, 88, 21},
    {IDCANCEL, u"BUTTON", u"CANCEL", 220, 60, 88, 21},
    {287, u"BUTTON", u"BTN_ABOUT", 12, 60, 88, 21},
};

// The LPR rows plus the label and edit of the TCP port. The extra line takes 30 units: the buttons
// move from y 60 to 90 and the height grows from 112 to 142, so a further line has to shift both
// in the same way.
const DlgLayoutRow gDlgRawCfg[kDlgRawCfgRows] = {
    {0, u"TITLE", u"CONFIG", 0, 0, 320, 142},
    {259, u"LABEL", u"STC_TIME", 12, 17, 130, 15},
    {324, u"EDIT", nullptr, 146, 14, 60, 21},
    {337, nullptr, nullptr, 206, 14, 16, 21},
    {242, u"LABEL", u"STC_PORT", 12, 47, 130, 15},
    {316, u"EDIT", nullptr, 146, 44, 76, 21},
    {IDOK, u"BUTTON", u"OK", 124, 90, 88, 21},
    {IDCANCEL, u"BUTTON", u"CANCEL", 220, 90, 88, 21},
    {287, u"BUTTON", u"BTN_ABOUT", 12, 90, 88, 21},
};

namespace {

// Null until the opening has succeeded, and again once WM_DESTROY has freed the copy. The dialog
// owns what this returns, so callers don't delete it.
PortCopies* DialogCopies(HWND dialog) {
  return reinterpret_cast<PortCopies*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

// Opening, as both dialogs do it; null (the dialog ended after saying so) when the port is
// gone or of another kind.
PortCopies* InitConfigDialog(HWND dialog, const char16_t* name, const DlgLayoutRow* table, int rows,
                             DWORD protocol) {
  HFONT font = CreateDialogFont(dialog);
  ResizeDialog(dialog, font, table, rows, kLayoutSize);
  std::unique_ptr<PortCopies> copies = LoadPortCopies(name);
  // The kind is compared too, since a port of this name may have another protocol than the one the
  // dialog was built for. On this path the unique_ptr still owns the copy and frees it.
  if (!copies || copies->port.protocol != protocol) {
    ShowPortGone(dialog, name);
    EndDialog(dialog, 0);
    return nullptr;
  }
  BringWindowToTop(dialog);
  SetForegroundWindow(dialog);
  SetConfigCaption(dialog, name);
  InitTimeoutField(dialog, copies->port);
  // Five digits are enough for the highest TCP port, 65535. Five-digit numbers above it, such as
  // 70000, can still be typed and are left to the check on OK.
  if (protocol == kProtocolRaw) SendDlgItemMessageW(dialog, IDC_CFG_TCP_PORT, EM_LIMITTEXT, 5, 0);
  // The stored values as they are, even one out of the spin control's range.
  ShowCopies(dialog, *copies);
  // From here the window owns the copy: release() keeps the unique_ptr from freeing it, and
  // WM_DESTROY deletes it.
  SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(copies.get()));
  return copies.release();
}

// TRUE means the values were stored and the caller may close the dialog. The name is compared as
// text with the loaded one, so a call for another port stores nothing.
BOOL SaveConfig(HWND dialog, const char16_t* name, DWORD protocol) {
  PortCopies* copies = DialogCopies(dialog);
  if (!copies || copies->name != name) return FALSE;
  DialogFields fields(dialog);
  // Checked on a scratch copy: a refusal writes and keeps nothing.
  PortCopies checked;
  checked.port = copies->port;
  checked.raw = copies->raw;
  checked.name = copies->name;
  FieldRefusal refusal = protocol == kProtocolRaw ? CheckRawFields(fields, &checked)
                                                  : CheckTimeoutField(fields, &checked.port);
  if (!ShowRefusal(dialog, refusal)) return FALSE;
  copies->port.timeout = checked.port.timeout;
  // For an LPR port the scratch number is still the one copied above, so this leaves it as it was.
  copies->raw.portNumber = checked.raw.portNumber;
  StoreResult result = SaveCopies(dialog, *copies);
  // A port that is gone has nothing left to save: the dialog closes.
  if (result == StoreResult::kPortGone) EndDialog(dialog, 0);
  return result == StoreResult::kStored;
}

// Does the work of both dialog procedures; the protocol tells them apart.
INT_PTR ConfigProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, DWORD protocol) {
  switch (message) {
    case WM_INITDIALOG: {
      const auto* name = reinterpret_cast<const char16_t*>(lParam);
      if (protocol == kProtocolRaw) {
        InitRawConfigProc(dialog, name);
      } else {
        InitLprConfigProc(dialog, name);
      }
      // Also returned when the opening failed. TRUE lets the system set the keyboard focus itself.
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK: {
          PortCopies* copies = DialogCopies(dialog);
          if (!copies) return TRUE;
          BOOL saved = protocol == kProtocolRaw ? SaveRawPortInfo(dialog, copies->name.c_str())
                                                : SaveLprPortInfo(dialog, copies->name.c_str());
          // After a refusal the dialog stays open with the typed text, ready to be corrected.
          if (saved) EndDialog(dialog, 1);
          return TRUE;
        }
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        case IDC_ABOUT_BUTTON:
          DialogBoxParamW(hInst, IDD_ABOUT, dialog, AboutProc, 0);
          return TRUE;
        default:
          return FALSE;
      }
    case WM_DESTROY:
      // Deleting null is harmless, which covers a dialog whose opening failed. The slot is then
      // cleared so that a later message doesn't find a freed pointer.
      delete DialogCopies(dialog);
      SetWindowLongPtrW(dialog, DWLP_USER, 0);
      ReleaseDialogFont(dialog);
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

PortCopies* InitLprConfigProc(HWND dialog, const char16_t* name) {
  return InitConfigDialog(dialog, name, gDlgLprCfg, kDlgLprCfgRows, kProtocolLpr);
}

PortCopies* InitRawConfigProc(HWND dialog, const char16_t* name) {
  return InitConfigDialog(dialog, name, gDlgRawCfg, kDlgRawCfgRows, kProtocolRaw);
}

BOOL SaveLprPortInfo(HWND dialog, const char16_t* name) {
  return SaveConfig(dialog, name, kProtocolLpr);
}

BOOL SaveRawPortInfo(HWND dialog, const char16_t* name) {
  return SaveConfig(dialog, name, kProtocolRaw);
}

INT_PTR LprConfigProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return ConfigProc(dialog, message, wParam, lParam, kProtocolLpr);
}

INT_PTR RawConfigProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return ConfigProc(dialog, message, wParam, lParam, kProtocolRaw);
}

// The name travels as the WM_INITDIALOG parameter. Comparing with 1 turns Cancel, a vanished port
// (both 0) and a dialog that could not be created (-1 or 0) into FALSE.
BOOL LprDispConfigPort(HWND owner, const char16_t* name) {
  return DialogBoxParamW(hInst, IDD_LPR_CONFIG, owner, LprConfigProc, LPARAM(name)) == 1;
}

BOOL RawDispConfigPort(HWND owner, const char16_t* name) {
  return DialogBoxParamW(hInst, IDD_RAW_CONFIG, owner, RawConfigProc, LPARAM(name)) == 1;
}
