// The user-name and password prompt of IPP ports, shown when the printer asks for them.
#include "core/resource_dialogs.h"
#include "core/retry.h"
#include "core/unattended_policy.h"
#include "ipp/ipp_port.h"
#include "platform/text.h"
#include "uitext/ini_text.h"

// Runs a modal prompt that writes a user name and password straight into a port's IPP settings.
// ShowPassWordPrompt passes the settings pointer to PassWordProc, which keeps it in the dialog's
// user data at initialization and fetches it again when OK is pressed. Cancel leaves the settings
// as they were. Since the dialog works on the pointer and not on a copy, the settings must stay
// alive until it closes.
const DlgLayoutRow gDlgPassWord[kDlgPassWordRows] = {
    {0, u"TITLE", u"PASSWORD", 0, 0, 389, 177},
    {237, nullptr, nullptr, 12, 15, 32, 32},
    {234, u"LABEL", u"STC_PW_INFO", 56, 23, 305, 32},
    {238, u"LABEL", u"STC_USER", 61, 60, 119, 15},
    {311, u"EDIT", nullptr, 180, 57, 184, 21},
    {239, u"LABEL", u"STC_PASSWORD", 61, 89, 119, 15},
    {312, u"EDIT", nullptr, 180, 86, 184, 21},
    {IDOK, u"BUTTON", u"OK", 180, 122, 88, 21},
    {IDCANCEL, u"BUTTON", u"CANCEL", 277, 122, 88, 21},
};

namespace {

// Both field ids must match the EDIT rows of gDlgPassWord, or the limits and the reads miss their
// controls.
constexpr int kUserNameField = 311;
constexpr int kPassWordField = 312;
constexpr int kCredentialLimit = 64;
// The fields of IppPort: 64 characters and the terminator.
constexpr size_t kCredentialField = 65;

void InitPassWordProc(HWND dialog, IppPort* settings) {
  SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(settings));
  // Typing stops at 64 characters, so the text and its terminator fit the 65-character buffers and
  // no input is cut off on OK.
  SendDlgItemMessageW(dialog, kUserNameField, EM_LIMITTEXT, kCredentialLimit, 0);
  SendDlgItemMessageW(dialog, kPassWordField, EM_LIMITTEXT, kCredentialLimit, 0);

  HFONT font = CreateDialogFont(dialog);
  ResizeDialog(dialog, font, gDlgPassWord, kDlgPassWordRows, kLayoutSize);
  BringWindowToTop(dialog);
  SetForegroundWindow(dialog);
}

}  // namespace

// Sets base64 to 1 even when both texts are empty; a null text is stored as an empty one.
void ApplyPassWord(IppPort* settings, const char16_t* userName, const char16_t* password) {
  settings->base64 = 1;
  CopyWide(settings->userName, kCredentialField, userName ? userName : u"");
  CopyWide(settings->password, kCredentialField, password ? password : u"");
}

IppPort* GetPassWordPromptSettings(HWND dialog) {
  return reinterpret_cast<IppPort*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

INT_PTR ShowPassWordPrompt(IniPort* port) {
  // The type behind settings depends on the protocol, so this check must come before the pointer
  // is used as an IppPort.
  if (port->protocol != kProtocolIpp || !port->settings) return 0;
  InstallUnattendedPolicy();
  INT_PTR result =
      DialogBoxParamW(hInst, IDD_PASSWORD, nullptr, PassWordProc, LPARAM(port->settings));
  // Only OK counts as 1; Cancel and a dialog that could not be created (-1) both become 0.
  return result == 1 ? 1 : 0;
}

INT_PTR PassWordProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      InitPassWordProc(dialog, reinterpret_cast<IppPort*>(lParam));
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        char16_t userName[kCredentialField] = {};
        char16_t password[kCredentialField] = {};
        GetDlgItemTextW(dialog, kUserNameField, userName, int(kCredentialField));
        GetDlgItemTextW(dialog, kPassWordField, password, int(kCredentialField));
        // Stored before the dialog ends, so the settings are complete once ShowPassWordPrompt
        // returns 1.
        ApplyPassWord(GetPassWordPromptSettings(dialog), userName, password);
        EndDialog(dialog, 1);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      return FALSE;
    case WM_DESTROY:
      // Pairs with the CreateDialogFont call made at initialization, whichever button closed the
      // dialog.
      ReleaseDialogFont(dialog);
      return FALSE;
    default:
      return FALSE;
  }
}
