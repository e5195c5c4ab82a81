// Loads the Qt view plugin by name when a view is wanted; the host never links Qt itself.
#include "host/view_loader.h"

#include <dlfcn.h>

#include <cstdlib>

#include "platform/environment.h"
#include "platform/system_info.h"

namespace {

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

}  // namespace

std::string GetViewPluginPath() {
  if (const char* path = GetTrustedEnvironment("HARBRANE_VIEW_PLUGIN"); path && *path) return path;
  return GetPathBesideProgram("libharbrane_qtview.so");
}

HostView::~HostView() {
  if (stop_) stop_();
}

bool HostView::Start(const std::string& choice, std::string* error) {
  std::string chosen = choice;
  if (chosen.empty()) {
    if (const char* fromEnvironment = std::getenv("HARBRANE_VIEW")) chosen = fromEnvironment;
  }
  if (chosen == "none") return true;
  // Qt loads plugins that its own variables name; with the rights of secure-execution mode
  // that would be code of the caller's choosing.
  if (IsSecureExecution() && (chosen == "qt" || chosen.empty())) {
    if (chosen.empty()) return true;
    *error = "the Qt view is not loaded by a program with raised rights (setuid or capabilities)";
    return false;
  }
  if (chosen == "qt") return LoadQt(error);
  if (!chosen.empty()) {
    *error = "unknown view \"" + chosen + "\" (qt or none)";
    return false;
  }
  if (!IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY")) return true;
  std::string ignored;
  LoadQt(&ignored);  // without it dialogs are answered unattended
  return true;
}

bool HostView::LoadQt(std::string* error) {
  if (stop_) return true;
  std::string path = GetViewPluginPath();
  // Never unloaded: Qt keeps threads and handlers that outlive a dlclose.
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    *error = std::string("cannot load the Qt view: ") + dlerror();
    return false;
  }
  auto start = reinterpret_cast<StartUiViewFunction>(dlsym(library, kStartUiViewExport));
  auto stop = reinterpret_cast<StopUiViewFunction>(dlsym(library, kStopUiViewExport));
  auto lastError = reinterpret_cast<GetUiViewErrorFunction>(dlsym(library, kGetUiViewErrorExport));
  auto screenshot = reinterpret_cast<SaveUiWindowScreenshotFunction>(
      dlsym(library, kSaveUiWindowScreenshotExport));
  if (!start || !stop || !lastError || !screenshot) {
    *error = path + " is not a view plugin (its entry points are missing)";
    return false;
  }
  if (start() != 0) {
    *error = std::string("the Qt view did not start: ") + lastError();
    return false;
  }
  stop_ = stop;
  screenshot_ = screenshot;
  return true;
}
