// Changing a port's stored settings without a dialog: the fields of its configuration dialog,
// changed by control id and checked and saved by the dialog's own code. The host reaches it
// by name in the monitor library.
#pragma once

#include "platform/win_types.h"

// One changed field: a text field's text, a check box's "1" or "0", or the index of a combo
// box's item in decimal.
struct PortConfigChange {
  DWORD control;
  const char16_t* text;
};

// What ChangePortConfig answers.
enum PortConfigResult : DWORD {
  kPortConfigStored = 0,
  kPortConfigRefused = 1,    // a field was refused: the message holds the dialog's message
  kPortConfigUnknown = 2,    // no such port
  kPortConfigBusy = 3,       // a configuration dialog is open (message "CONF_PORT_LIMIT")
  kPortConfigNoField = 4,    // the port's kind has no such field (message empty)
  kPortConfigNotStored = 5,  // the registry refused the writes, or the port went meanwhile
};

// Applies the changes over the stored values as the dialog would show them, checks every
// field of the kind in the dialog's order and writes what the dialog's OK writes. message
// (messageLength units, terminated) receives the text the dialog would have shown; *control
// (optional) the refused field.
extern "C" __attribute__((visibility("default"))) DWORD ChangePortConfig(
    const char16_t* name, const PortConfigChange* changes, DWORD count, char16_t* message,
    DWORD messageLength, DWORD* control);

constexpr char kChangePortConfigExport[] = "ChangePortConfig";
using ChangePortConfigFunction = DWORD (*)(const char16_t* name, const PortConfigChange* changes,
                                           DWORD count, char16_t* message, DWORD messageLength,
                                           DWORD* control);
