// The view's GUI thread: the Qt application, the observer that carries the model's changes
// to it, and the plugin's start and stop.
#include <QApplication>
#include <QStyleFactory>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include <unistd.h>

#include "platform/ui/ui_view.h"
#include "platform/ui/ui_window.h"
#include "view/qt/qt_view.h"
#include "view/qt/view_access.h"
#include "view/qt/view_fonts.h"
#include "view/qt/view_input.h"
#include "view/qt/view_mirror.h"
#include "view/qt/view_paint.h"
#include "view/qt/view_screen.h"

namespace {

enum class ViewState { kStopped, kStarting, kRunning, kFailed, kStopping, kEnded };

std::mutex gViewLock;
std::condition_variable gViewStarted;
ViewState gViewState = ViewState::kStopped;
std::string gszViewError;
std::thread gViewThread;
QApplication* gpApplication = nullptr;
// Read by the observer on the model's threads; set before attaching, cleared after detaching.
std::atomic<ViewMirror*> gpMirror{nullptr};
// Compared without asking Qt, which would keep data of its own for every thread that asks.
std::atomic<std::thread::id> gGuiThread;

// Hands every change to the GUI thread without waiting for it.
class ViewBridge : public UiObserver {
 public:
  void OnWindowCreated(const UiWindowInfo& info) override {
    Queue([info](ViewMirror& mirror) { mirror.Created(info); });
  }
  void OnWindowChanged(HWND window, UiProperty property) override {
    Queue([window, property](ViewMirror& mirror) { mirror.Changed(window, property); });
  }
  void OnWindowDestroyed(HWND window) override {
    Queue([window](ViewMirror& mirror) { mirror.Destroyed(window); });
  }

  static void Queue(std::function<void(ViewMirror&)> work) {
    ViewMirror* mirror = gpMirror.load();
    if (!mirror) return;
    QMetaObject::invokeMethod(
        mirror, [mirror, work = std::move(work)] { work(*mirror); }, Qt::QueuedConnection);
  }
};

ViewBridge gBridge;

// Qt aborts when no platform can be opened, so the display's platform is followed by the
// offscreen one, which then counts as failure: nobody could see its windows.
std::string ChoosePlatform(bool* offscreenAllowed) {
  const char* forced = std::getenv("QT_QPA_PLATFORM");
  if (forced && *forced) {
    *offscreenAllowed = true;
    return forced;
  }
  *offscreenAllowed = false;
  std::string platforms;
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* display = std::getenv("DISPLAY");
  if (wayland && *wayland) platforms += "wayland;";
  if (display && *display) platforms += "xcb;";
  if (platforms.empty()) return {};
  return platforms + "offscreen";
}

void SetStarted(ViewState state, const std::string& error = {}) {
  std::lock_guard<std::mutex> lock(gViewLock);
  gViewState = state;
  gszViewError = error;
  gViewStarted.notify_all();
}

// Qt keeps objects made on the GUI thread (its plugins' instances) until the process exits,
// and they still refer to that thread's data; the thread therefore stays, idle, once Qt has
// run on it.
[[noreturn]] void ParkForever() {
  for (;;) pause();
}

// Qt's warnings go to standard error only when $HARBRANE_VIEW_DEBUG is set, so that harbrane
// keeps to its one line per problem; critical and fatal messages always do.
void FilterQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  static const bool verbose = [] {
    const char* debug = std::getenv("HARBRANE_VIEW_DEBUG");
    return debug && *debug;
  }();
  if (!verbose && type != QtCriticalMsg && type != QtFatalMsg) return;
  std::fprintf(stderr, "harbrane view: %s\n", message.toLocal8Bit().constData());
}

