// Tests of threads: exit codes, the signalled handle, stacks and priorities.
#include "platform/thread.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

#include "platform/sync.h"

namespace {

// The routines report through this block and wait on its event where the test needs it.
struct Probe {
  // Manual reset and unset at first: once set, an event stays set, so a SetEvent that comes before
  // the other side waits is not lost.
  UniqueHandle go{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  UniqueHandle done{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  DWORD tid = 0;
  // Outside the range of nice values, so a value never reported, or one that could not be read,
  // can't pass for a real one.
  int nice = -100;
  size_t stackSize = 0;
};

DWORD WaitThenReturn42(void* raw) {
  auto* probe = static_cast<Probe*>(raw);
  WaitForSingleObject(probe->go.get(), INFINITE);
  // Stored before done is set, so a test that has waited for done may read it without a lock.
  probe->tid = GetCurrentThreadId();
  SetEvent(probe->done.get());
  return 42;
}

// The thread's own nice value, read on its own id, after the test lets it go on.
DWORD ReadOwnNice(void* raw) {
  auto* probe = static_cast<Probe*>(raw);
  WaitForSingleObject(probe->go.get(), INFINITE);
  // getpriority can return -1 as a genuine nice value, so only errno tells a failure, and it must
  // be cleared first.
  errno = 0;
  int nice = getpriority(PRIO_PROCESS, id_t(GetCurrentThreadId()));
  probe->nice = errno == 0 ? nice : -100;
  return 0;
}

// Uses a good part of the stack, then reports what it was given.
DWORD UseStack(void* raw) {
  auto* probe = static_cast<Probe*>(raw);
  // Twice the 16384 bytes the test asks for, so a stack of just that size would overflow. volatile
  // keeps the writes from being optimised away, and the 512-byte step touches every page.
  volatile char buffer[32 * 1024];
  for (size_t i = 0; i < sizeof buffer; i += 512) buffer[i] = char(i);
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
    pthread_attr_getstacksize(&attributes, &probe->stackSize);
    pthread_attr_destroy(&attributes);
  }
  return buffer[512];
}

TEST(ThreadTest, HandleIsSignalledWithTheExitCodeWhenTheRoutineReturns) {
  Probe probe;
  DWORD threadId = 0;
  // The routine waits for go, which is not yet set, so the thread is sure to be still running
  // during the checks that follow.
  UniqueHandle thread(CreateThread(nullptr, 16384, WaitThenReturn42, &probe, 0, &threadId));
  ASSERT_TRUE(thread);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(thread.get(), &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(thread.get(), 0), WAIT_TIMEOUT);
  SetEvent(probe.go.get());
  EXPECT_EQ(WaitForSingleObject(thread.get(), INFINITE), WAIT_OBJECT_0);
  ASSERT_TRUE(GetExitCodeThread(thread.get(), &code));
  EXPECT_EQ(code, 42u);
  // Both ids are the kernel's: one handed out by CreateThread, the other read by the thread
  // itself.
  EXPECT_EQ(probe.tid, threadId);
  EXPECT_NE(threadId, GetCurrentThreadId());
}

TEST(ThreadTest, SmallStackRequestGetsASafeStack) {
  Probe probe;
  UniqueHandle thread(CreateThread(nullptr, 16384, UseStack, &probe, 0, nullptr));
  ASSERT_TRUE(thread);
  // The thread writes stackSize, so it is read only after the thread has ended.
  ASSERT_EQ(WaitForSingleObject(thread.get(), INFINITE), WAIT_OBJECT_0);
  EXPECT_GE(probe.stackSize, size_t(64 * 1024));
}

TEST(ThreadTest, ClosingTheHandleLetsTheThreadRunOn) {
  Probe probe;
  // A plain HANDLE, since the test closes it by hand. With it gone, the end of the thread can't be
  // waited for, and done has to show that the routine ran.
  HANDLE thread = CreateThread(nullptr, 16384, WaitThenReturn42, &probe, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  EXPECT_TRUE(CloseHandle(thread));
  SetEvent(probe.go.get());
  EXPECT_EQ(WaitForSingleObject(probe.done.get(), INFINITE), WAIT_OBJECT_0);
  EXPECT_NE(probe.tid, 0u);
}

TEST(ThreadTest, LowestPriorityIsNiceNineteenOfThatThreadOnly) {
  // The test thread's own value, compared again at the end to show that neither change reached it.
  errno = 0;
  int mine = getpriority(PRIO_PROCESS, id_t(GetCurrentThreadId()));
  ASSERT_EQ(errno, 0);
  ASSERT_NE(mine, 19) << "the test needs to run at a nice value other than 19";

  Probe created;
  UniqueHandle low(CreateLowPriorityThread(ReadOwnNice, &created));
  ASSERT_TRUE(low);
  SetEvent(created.go.get());
  ASSERT_EQ(WaitForSingleObject(low.get(), INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(created.nice, 19);

  // Here the priority is set after creation, whether or not the thread has recorded its id yet.
  // Holding back go until then makes the routine read its nice value after the change in both
  // cases.
  Probe running;
  UniqueHandle normal(CreateThread(nullptr, 16384, ReadOwnNice, &running, 0, nullptr));
  ASSERT_TRUE(normal);
  EXPECT_TRUE(SetThreadPriority(normal.get(), THREAD_PRIORITY_LOWEST));
  SetEvent(running.go.get());
  ASSERT_EQ(WaitForSingleObject(normal.get(), INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(running.nice, 19);

  EXPECT_EQ(getpriority(PRIO_PROCESS, id_t(GetCurrentThreadId())), mine);
}

// An event is a valid handle of another kind, so the cast to a thread object yields null and both
// calls report the handle as invalid.
TEST(ThreadTest, NonThreadHandlesAndBadPrioritiesAreRefused) {
  UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  DWORD code = 0;
  EXPECT_FALSE(GetExitCodeThread(event.get(), &code));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(SetThreadPriority(event.get(), THREAD_PRIORITY_LOWEST));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  Probe probe;
  UniqueHandle thread(CreateThread(nullptr, 0, WaitThenReturn42, &probe, 0, nullptr));
  // The handle is good this time, so the refusal comes from the priority: only -2 to 2 map to a
  // nice value.
  EXPECT_FALSE(SetThreadPriority(thread.get(), 7));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // The routine holds a pointer to probe, so it is let go and waited for before probe goes out of
  // scope.
  SetEvent(probe.go.get());
  EXPECT_EQ(WaitForSingleObject(thread.get(), INFINITE), WAIT_OBJECT_0);
}

}  // namespace
