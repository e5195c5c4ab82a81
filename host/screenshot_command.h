// harbrane screenshot: a dialog of the monitor saved as a PNG picture for the documentation.
#pragma once

#include "host/command_line.h"

// The screenshot maker beside harbrane (host/screenshot): it links the monitor's dialogs,
// which harbrane itself reaches only through the monitor's entry points.
inline constexpr char kScreenshotProgram[] = "harbrane-screenshot";

// screenshot TEMPLATE --lang en|ja [--rows N [--wait SECONDS]] [--ini-folder DIR] OUT.png. TEMPLATE
// is a dialog template id (201 print-server search, 203 password prompt, 204 retry prompt, 205
// bidirectional-support warning, 233 cover page, ...), wizard-N (the add-port wizard on its
// page N, 0 to 13) or a message key such as LPR_RETRY_TOP; --rows N waits (--wait SECONDS, 60
// unless given) until the dialog's list holds N rows. The maker runs in a registry of its own whose
// "InstallPath" is DIR or else the language's INI folder (share/harbrane/<lang> beside this
// program), with the Qt view on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
// Refused in secure-execution mode, as the Qt view is; else the maker's exit status.
int RunScreenshotCommand(const CommandLine& line);
