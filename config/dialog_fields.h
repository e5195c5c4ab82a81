// The configuration checks on a dialog's own fields: reading them, showing the copies in
// them, refusing a field and saving the copies with the messages a person needs.
#pragma once

#include "config/config_fields.h"
#include "platform/ui/ui_window.h"

// The fields of a dialog or page as the person left them.
class DialogFields : public ConfigFields {
 public:
  explicit DialogFields(HWND dialog) : dialog_(dialog) {}
  std::u16string Text(int id) const override;
  bool Checked(int id) const override;
  int Selection(int id) const override;

 private:
  HWND dialog_;
};

// Shows the values in those controls of the dialog that it has (combo boxes filled already).
void ShowFields(HWND dialog, const FieldValues& values);
// The fields of the copies shown in the dialog's controls.
void ShowCopies(HWND dialog, const PortCopies& copies);
// Shows the refusal's message (title "TITLE", exclamation icon) and focuses its field with
// the text selected; FALSE, or TRUE when there is no refusal.
BOOL ShowRefusal(HWND dialog, const FieldRefusal& refusal);
// Writes the copies; when the port is gone or the registry refuses, says so ("CONF_PORT_GONE",
// "CONF_PORT_ERROR" with the port name) and returns the result.
StoreResult SaveCopies(HWND dialog, const PortCopies& copies);
// Says that the port of the dialog is gone.
void ShowPortGone(HWND owner, const char16_t* name);
// The time-out field (324) limited to 4 characters and its spin control (337): 60 to 3600,
// at the port's time-out in seconds.
void InitTimeoutField(HWND dialog, const IniPort& port);
// The caption "%s - %s": the text of key "CONFIG" of section "TITLE", the port name.
void SetConfigCaption(HWND dialog, const char16_t* name);
