// The C entry points of the Qt view plugin (libharbrane_qtview.so), found by name after
// dlopen. The plugin links Qt; the monitor and the platform layer never do.
#pragma once

#include "platform/win_types.h"

#define HARBRANE_VIEW_EXPORT extern "C" __attribute__((visibility("default")))

// Starts the view: a GUI thread of its own runs the Qt application, the view attaches to the
// windowing model (isView) and installs real text metrics. 0 on success; nonzero when no
// display could be opened (QT_QPA_PLATFORM, else $WAYLAND_DISPLAY or $DISPLAY) or the view
// was started and stopped before (it runs once per process). A second start is a no-op.
HARBRANE_VIEW_EXPORT int StartUiView();
// Detaches from the model, closes every widget and ends the GUI thread.
HARBRANE_VIEW_EXPORT void StopUiView();
// The reason the last start failed, or empty.
HARBRANE_VIEW_EXPORT const char* GetUiViewError();

// Saves the shown top-level window (dialog or message box) as a PNG with its caption drawn
// by Qt's style; 0 on success. Waits for the window's thread and the view to catch up.
HARBRANE_VIEW_EXPORT int SaveUiWindowScreenshot(HWND window, const char* path);
// Opens a dialog of the monitor, saves it as a PNG and closes it again; 0 on success. `name`
// is a template id (203 password prompt, 204 retry prompt, 205 bidirectional-support
// warning, 233 cover page) or a message key of the message file (a message box with Retry
// and Cancel). The texts come from the INI files of the install folder in the registry.
// 1: no such dialog; 5: a top-level template of 200-233 whose dialog is not built yet.
HARBRANE_VIEW_EXPORT int SaveUiDialogScreenshot(const char* name, const char* path);

using StartUiViewFunction = int (*)();
using StopUiViewFunction = void (*)();
using GetUiViewErrorFunction = const char* (*)();
using SaveUiDialogScreenshotFunction = int (*)(const char*, const char*);
inline constexpr char kStartUiViewExport[] = "StartUiView";
inline constexpr char kStopUiViewExport[] = "StopUiView";
inline constexpr char kGetUiViewErrorExport[] = "GetUiViewError";
inline constexpr char kSaveUiDialogScreenshotExport[] = "SaveUiDialogScreenshot";
