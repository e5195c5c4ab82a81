// Opening a dialog of the monitor only to take its picture with the view.
#pragma once

#include "view/qt/qt_view.h"

// What SaveDialogScreenshot answers besides 0 (saved).
enum ScreenshotRefusal {
  kNoSuchDialog = 1,
  kDialogNotShown = 4,  // the dialog did not show in time
  kDialogNotBuilt = 5,  // a top-level template of 200-233 whose dialog is not built yet
};

// Opens a dialog of the monitor, has the view save it as a PNG and closes it again; 0 on
// success, a ScreenshotRefusal, or what `save` answered (2, 3). `name` is a template id (203
// password prompt, 204 retry prompt, 205 bidirectional-support warning, 220-226 and 230-232
// configuration dialogs of a sample port (a page pictured on its tab in its dialog), 233 cover
// page; 200 and the wizard pages' templates open the add-port wizard), "wizard-N" (the add-port
// wizard walked to page N, 0 to 13) or a message key of the message file (a message box with
// Retry and Cancel). The texts come from the INI files of the install folder in the registry;
// a view must be attached to the windowing model.
int SaveDialogScreenshot(const char* name, const char* path, SaveUiWindowScreenshotFunction save);
