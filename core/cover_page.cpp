// The cover page of e-mail jobs: addresses, subject and message of one job, and saving the
// addresses as the port's settings.
#include <iterator>
#include <string>

#include "core/mail_address.h"
#include "core/registry_store.h"
#include "core/resource_dialogs.h"
#include "core/retry.h"
#include "core/unattended_policy.h"
#include "email/smtp_port.h"
#include "platform/message_box.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "uitext/ini_text.h"

// Lets the user edit the addresses, subject and message of a mail job in a modal dialog that
// starts from the port's current settings. On OK the fields are gathered into a CoverPageValues,
// checked, and copied into the port's SmtpPort; the two addresses also go to the registry when the
// save box is ticked. Cancel leaves both untouched. The port pointer is kept in the dialog's
// DWLP_USER slot from WM_INITDIALOG on, so the port must outlive the dialog.
const DlgLayoutRow gDlgCover[kDlgCoverRows] = {
    {0, u"TITLE", u"COVERPAGE", 0, 0, 378, 388},
    {254, u"LABEL", u"STC_FROMADR", 11, 12, 222, 15},
    {320, u"EDIT", nullptr, 11, 29, 350, 21},
    {306, u"BUTTON", u"CHK_SAVE", 11, 59, 270, 21},
    {256, u"LABEL", u"STC_TOADR", 11, 92, 222, 15},
    {322, u"EDIT", nullptr, 11, 109, 350, 21},
    {269, u"LABEL", u"STC_NOTE", 11, 138, 350, 40},
    {270, u"LABEL", u"STC_SUBJECT", 11, 187, 222, 15},
    {327, u"EDIT", nullptr, 11, 204, 350, 21},
    {271, u"LABEL", u"STC_BODY", 11, 232, 222, 15},
    {328, u"EDIT", nullptr, 11, 250, 350, 68},
    {IDOK, u"BUTTON", u"OK", 178, 334, 88, 21},
    {IDCANCEL, u"BUTTON", u"CANCEL", 274, 334, 88, 21},
};

namespace {

constexpr int kSenderField = 320;
constexpr int kDestField = 322;
constexpr int kSaveBox = 306;
constexpr int kSubjectField = 327;
constexpr int kBodyField = 328;

constexpr int kSenderLimit = int(kSenderAddrLength);
constexpr int kDestLimit = int(kPrinterAddrLength);
constexpr int kSubjectLimit = 65;
constexpr int kBodyLimit = 998;

// Valid only after InitCoverPageProc has filled the slot.
IniPort* DialogPort(HWND dialog) {
  return reinterpret_cast<IniPort*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

std::u16string FieldText(HWND dialog, int id) {
  // The reported length leaves out the terminator, hence the extra character. For "abc" the buffer
  // has 4 characters, 3 are copied, and the resize drops the terminator again; an empty field
  // gives an empty string.
  std::u16string text(size_t(GetWindowTextLengthW(GetDlgItem(dialog, id))) + 1, u'\0');
  int copied = int(GetDlgItemTextW(dialog, id, text.data(), int(text.size())));
  text.resize(size_t(copied));
  return text;
}

void InitCoverPageProc(HWND dialog, IniPort* port) {
  SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(port));
  BringWindowToTop(dialog);
  SetForegroundWindow(dialog);
  // These limits hold for what the user types or pastes; text set by SetDlgItemTextW below is not
  // cut by them.
  SendDlgItemMessageW(dialog, kSenderField, EM_LIMITTEXT, kSenderLimit, 0);
  SendDlgItemMessageW(dialog, kDestField, EM_LIMITTEXT, kDestLimit, 0);
  SendDlgItemMessageW(dialog, kSubjectField, EM_LIMITTEXT, kSubjectLimit, 0);
  SendDlgItemMessageW(dialog, kBodyField, EM_LIMITTEXT, kBodyLimit, 0);
  // The box starts ticked each time, so the addresses are saved unless the user clears it.
  CheckDlgButton(dialog, kSaveBox, BST_CHECKED);
  if (const auto* smtp = static_cast<const SmtpPort*>(port->settings)) {
    SetDlgItemTextW(dialog, kSenderField, smtp->senderAddr);
    SetDlgItemTextW(dialog, kDestField, smtp->destAddr);
    SetDlgItemTextW(dialog, kSubjectField, smtp->subject);
    SetDlgItemTextW(dialog, kBodyField, smtp->body);
  }
  HFONT font = CreateDialogFont(dialog);
  ResizeDialog(dialog, font, gDlgCover, kDlgCoverRows, kLayoutSize);
}

}  // namespace