void RunGuiThread() {
  gGuiThread = std::this_thread::get_id();
  qInstallMessageHandler(FilterQtMessages);
  bool offscreenAllowed = false;
  std::string platform = ChoosePlatform(&offscreenAllowed);
  if (platform.empty()) {
    SetStarted(ViewState::kFailed, "no display: neither $DISPLAY nor $WAYLAND_DISPLAY is set");
    return;
  }
  static char programName[] = "harbrane";
  static char platformOption[] = "-platform";
  static std::string platformValue;
  platformValue = platform;
  static char* arguments[] = {programName, platformOption, platformValue.data(), nullptr};
  static int argumentCount = 3;
  auto application = std::make_unique<QApplication>(argumentCount, arguments);
  if (QGuiApplication::platformName() == QStringLiteral("offscreen") && !offscreenAllowed) {
    application.reset();
    SetStarted(ViewState::kFailed, "the display could not be opened");
    ParkForever();
  }
  QApplication::setQuitOnLastWindowClosed(false);
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
    QApplication::setStyle(fusion);
  }
  auto mirror = std::make_unique<ViewMirror>();
  auto filter = std::make_unique<ViewInputFilter>(mirror.get());
  application->installEventFilter(filter.get());
  ReportScreenToModel();
  gpApplication = application.get();
  gpMirror = mirror.get();
  SetStarted(ViewState::kRunning);

  application->exec();

  application->removeEventFilter(filter.get());
  mirror->DestroyAll();
  mirror.reset();
  filter.reset();
  ClearPixmapCache();
  gpApplication = nullptr;
  application.reset();
  SetStarted(ViewState::kEnded);
  ParkForever();
}

// The windows made before the view attached, parents before their children.
void QueueExisting(HWND window) {
  UiSnapshot snapshot;
  if (!GetUiSnapshot(window, &snapshot)) return;
  UiWindowInfo info = snapshot.info;
  ViewBridge::Queue([info](ViewMirror& mirror) {
    if (!mirror.Find(info.window)) mirror.Created(info);
  });
  for (HWND child : snapshot.children) QueueExisting(child);
}

}  // namespace

int StartUiView() {
  std::unique_lock<std::mutex> lock(gViewLock);
  if (gViewState == ViewState::kRunning) return 0;
  if (gViewState != ViewState::kStopped) {
    gszViewError = "the view has run or failed before and cannot start again in this process";
    return 1;
  }
  gViewState = ViewState::kStarting;
  gViewThread = std::thread(RunGuiThread);
  gViewStarted.wait(lock, [] { return gViewState != ViewState::kStarting; });
  gViewThread.detach();
  if (gViewState != ViewState::kRunning) return 1;
  lock.unlock();
  InitializeWindowingModel();
  InstallQtTextMetrics();
  AttachUiObserver(&gBridge, true);
  for (HWND window : GetUiTopLevelWindows()) QueueExisting(window);
  return 0;
}

void StopUiView() {
  std::unique_lock<std::mutex> lock(gViewLock);
  if (gViewState != ViewState::kRunning) return;
  gViewState = ViewState::kStopping;
  lock.unlock();
  DetachUiObserver(&gBridge);
  UninstallQtTextMetrics();
  SetUiScreenSize(0, 0);
  ViewMirror* mirror = gpMirror.exchange(nullptr);
  QMetaObject::invokeMethod(
      mirror, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
  lock.lock();
  gViewStarted.wait(lock, [] { return gViewState == ViewState::kEnded; });
}

const char* GetUiViewError() {
  std::lock_guard<std::mutex> lock(gViewLock);
  return gszViewError.c_str();
}

bool RunOnViewThread(const std::function<void()>& work) {
  ViewMirror* mirror = gpMirror.load();
  if (!mirror) return false;
  if (std::this_thread::get_id() == gGuiThread.load()) {
    work();
    return true;
  }
  return QMetaObject::invokeMethod(
      mirror, [&work] { work(); }, Qt::BlockingQueuedConnection);
}

QWidget* FindViewWidget(HWND window) {
  ViewMirror* mirror = gpMirror.load();
  return mirror ? mirror->FindWidget(window) : nullptr;
}

int CountViewWidgets() {
  ViewMirror* mirror = gpMirror.load();
  return mirror ? mirror->CountWidgets() : 0;
}

bool SyncViewWith(HWND window, DWORD realTimeoutMs) {
  bool synced = UiSyncWindowThread(window, realTimeoutMs);
  return RunOnViewThread([] {}) && synced;
}
