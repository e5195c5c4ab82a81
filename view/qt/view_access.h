// What tests see of the running Qt view: its GUI thread and the widget of a model window.
#pragma once

#include <QWidget>
#include <functional>

#include "platform/win_types.h"

#define HARBRANE_VIEW_API __attribute__((visibility("default")))

// Runs `work` on the GUI thread and waits for it; everything the observer queued before
// has been applied by then. False when the view is not running.
HARBRANE_VIEW_API bool RunOnViewThread(const std::function<void()>& work);
// GUI thread only: the widget that shows the window, or null.
HARBRANE_VIEW_API QWidget* FindViewWidget(HWND window);
// GUI thread only: widgets of model windows that exist now.
HARBRANE_VIEW_API int CountViewWidgets();
// Waits until the window's thread has carried out its queued input and the view has
// applied what followed; false on time-out.
HARBRANE_VIEW_API bool SyncViewWith(HWND window, DWORD realTimeoutMs = 5000);
