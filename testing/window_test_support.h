// Test support for windows of the windowing model: calls run on a thread of their own (the
// thread a modal dialog or a message box they open belongs to), and the end of a test that
// ends whatever it left shown and checks that no window is left.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>

#include "platform/clock.h"
#include "platform/ui/ui.h"

// Ends whatever is still shown, so that a failed test does not leave a modal loop waiting.
inline void EndAllDialogs() {
  for (HWND window : GetUiTopLevelWindows()) {
    if (!EndDialog(window, 0)) DestroyWindow(window);
  }
}

// The end of a test with windows: ends what is still shown, expects every window to go,
// and puts the clock's scale and the system metrics back.
inline void EndTestWindows(UiRobot& robot) {
  EndAllDialogs();
  EXPECT_TRUE(robot.WaitUntil([] { return CountLiveWindows() == 0; }, 5000))
      << CountLiveWindows() << " windows left";
  SetClockScale(1);
  ResetSystemMetrics();
}

// A call run on a thread of its own (the thread a dialog then belongs to). Waiting is bounded;
// a call that does not come back in time fails the test and has its dialogs ended.
template <typename Result>
class AsyncCall {
 public:
  explicit AsyncCall(std::function<Result()> call)
      : future_(std::async(std::launch::async, std::move(call))) {}
  ~AsyncCall() {
    while (future_.valid() && !IsDone(100)) EndAllDialogs();
  }
  AsyncCall(const AsyncCall&) = delete;
  AsyncCall& operator=(const AsyncCall&) = delete;

  bool IsDone(DWORD realMs) {
    return future_.wait_for(std::chrono::milliseconds(realMs)) == std::future_status::ready;
  }
  Result Get(DWORD realMs = 20000) {
    if (!IsDone(realMs)) {
      ADD_FAILURE() << "the call did not come back";
      return Result{};
    }
    return future_.get();
  }

 private:
  std::future<Result> future_;
};
