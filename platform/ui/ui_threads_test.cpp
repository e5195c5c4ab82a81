// Tests of the model's threads: sending across threads, posting order, what a destroyed window
// leaves queued, timers on the scaled clock, and message loops for modeless dialogs.
#include <atomic>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ui_test_support.h"

namespace {

using namespace uitest;

const ControlTemplate kPlainControls[] = {
    {IDOK, kClassButton, u"OK", kButton | BS_DEFPUSHBUTTON, 0, 10, 60, 80, 21},
    {IDCANCEL, kClassButton, u"Cancel", kButton, 0, 100, 60, 80, 21},
};
const DialogTemplate kPlainDialog{
    310, kDialogStyle, 0, u"Plain", 0, 0, 200, 120, kPlainControls, std::size(kPlainControls)};

INT_PTR Answer(HWND dialog, LRESULT result) {
  SetWindowLongPtrW(dialog, DWLP_MSGRESULT, result);
  return TRUE;
}

// A modeless dialog served by a thread of its own until Stop.
class DialogThread {
 public:
  explicit DialogThread(Recorder* recorder) {
    std::promise<HWND> made;
    auto future = made.get_future();
    thread_ = std::thread([this, recorder, &made] {
      threadId_ = GetCurrentThreadId();
      HWND dialog =
          CreateDialogIndirectParamW(&kPlainDialog, nullptr, RecordingProc, LPARAM(recorder));
      made.set_value(dialog);
      PumpMessages([this] { return stop_.load(); }, 20000);
      if (IsWindow(dialog)) DestroyWindow(dialog);
    });
    dialog_ = future.get();
  }
  ~DialogThread() { Stop(); }
  void Stop() {
    if (!thread_.joinable()) return;
    stop_ = true;
    PostThreadMessageW(threadId_, WM_NULL, 0, 0);
    thread_.join();
  }
  HWND Dialog() const { return dialog_; }
  DWORD ThreadId() const { return threadId_; }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<DWORD> threadId_{0};
  HWND dialog_ = nullptr;
  std::thread thread_;
};

class Threads : public UiTest {};

TEST_F(Threads, SendRunsOnTheOwnerThreadAndTwoWaySendsDoNotDeadlock) {
  Recorder mine;
  std::atomic<DWORD> mineServedOn{0};
  mine.handle = [&](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
    if (message != WM_APP + 2) return -1;
    mineServedOn = GetCurrentThreadId();
    return Answer(dialog, 5);
  };
  HWND here = CreateDialogIndirectParamW(&kPlainDialog, nullptr, RecordingProc, LPARAM(&mine));
  ASSERT_NE(here, nullptr);

  Recorder theirs;
  std::atomic<DWORD> servedOn{0};
  theirs.handle = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
    if (message == WM_APP) {
      servedOn = GetCurrentThreadId();
      return Answer(dialog, LRESULT(wParam) * 7);
    }
    if (message == WM_APP + 1) return Answer(dialog, SendMessageW(here, WM_APP + 2, 0, 0) + 1);
    return -1;
  };
  DialogThread other(&theirs);
  EXPECT_EQ(SendMessageW(other.Dialog(), WM_APP, 3, 0), 21);
  EXPECT_EQ(servedOn, other.ThreadId());
  // The other thread sends back while this one waits: this thread serves it meanwhile.
  EXPECT_EQ(SendMessageW(other.Dialog(), WM_APP + 1, 0, 0), 6);
  EXPECT_EQ(mineServedOn, GetCurrentThreadId());
  other.Stop();
  // A window that is gone answers nothing.
  EXPECT_FALSE(IsWindow(other.Dialog()));
  EXPECT_EQ(SendMessageW(other.Dialog(), WM_APP, 3, 0), 0);
  DestroyWindow(here);
}

TEST_F(Threads, SendToAWindowDestroyedBeforeItIsServedReturnsZero) {
  Recorder theirs;
  std::promise<void> busy, sending;
  auto sendingFuture = sending.get_future().share();
  theirs.handle = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
    if (message == WM_APP) return Answer(dialog, LRESULT(wParam));
    if (message == WM_APP + 3) {
      // Busy until the sender is about to send, then gone.
      busy.set_value();
      sendingFuture.wait_for(std::chrono::seconds(10));
      DestroyWindow(dialog);
      return TRUE;
    }
    return -1;
  };
  DialogThread other(&theirs);
  HWND target = other.Dialog();
  ASSERT_TRUE(PostMessageW(target, WM_APP + 3, 0, 0));
  ASSERT_EQ(busy.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  std::atomic<LRESULT> answer{-1};
  std::thread sender([&] {
    sending.set_value();
    answer = SendMessageW(target, WM_APP, 9, 0);
  });
  sender.join();
  EXPECT_EQ(answer, 0);
  other.Stop();
}

