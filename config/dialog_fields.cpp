// The configuration checks on a dialog's own fields, and saving with the messages a person
// needs.
#include "config/dialog_fields.h"

#include "platform/message_box.h"
#include "platform/ui/ui_types.h"
#include "uitext/dialog_layout.h"
#include "uitext/ini_text.h"
#include "wizard/check_support.h"

// Joins the field checks to the controls of a real dialog. DialogFields reads the controls at the
// moment a check asks, while ShowCopies goes the other way, from the copies through a FieldValues
// into the controls. A refused field or a failed save is turned into a message from the message
// file, and the result goes back to the caller, which decides whether the dialog stays open.
std::u16string DialogFields::Text(int id) const {
  return FieldText(dialog_, id);
}

bool DialogFields::Checked(int id) const {
  return IsDlgButtonChecked(dialog_, id) == BST_CHECKED;
}

int DialogFields::Selection(int id) const {
  return int(SendDlgItemMessageW(dialog_, id, CB_GETCURSEL, 0, 0));
}

// The values cover every page of the port's kind, so ids that this window lacks are skipped; that
// lets one set of values fill either IPP page or the Advanced dialog.
void ShowFields(HWND dialog, const FieldValues& values) {
  for (const auto& [id, text] : values.Texts()) {
    if (GetDlgItem(dialog, id)) SetDlgItemTextW(dialog, id, text.c_str());
  }
  for (const auto& [id, checked] : values.Checks()) {
    if (GetDlgItem(dialog, id)) CheckDlgButton(dialog, id, checked ? BST_CHECKED : BST_UNCHECKED);
  }
  for (const auto& [id, index] : values.Selections()) {
    if (GetDlgItem(dialog, id)) SendDlgItemMessageW(dialog, id, CB_SETCURSEL, WPARAM(index), 0);
  }
}

// The temporary values may hold a password; their destructor wipes it when this returns.
void ShowCopies(HWND dialog, const PortCopies& copies) {
  FieldValues values;
  FieldsFromCopies(copies, &values);
  ShowFields(dialog, values);
}

BOOL ShowRefusal(HWND dialog, const FieldRefusal& refusal) {
  if (!refusal) return TRUE;
  return RefuseField(dialog, refusal.key, refusal.control);
}

void ShowPortGone(HWND owner, const char16_t* name) {
  MessageBoxFromIni(owner, u"ZULMSG.INI", u"MESSAGE", u"CONF_PORT_GONE", u"TITLE",
                    MB_ICONEXCLAMATION | MB_OK, name);
}

StoreResult SaveCopies(HWND dialog, const PortCopies& copies) {
  StoreResult result = StorePortConfig(copies);
  if (result == StoreResult::kPortGone) ShowPortGone(dialog, copies.name.c_str());
  if (result == StoreResult::kFailed) {
    MessageBoxFromIni(dialog, u"ZULMSG.INI", u"MESSAGE", u"CONF_PORT_ERROR", u"TITLE",
                      MB_ICONEXCLAMATION | MB_OK, copies.name.c_str());
  }
  return result;
}

void InitTimeoutField(HWND dialog, const IniPort& port) {
  SendDlgItemMessageW(dialog, IDC_CFG_TIMEOUT, EM_LIMITTEXT, 4, 0);
  HWND spin = GetDlgItem(dialog, IDC_CFG_SPIN);
  SendMessageW(spin, UDM_SETBUDDY, WPARAM(GetDlgItem(dialog, IDC_CFG_TIMEOUT)), 0);
  // UDM_SETRANGE takes the upper limit in the low word and the lower limit in the high word, hence
  // maximum first.
  SendMessageW(spin, UDM_SETRANGE, 0, MAKELPARAM(kConfigTimeoutMax, kConfigTimeoutMin));
  // The control counts in seconds: a stored 300000 is set as 300.
  SendMessageW(spin, UDM_SETPOS, 0, MAKELPARAM(WORD(port.timeout / 1000), 0));
}

void SetConfigCaption(HWND dialog, const char16_t* name) {
  char16_t title[kIniTextLength];
  LoadStringIni(kDialogIniFile, u"TITLE", u"CONFIG", nullptr, title);
  std::u16string caption = std::u16string(title) + u" - " + name;
  SetWindowTextW(dialog, caption.c_str());
}
