// Choosing and loading the view that shows the monitor's dialogs to a person.
#pragma once

#include <string>

#include "view/qt/qt_view.h"

// The plugin file: $HARBRANE_VIEW_PLUGIN (ignored in secure-execution mode), else
// libharbrane_qtview.so beside this program.
std::string GetViewPluginPath();

// The view of this run of harbrane; stopped when it goes away.
class HostView {
 public:
  HostView() = default;
  ~HostView();
  HostView(const HostView&) = delete;
  HostView& operator=(const HostView&) = delete;

  // choice is --view (else $HARBRANE_VIEW): "qt" loads the Qt view and fails without it;
  // "none" shows nothing, so the unattended policy answers every dialog; empty loads the Qt
  // view when $DISPLAY or $WAYLAND_DISPLAY is set and goes on without it when it can't start.
  // In secure-execution mode the Qt view is never loaded ("qt" fails).
  // False with *error for an unknown choice or a Qt view that was asked for and can't start.
  bool Start(const std::string& choice, std::string* error);
  bool IsShown() const { return stop_ != nullptr; }
  // The plugin's screenshot of a shown window; null while no view is loaded.
  SaveUiWindowScreenshotFunction SaveWindowScreenshot() const { return screenshot_; }

 private:
  bool LoadQt(std::string* error);

  StopUiViewFunction stop_ = nullptr;
  SaveUiWindowScreenshotFunction screenshot_ = nullptr;
};