TEST_F(Threads, WindowsOfAThreadThatEndsAreDestroyed) {
  std::atomic<int> destroyed{0};
  Recorder recorder;
  recorder.handle = [&](HWND, UINT message, WPARAM, LPARAM) -> INT_PTR {
    if (message == WM_DESTROY) ++destroyed;
    return -1;
  };
  HWND left = nullptr;
  std::thread thread([&] {
    left = CreateDialogIndirectParamW(&kPlainDialog, nullptr, RecordingProc, LPARAM(&recorder));
  });
  thread.join();
  EXPECT_NE(left, nullptr);
  EXPECT_FALSE(IsWindow(left));
  EXPECT_EQ(destroyed, 1);
  EXPECT_FALSE(PostMessageW(left, WM_APP, 0, 0));
}

TEST_F(Threads, PostedMessagesKeepEachSendersOrder) {
  Recorder theirs;
  std::mutex mutex;
  std::vector<std::pair<int, int>> received;  // sender, sequence
  std::promise<void> done;
  theirs.handle = [&](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> INT_PTR {
    if (message == WM_APP) {
      std::lock_guard<std::mutex> lock(mutex);
      received.push_back({int(lParam), int(wParam)});
      if (received.size() == 400) done.set_value();
      return TRUE;
    }
    return -1;
  };
  DialogThread other(&theirs);
  std::thread second([&] {
    for (int i = 0; i < 200; ++i) PostMessageW(other.Dialog(), WM_APP, WPARAM(i), 2);
  });
  for (int i = 0; i < 200; ++i) PostMessageW(other.Dialog(), WM_APP, WPARAM(i), 1);
  second.join();
  ASSERT_EQ(done.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  other.Stop();
  int next[3] = {0, 0, 0};
  for (auto [sender, sequence] : received) EXPECT_EQ(sequence, next[sender]++) << sender;
  EXPECT_EQ(next[1], 200);
  EXPECT_EQ(next[2], 200);
  EXPECT_FALSE(PostMessageW(nullptr, WM_APP, 0, 0));
}

TEST_F(Threads, WhatWasQueuedForADestroyedWindowReachesNoLaterWindow) {
  // A posted message and a click on the close box wait in the queue while their dialog is
  // destroyed. Later dialogs are made (and kept, so that their memory is not given out
  // again) until the old handle comes back or the bound is reached; a handle that came back
  // belongs to a new window, which must hear nothing meant for the old one.
  Recorder first;
  HWND gone = CreateDialogIndirectParamW(&kPlainDialog, nullptr, RecordingProc, LPARAM(&first));
  ASSERT_NE(gone, nullptr);
  ShowWindow(gone, SW_SHOW);
  ASSERT_TRUE(PostMessageW(gone, WM_APP + 7, 0, 0));
  UiInput close;
  close.kind = UiInputKind::kClose;
  ASSERT_TRUE(PostUiInput(gone, close));
  ASSERT_TRUE(DestroyWindow(gone));

  struct Successor {
    Recorder recorder;
    std::atomic<int> stale{0};
    HWND dialog = nullptr;
  };
  std::vector<std::unique_ptr<Successor>> successors;
  bool handleBack = false;
  for (int i = 0; i < 64 && !handleBack; ++i) {
    auto next = std::make_unique<Successor>();
    Successor* s = next.get();
    s->recorder.endsWith.clear();
    s->recorder.handle = [s](HWND, UINT message, WPARAM, LPARAM) -> INT_PTR {
      if (message == WM_APP + 7) ++s->stale;
      return -1;
    };
    s->dialog =
        CreateDialogIndirectParamW(&kPlainDialog, nullptr, RecordingProc, LPARAM(&s->recorder));
    ASSERT_NE(s->dialog, nullptr);
    ShowWindow(s->dialog, SW_SHOW);
    handleBack = s->dialog == gone;
    successors.push_back(std::move(next));
  }
  // Serves everything queued so far on this thread.
  EXPECT_TRUE(UiSyncWindowThread(successors.back()->dialog, 10000));
  for (auto& s : successors) {
    EXPECT_EQ(s->stale, 0) << "the handle came back: " << handleBack;
    EXPECT_TRUE(s->recorder.Commands().empty()) << "the handle came back: " << handleBack;
  }
  for (auto& s : successors) DestroyWindow(s->dialog);
}

TEST_F(Threads, TimersFireOnTheOwnerThreadInClockOrder) {
  SetClockScale(100);  // the 25 s of this dialog take about 250 ms
  UiRobot robot(5000);
  Recorder recorder;
  std::mutex mutex;
  std::string fired;
  std::atomic<DWORD> timerThread{0};
  std::atomic<int> flashes{-1};
  recorder.handle = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
    if (message == WM_INITDIALOG) {
      RemoveMenu(GetSystemMenu(dialog, FALSE), SC_CLOSE, MF_BYCOMMAND);
      SetWindowPos(dialog, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
      SetForegroundWindow(dialog);
      SetTimer(dialog, 1, 10000, nullptr);
      SetTimer(dialog, 3, 25000, nullptr);
      return TRUE;
    }
    if (message != WM_TIMER) return -1;
    timerThread = GetCurrentThreadId();
    std::lock_guard<std::mutex> lock(mutex);
    fired += char('0' + wParam);
    if (wParam == 1) {
      KillTimer(dialog, 1);
      SetTimer(dialog, 2, 1000, nullptr);
    } else if (wParam == 2) {
      FlashWindow(dialog, TRUE);
    } else if (wParam == 3) {
      UiSnapshot snapshot;
      GetUiSnapshot(dialog, &snapshot);
      flashes = snapshot.flashCount;
      KillTimer(dialog, 2);
      KillTimer(dialog, 3);
      EndDialog(dialog, 7);
    }
    return TRUE;
  };
  ModalThread modal(&kPlainDialog, &recorder);
  HWND dialog = robot.WaitForDialog(310);
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(robot.IsTopmost(dialog));
  EXPECT_TRUE(robot.IsForeground(dialog));
  EXPECT_TRUE(robot.CloseWindow(dialog));  // Close was removed: nothing happens
  EXPECT_EQ(modal.Result(), 7);
  EXPECT_EQ(timerThread, modal.ThreadId());
  // Timer 1 once, then timer 2 every second until timer 3 at 25 s ends it.
  ASSERT_GE(fired.size(), 3u);
  EXPECT_EQ(fired.front(), '1');
  EXPECT_EQ(fired.back(), '3');
  std::string middle = fired.substr(1, fired.size() - 2);
  EXPECT_EQ(middle, std::string(middle.size(), '2'));
  EXPECT_EQ(flashes, int(middle.size()));
}

TEST_F(Threads, PumpMessagesServesAModelessDialogForARobotOnAnyThread) {
  Recorder recorder;
  recorder.endsWith.clear();
  HWND dialog =
      CreateDialogIndirectParamW(&kPlainDialog, nullptr, RecordingProc, LPARAM(&recorder));
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(IsWindowVisible(dialog));  // no WS_VISIBLE in the template
  ShowWindow(dialog, SW_SHOW);
  UiRobot robot(5000);
  std::atomic<bool> clicked{false};
  DWORD self = GetCurrentThreadId();
  std::thread clicker([&] {
    EXPECT_TRUE(robot.Click(dialog, IDOK));
    clicked = true;
    PostThreadMessageW(self, WM_NULL, 0, 0);  // wakes the loop to see it
  });
  EXPECT_TRUE(PumpMessages([&] { return clicked.load(); }, 10000));
  clicker.join();
  EXPECT_EQ(recorder.CountCommand(IDOK, BN_CLICKED), 1);
  // From the dialog's own thread the robot serves the queue itself.
  EXPECT_TRUE(robot.Click(dialog, IDCANCEL));
  EXPECT_EQ(recorder.CountCommand(IDCANCEL, BN_CLICKED), 1);
  EXPECT_FALSE(PumpMessages([] { return false; }, 20));  // bounded, and says it was not met
  DestroyWindow(dialog);
}

}  // namespace
