// The spooler's port commands that open dialogs: adding a port and configuring one.
#pragma once

#include "core/port.h"

// The add-port wizard (template 200), single-instance within the process. The monitor name
// must be "Harbrane Port" in any letter case (else ERROR_INVALID_PARAMETER). Succeeds only
// when the wizard ends with 1; any other end, and a second wizard while one is open (after
// the message "ADD_PORT_LIMIT"), fail with ERROR_CANCELLED.
BOOL AddPortW(char16_t* server, HWND owner, char16_t* monitorName);
// The configuration dialog of the port's kind, single-instance within the process (a second
// one shows "CONF_PORT_LIMIT" and succeeds). An unknown port fails without a dialog and
// without a last-error; a known one succeeds whatever its dialog's outcome.
BOOL ConfigurePortW(char16_t* server, HWND owner, char16_t* portName);

constexpr int IDD_ADDPORT = 200;
