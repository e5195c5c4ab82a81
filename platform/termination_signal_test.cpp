// Tests of the wait for termination signals: the signals it takes and the wake that ends it.
#include "platform/termination_signal.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <thread>

namespace {

// Far longer than the test ever waits: a wait that reaches it reports the time, not the wake.
constexpr DWORD kGenerousWait = 120000;  // ms

// Blocks the three signals in the test's thread for the test's duration; signals sent to the
// thread itself stay pending for it alone, whatever other threads the process has.
class TerminationSignalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sigset_t set;
    sigemptyset(&set);
    for (int signalNumber : {SIGTERM, SIGHUP, SIGINT}) sigaddset(&set, signalNumber);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &set, &saved_), 0);
  }
  void TearDown() override { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

  sigset_t saved_;
};

TEST_F(TerminationSignalTest, EachSignalIsTakenOnceAndNothingElseEndsTheWaitEarly) {
  TerminationSignalWait wait;
  ASSERT_TRUE(wait.valid());
  EXPECT_EQ(wait.Wait(0), 0) << "nothing pending: the time passes";
  for (int signalNumber : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(signalNumber);
    ASSERT_EQ(pthread_kill(pthread_self(), signalNumber), 0);
    EXPECT_EQ(wait.Wait(kGenerousWait), signalNumber);
    EXPECT_EQ(wait.Wait(0), 0) << "taken once";
  }
  // A signal outside the three is not taken.
  sigset_t usr1;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  sigset_t saved;
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &usr1, &saved), 0);
  ASSERT_EQ(pthread_kill(pthread_self(), SIGUSR1), 0);
  EXPECT_EQ(wait.Wait(0), 0);
  int taken = 0;
  EXPECT_EQ(sigwait(&usr1, &taken), 0);
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

TEST_F(TerminationSignalTest, AWakeFromAnotherThreadEndsAWaitAtOnce) {
  TerminationSignalWait wait;
  ASSERT_TRUE(wait.valid());
  int result = 0;
  // The wake may come before the wait begins or during it; both end it.
  std::thread waiter([&] { result = wait.Wait(kGenerousWait); });
  wait.Wake();
  waiter.join();
  EXPECT_EQ(result, kTerminationWaitWoken) << "ended by the wake, not by the time";
  EXPECT_EQ(wait.Wait(kGenerousWait), kTerminationWaitWoken) << "later waits end at once";
}

TEST_F(TerminationSignalTest, APendingSignalComesBeforeTheWake) {
  TerminationSignalWait wait;
  ASSERT_TRUE(wait.valid());
  wait.Wake();
  ASSERT_EQ(pthread_kill(pthread_self(), SIGHUP), 0);
  EXPECT_EQ(wait.Wait(kGenerousWait), SIGHUP);
  EXPECT_EQ(wait.Wait(kGenerousWait), kTerminationWaitWoken);
}

}  // namespace
