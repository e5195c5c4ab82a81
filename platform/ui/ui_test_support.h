// Shared pieces of the windowing model's tests: the leak-checking fixture, a modal dialog on a
// thread of its own, and a dialog procedure that records what it hears.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/thread.h"
#include "platform/ui/ui.h"

namespace uitest {

constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kButton = kChild | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kEdit = kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;

// Every test ends with no window left over and the model's settings back to their defaults.
class UiTest : public ::testing::Test {
 protected:
  void TearDown() override {
    EXPECT_EQ(CountLiveWindows(), 0);
    ResetSystemMetrics();
    SetClockScale(1);
  }
};

// What a dialog procedure heard, and what it should do; shared between the dialog's thread
// and the test.
struct Recorder {
  std::mutex mutex;
  std::vector<std::pair<int, int>> commands;  // control id, notification code
  std::vector<UINT> notifications;            // WM_NOTIFY codes
  // Answers a message first; return -1 to let the recorder's default handling go on.
  std::function<INT_PTR(HWND, UINT, WPARAM, LPARAM)> handle;
  // End the dialog with the id of IDOK, IDCANCEL and the listed ids when they are clicked.
  std::vector<int> endsWith{IDOK, IDCANCEL};

  std::vector<std::pair<int, int>> Commands() {
    std::lock_guard<std::mutex> lock(mutex);
    return commands;
  }
  int CountCommand(int id, int code) {
    std::lock_guard<std::mutex> lock(mutex);
    int count = 0;
    for (auto& c : commands) count += c.first == id && c.second == code;
    return count;
  }
  int CountNotification(UINT code) {
    std::lock_guard<std::mutex> lock(mutex);
    int count = 0;
    for (UINT c : notifications) count += c == code;
    return count;
  }
};

inline INT_PTR RecordingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) SetWindowLongPtrW(dialog, DWLP_USER, lParam);
  auto* recorder = reinterpret_cast<Recorder*>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (!recorder) return FALSE;
  if (recorder->handle) {
    INT_PTR answer = recorder->handle(dialog, message, wParam, lParam);
    if (answer != -1) return answer;
  }
  switch (message) {
    case WM_INITDIALOG:
      return TRUE;
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      {
        std::lock_guard<std::mutex> lock(recorder->mutex);
        recorder->commands.push_back({id, HIWORD(wParam)});
      }
      for (int end : recorder->endsWith)
        if (id == end && HIWORD(wParam) == BN_CLICKED) EndDialog(dialog, id);
      return TRUE;
    }
    case WM_NOTIFY: {
      std::lock_guard<std::mutex> lock(recorder->mutex);
      recorder->notifications.push_back(reinterpret_cast<NMHDR*>(lParam)->code);
      return FALSE;
    }
    default:
      return FALSE;
  }
}

// A modal dialog run on a thread of its own; Result waits for it within a real time limit.
// A dialog still open at the end is ended, so that a failing test does not hang.
class ModalThread {
 public:
  ModalThread(const DialogTemplate* dialog, Recorder* recorder, HWND owner = nullptr,
              DLGPROC proc = RecordingProc)
      : future_(result_.get_future()) {
    thread_ = std::thread([this, dialog, recorder, owner, proc] {
      threadId_ = GetCurrentThreadId();
      result_.set_value(DialogBoxIndirectParamW(dialog, owner, proc, LPARAM(recorder)));
    });
  }
  ~ModalThread() {
    if (!thread_.joinable()) return;
    while (future_.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
      for (HWND window : GetUiTopLevelWindows())
        if (GetWindowThreadProcessId(window, nullptr) == threadId_) EndDialog(window, -3);
    thread_.join();
  }
  // The dialog's result, or -2 when it has not ended within the limit.
  INT_PTR Result(int realSeconds = 10) {
    if (future_.wait_for(std::chrono::seconds(realSeconds)) != std::future_status::ready) return -2;
    thread_.join();
    return future_.get();
  }
  DWORD ThreadId() const { return threadId_; }

 private:
  std::promise<INT_PTR> result_;
  std::future<INT_PTR> future_;
  std::atomic<DWORD> threadId_{0};
  std::thread thread_;
};

}  // namespace uitest
