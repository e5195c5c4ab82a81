// The warning shown at the start of a job when the printer has bidirectional support on.
#include <string>

#include "core/registry_store.h"
#include "core/resource_dialogs.h"
#include "core/retry.h"
#include "core/unattended_policy.h"

// Shows a modal yes/no warning for one port and turns the answer into 1 or 0. The port name
// travels from ShowBidiWarning through the dialog's creation parameter into label 242, and the
// WM_DESTROY branch reads it back from that label as the key to save under. The dialog thus keeps
// its state in its own controls, and the label's text must stay unchanged while the window is
// open.
const DlgLayoutRow gDlgBidi[kDlgBidiRows] = {
    {0, u"TITLE", u"ERROR", 0, 0, 556, 180},       {IDYES, u"BUTTON", u"YES", 179, 124, 91, 21},
    {IDNO, u"BUTTON", u"NO", 280, 124, 91, 21},    {241, nullptr, nullptr, 12, 11, 32, 32},
    {234, u"LABEL", u"STC_BIDI", 65, 14, 471, 77}, {298, u"BUTTON", u"CHK_BIDI", 65, 92, 270, 18},
    {242, nullptr, nullptr, 12, 150, 88, 21},
};

namespace {

constexpr int kDontShowAgain = 298;
constexpr int kPortNameLabel = 242;
// Port names are at most 255 characters.
constexpr int kPortNameLength = 256;

void InitBidiErrProc(HWND dialog, const char16_t* portName) {
  RemoveMenu(GetSystemMenu(dialog, FALSE), SC_CLOSE, MF_BYCOMMAND);
  SetDlgItemTextW(dialog, kPortNameLabel, portName);
  HFONT font = CreateDialogFont(dialog);
  ResizeDialog(dialog, font, gDlgBidi, kDlgBidiRows, kLayoutSize);
  BringWindowToTop(dialog);
  SetForegroundWindow(dialog);
}

}  // namespace

// Stores 1 or 0 as a DWORD, so an unticked box overwrites a 1 saved earlier.
BOOL SaveBidiChoice(const char16_t* portName, DWORD dontShowAgain) {
  std::u16string key = PortKeyPath(portName);
  return WriteRegistry(key.c_str(), u"ChkBIDIError", &dontShowAgain, sizeof(dontShowAgain),
                       REG_DWORD);
}

INT_PTR ShowBidiWarning(const char16_t* portName) {
  InstallUnattendedPolicy();
  INT_PTR result = DialogBoxParamW(hInst, IDD_BIDI, nullptr, BidiErrProc, LPARAM(portName));
  // A dialog that could not be created gives -1 or 0 and so counts as a No.
  return result == 1 ? 1 : 0;
}

INT_PTR BidiErrProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      InitBidiErrProc(dialog, reinterpret_cast<const char16_t*>(lParam));
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDYES:
          EndDialog(dialog, 1);
          return TRUE;
        case IDNO:
        // Escape arrives as IDCANCEL even with the Close item removed from the system menu.
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        default:
          return FALSE;
      }
    // The child controls still exist here, because a parent gets WM_DESTROY before its children
    // are destroyed.
    case WM_DESTROY: {
      // Whatever the button, the check box is remembered for the port.
      char16_t portName[kPortNameLength] = {};
      GetDlgItemTextW(dialog, kPortNameLabel, portName, kPortNameLength);
      SaveBidiChoice(portName, IsDlgButtonChecked(dialog, kDontShowAgain) == BST_CHECKED ? 1 : 0);
      ReleaseDialogFont(dialog);
      return FALSE;
    }
    default:
      return FALSE;
  }
}
