// Opening a dialog of the monitor only to take its picture with the view.
#pragma once

#include "view/qt/qt_view.h"

// What SaveDialogScreenshot answers besides 0 (saved).
enum ScreenshotRefusal {
  kNoSuchDialog = 1,
  kDialogNotShown = 4,  // the dialog did not show in time
  kDialogNotBuilt = 5,  // a top-level template of 200-233 whose dialog is not built yet
  kRowsNotListed = 6,   // the dialog's list did not hold the rows asked for in time
};

// The rows a picture waits for: at least `rows` rows in the dialog's list (0: none), within
// `seconds`.
inline constexpr int kRowsWaitSeconds = 60;
inline constexpr int kMostRowsWaitSeconds = 3600;
struct RowWait {
  int rows = 0;
  int seconds = kRowsWaitSeconds;
};

// Opens a dialog of the monitor, has the view save it as a PNG and closes it again; 0 on
// success, a ScreenshotRefusal, or what `save` answered (2, 3). `name` is a template id (203
// password prompt, 204 retry prompt, 205 bidirectional-support warning, 220-226 and 230-232
// configuration dialogs of a sample port (a page pictured on its tab in its dialog), 233 cover
// page; 200 and the wizard pages' templates open the add-port wizard; 201 print-server search
// and 228 mail-address browse, each listing what answers its search; 202 broadcast addresses
// and 229 network segments, listing what their search INI of the install folder keeps),
// "wizard-N" (the add-port wizard walked to page N, 0 to 13) or a message key of the message
// file (a message box with Retry and Cancel). The picture waits for the rows of `wait`
// (kRowsNotListed when they do not come in time, or the dialog has no list). The texts come
// from the INI files of the install folder in the registry; a view must be attached to the
// windowing model.
int SaveDialogScreenshot(const char* name, const char* path, const RowWait& wait,
                         SaveUiWindowScreenshotFunction save);
