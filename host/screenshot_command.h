// harbrane screenshot: a dialog of the monitor saved as a PNG picture for the documentation.
#pragma once

#include "host/command_line.h"

// screenshot TEMPLATE --lang en|ja OUT.png. TEMPLATE is a dialog template id (203 password
// prompt, 204 retry prompt, 205 bidirectional-support warning, 233 cover page, ...) or a
// message key such as LPR_RETRY_TOP. Runs in a registry of its own whose "InstallPath" is
// the language's INI folder (share/harbrane/<lang> beside this program), with the Qt view on
// the offscreen platform unless QT_QPA_PLATFORM says otherwise.
int RunScreenshotCommand(const CommandLine& line);
