// Tests of events, critical sections and named mutexes.
#include "platform/sync.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "testing/temp_dir.h"

namespace {

TEST(HandleTest, InvalidHandlesAreRefused) {
  for (HANDLE handle : {HANDLE(nullptr), INVALID_HANDLE_VALUE}) {
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(CloseHandle(handle), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(WaitForSingleObject(handle, 0), WAIT_FAILED);
    EXPECT_EQ(SetEvent(handle), FALSE);
    EXPECT_EQ(ReleaseMutex(handle), FALSE);
  }
}

TEST(HandleTest, UniqueHandleClosesOnResetAndMove) {
  UniqueHandle first(CreateEventW(nullptr, TRUE, FALSE, u"unique-handle-test"));
  UniqueHandle second(CreateEventW(nullptr, TRUE, FALSE, u"unique-handle-test"));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  second.reset();
  EXPECT_FALSE(second);
  second = std::move(first);
  EXPECT_FALSE(first);
  ASSERT_TRUE(second);
  second.reset();
  // Both handles closed: the name is free again.
  UniqueHandle third(CreateEventW(nullptr, TRUE, FALSE, u"unique-handle-test"));
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
}

class EventTest : public ::testing::Test {
 protected:
  ~EventTest() override { SetClockScale(1); }
};

TEST_F(EventTest, InitialStateAndResetMode) {
  struct Case {
    BOOL manualReset, initialState;
    DWORD firstWait, secondWait;
  } cases[] = {{FALSE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT},
               {FALSE, TRUE, WAIT_OBJECT_0, WAIT_TIMEOUT},
               {TRUE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT},
               {TRUE, TRUE, WAIT_OBJECT_0, WAIT_OBJECT_0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "manual " << c.manualReset << " initial " << c.initialState);
    UniqueHandle event(CreateEventW(nullptr, c.manualReset, c.initialState, nullptr));
    ASSERT_TRUE(event);
    EXPECT_EQ(WaitForSingleObject(event.get(), 0), c.firstWait);
    EXPECT_EQ(WaitForSingleObject(event.get(), 0), c.secondWait);
    EXPECT_TRUE(SetEvent(event.get()));
    EXPECT_EQ(WaitForSingleObject(event.get(), 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ResetEvent(event.get()));
    EXPECT_EQ(WaitForSingleObject(event.get(), 0), WAIT_TIMEOUT);
  }
}

TEST_F(EventTest, TimedWaitTimesOut) {
  SetClockScale(1000);
  UniqueHandle event(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  EXPECT_EQ(WaitForSingleObject(event.get(), 5000), WAIT_TIMEOUT);
}

// Two threads wait; each one that wakes counts itself and reports on a manual event.
TEST_F(EventTest, AutoResetReleasesOneWaiterPerSet) {
  UniqueHandle event(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  UniqueHandle woke(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  std::atomic<int> woken{0};
  auto waiter = [&] {
    if (WaitForSingleObject(event.get(), 30000) == WAIT_OBJECT_0) ++woken;
    SetEvent(woke.get());
  };
  std::thread a(waiter), b(waiter);
  SetEvent(event.get());
  ASSERT_EQ(WaitForSingleObject(woke.get(), 30000), WAIT_OBJECT_0);
  ResetEvent(woke.get());
  // The other waiter must stay asleep: give it a chance to wake wrongly.
  EXPECT_EQ(WaitForSingleObject(woke.get(), 100), WAIT_TIMEOUT);
  EXPECT_EQ(woken.load(), 1);
  SetEvent(event.get());
  a.join();
  b.join();
  EXPECT_EQ(woken.load(), 2);
  EXPECT_EQ(WaitForSingleObject(event.get(), 0), WAIT_TIMEOUT);
}

TEST_F(EventTest, ManualResetReleasesAllWaiters) {
  UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  std::atomic<int> woken{0};
  auto waiter = [&] {
    if (WaitForSingleObject(event.get(), 30000) == WAIT_OBJECT_0) ++woken;
  };
  std::thread a(waiter), b(waiter);
  SetEvent(event.get());
  a.join();
  b.join();
  EXPECT_EQ(woken.load(), 2);
}

TEST(CriticalSectionTest, IsRecursiveAndExcludesOtherThreads) {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  EnterCriticalSection(&section);
  EnterCriticalSection(&section);
  bool otherGotIn = true;
  std::thread([&] {
    otherGotIn = section.mutex.try_lock();
    if (otherGotIn) section.mutex.unlock();
  }).join();
  EXPECT_FALSE(otherGotIn);
  LeaveCriticalSection(&section);
  LeaveCriticalSection(&section);
  std::thread([&] {
    EnterCriticalSection(&section);
    LeaveCriticalSection(&section);
  }).join();
  DeleteCriticalSection(&section);
}

// Points the runtime folder at a fresh temporary folder.
class NamedMutexTest : public ::testing::Test {
 protected:
  NamedMutexTest() {
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    if (old) oldRuntime_ = old;
    hadRuntime_ = old != nullptr;
    setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
  }
  ~NamedMutexTest() override {
    if (hadRuntime_) {
      setenv("XDG_RUNTIME_DIR", oldRuntime_.c_str(), 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
    }
  }
  std::string folder() const { return dir_.file("harbrane"); }

  TempDir dir_;
  std::string oldRuntime_;
  bool hadRuntime_ = false;
};

TEST_F(NamedMutexTest, TwoHandlesOfOneNameExcludeEachOther) {
  UniqueHandle first(CreateMutexW(nullptr, TRUE, u"Add Harbrane Port"));
  ASSERT_TRUE(first);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  UniqueHandle second(CreateMutexW(nullptr, TRUE, u"Add Harbrane Port"));
  ASSERT_TRUE(second);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(WaitForSingleObject(second.get(), 0), WAIT_TIMEOUT);
  EXPECT_EQ(ReleaseMutex(second.get()), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);

  // The owner may take its handle again and releases it as often.
  EXPECT_EQ(WaitForSingleObject(first.get(), 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(first.get()));
  EXPECT_EQ(WaitForSingleObject(second.get(), 0), WAIT_TIMEOUT);
  EXPECT_TRUE(ReleaseMutex(first.get()));

  EXPECT_EQ(WaitForSingleObject(second.get(), 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(first.get(), 0), WAIT_TIMEOUT);
  // Closing the owning handle releases it.
  second.reset();
  EXPECT_EQ(WaitForSingleObject(first.get(), 0), WAIT_OBJECT_0);

  struct stat info;
  ASSERT_EQ(lstat(folder().c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(NamedMutexTest, OtherThreadOfTheProcessWaitsForTheOwner) {
  UniqueHandle mutex(CreateMutexW(nullptr, TRUE, u"shared handle"));
  ASSERT_TRUE(mutex);
  DWORD otherResult = 0;
  std::thread([&] { otherResult = WaitForSingleObject(mutex.get(), 0); }).join();
  EXPECT_EQ(otherResult, WAIT_TIMEOUT);

  // A waiter on another handle gets it once the owner lets go.
  UniqueHandle other(CreateMutexW(nullptr, FALSE, u"shared handle"));
  std::thread waiter([&] {
    otherResult = WaitForSingleObject(other.get(), 60000);
    if (otherResult == WAIT_OBJECT_0) ReleaseMutex(other.get());
  });
  EXPECT_TRUE(ReleaseMutex(mutex.get()));
  waiter.join();
  EXPECT_EQ(otherResult, WAIT_OBJECT_0);
}

// The child reports through its exit status whether it could take the mutex.
int TryInChild(const char16_t* name) {
  pid_t pid = fork();
  if (pid == 0) {
    HANDLE mutex = CreateMutexW(nullptr, FALSE, name);
    bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
    DWORD result = mutex ? WaitForSingleObject(mutex, 0) : WAIT_FAILED;
    _exit(result == WAIT_OBJECT_0 ? 10 + existed : result == WAIT_TIMEOUT ? 20 + existed : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(NamedMutexTest, HandlesExcludeEachOtherAcrossProcesses) {
  EXPECT_EQ(TryInChild(u"across"), 10);  // free and new
  UniqueHandle mutex(CreateMutexW(nullptr, TRUE, u"across"));
  ASSERT_TRUE(mutex);
  EXPECT_EQ(TryInChild(u"across"), 21);  // held, and open here
  EXPECT_TRUE(ReleaseMutex(mutex.get()));
  EXPECT_EQ(TryInChild(u"across"), 11);
}

TEST_F(NamedMutexTest, NamesStayInsideTheRuntimeFolder) {
  const char16_t* names[] = {
      u"..", u".", u"../../escape", u"a/b", u"/abs", u"\\back\\slash", u"%2F", u"Global\\x"};
  for (const char16_t* name : names) {
    UniqueHandle mutex(CreateMutexW(nullptr, TRUE, name));
    EXPECT_TRUE(mutex);
  }
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder())) {
    EXPECT_TRUE(entry.is_regular_file()) << entry.path();
    ++files;
  }
  EXPECT_EQ(files, std::size(names));  // one distinct file each
  size_t top = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir_.path())) ++top;
  EXPECT_EQ(top, 1u);  // only the runtime folder
}

TEST_F(NamedMutexTest, RuntimeFolderThatIsASymlinkIsRefused) {
  TempDir elsewhere;
  ASSERT_EQ(symlink(elsewhere.path().c_str(), folder().c_str()), 0);
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(CreateMutexW(nullptr, FALSE, u"x"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
}

TEST(UnnamedMutexTest, OwnedByOneThreadAtATime) {
  UniqueHandle mutex(CreateMutexW(nullptr, TRUE, nullptr));
  ASSERT_TRUE(mutex);
  DWORD otherResult = 0;
  std::thread([&] { otherResult = WaitForSingleObject(mutex.get(), 0); }).join();
  EXPECT_EQ(otherResult, WAIT_TIMEOUT);
  std::thread waiter([&] {
    otherResult = WaitForSingleObject(mutex.get(), 60000);
    if (otherResult == WAIT_OBJECT_0) ReleaseMutex(mutex.get());
  });
  EXPECT_TRUE(ReleaseMutex(mutex.get()));
  waiter.join();
  EXPECT_EQ(otherResult, WAIT_OBJECT_0);
}

}  // namespace
