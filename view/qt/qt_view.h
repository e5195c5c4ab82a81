// The C entry points of the Qt view plugin (libharbrane_qtview.so), found by name after
// dlopen. The plugin links Qt and the platform layer only; the monitor and the platform
// layer never link Qt.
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
// 1: no window or path; 2: the view did not catch up; 3: the file could not be written.
HARBRANE_VIEW_EXPORT int SaveUiWindowScreenshot(HWND window, const char* path);

using StartUiViewFunction = int (*)();
using StopUiViewFunction = void (*)();
using GetUiViewErrorFunction = const char* (*)();
using SaveUiWindowScreenshotFunction = int (*)(HWND, const char*);
inline constexpr char kStartUiViewExport[] = "StartUiView";
inline constexpr char kStopUiViewExport[] = "StopUiView";
inline constexpr char kGetUiViewErrorExport[] = "GetUiViewError";
inline constexpr char kSaveUiWindowScreenshotExport[] = "SaveUiWindowScreenshot";