// The sender is checked first, so when both addresses are wrong only the sender is reported.
// Subject and message are accepted as they are.
CoverPageRefusal CheckCoverPageValues(const CoverPageValues& values) {
  if (!IsSenderAddressText(values.senderAddr)) return CoverPageRefusal::kSender;
  if (!IsPrinterAddressList(values.destAddr)) return CoverPageRefusal::kDestination;
  return CoverPageRefusal::kNone;
}

BOOL StoreCoverPageValues(IniPort* port, const CoverPageValues& values) {
  auto* smtp = static_cast<SmtpPort*>(port->settings);
  // FALSE means only that the port has no settings to write to; nothing has been changed then.
  if (!smtp) return FALSE;
  CopyWide(smtp->senderAddr, std::size(smtp->senderAddr), values.senderAddr);
  CopyWide(smtp->destAddr, std::size(smtp->destAddr), values.destAddr);
  // Subject and message are used for this job only.
  CopyWide(smtp->subject, std::size(smtp->subject), values.subject);
  CopyWide(smtp->body, std::size(smtp->body), values.body);
  if (values.save) {
    // The settings in memory are already updated at this point, so the current job uses the new
    // values even if the key can't be opened.
    std::u16string keyPath = PortKeyPath(port->name);
    RegKey key;
    if (OpenRegKey(HKEY_LOCAL_MACHINE, keyPath.c_str(), KEY_SET_VALUE, key.put()) ==
        ERROR_SUCCESS) {
      // Written from the port's own buffers, not from the dialog's values, so the registry gets
      // exactly what the port now holds.
      RegSetString(key.get(), u"SenderAddr", smtp->senderAddr);
      RegSetString(key.get(), u"DestAddr", smtp->destAddr);
    }
  }
  return TRUE;
}

BOOL SaveConfigration(HWND dialog) {
  CoverPageValues values;
  values.senderAddr = FieldText(dialog, kSenderField);
  values.destAddr = FieldText(dialog, kDestField);
  values.subject = FieldText(dialog, kSubjectField);
  values.body = FieldText(dialog, kBodyField);
  values.save = IsDlgButtonChecked(dialog, kSaveBox) == BST_CHECKED;

  CoverPageRefusal refusal = CheckCoverPageValues(values);
  // A refusal stores nothing: the user sees the message, the focus moves to the field at fault,
  // and FALSE makes CoverPageProc keep the dialog open.
  if (refusal != CoverPageRefusal::kNone) {
    bool sender = refusal == CoverPageRefusal::kSender;
    MessageBoxFromIni(dialog, u"ZULMSG.INI", u"MESSAGE",
                      sender ? u"INVALID_FROMADDR" : u"INVALIDTOADDR", u"TITLE",
                      MB_ICONEXCLAMATION | MB_OK, nullptr);
    EditBox_SetFocus(dialog, sender ? kSenderField : kDestField);
    return FALSE;
  }
  return StoreCoverPageValues(DialogPort(dialog), values);
}

INT_PTR ShowCoverPage(IniPort* port) {
  // The settings pointer is cast to SmtpPort throughout the dialog, which is right only for an
  // SMTP port, so other protocols are turned away here.
  if (port->protocol != kProtocolSmtp || !port->settings) return 0;
  InstallUnattendedPolicy();
  INT_PTR result = DialogBoxParamW(hInst, IDD_COVERPAGE, nullptr, CoverPageProc, LPARAM(port));
  // A failed dialog creation (-1 or 0) gives the same 0 as Cancel.
  return result == 1 ? 1 : 0;
}

INT_PTR CoverPageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      InitCoverPageProc(dialog, reinterpret_cast<IniPort*>(lParam));
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        if (SaveConfigration(dialog)) EndDialog(dialog, 1);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      return FALSE;
    case WM_DESTROY:
      ReleaseDialogFont(dialog);
      return FALSE;
    default:
      return FALSE;
  }
}
