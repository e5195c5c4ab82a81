// Tests of child processes: exit codes, missing programs, killed children.
#include "platform/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "platform/thread.h"

namespace {

// Each case runs to its end before the code is read, since GetExitCodeProcess gives STILL_ACTIVE
// until then. The last shell kills itself with SIGTERM (15), which makes 128 + 15 = 143;
// /bin/false has no arguments, so StartProcess supplies the program path as argv[0].
TEST(ProcessTest, ExitCodeIsTheChildsStatus) {
  struct Case {
    std::string program;
    std::vector<std::string> arguments;
    DWORD code;
  } cases[] = {{"/bin/true", {"true"}, 0},
               {"/bin/false", {}, 1},
               {"/bin/sh", {"sh", "-c", "exit 7"}, 7},
               {"/bin/sh", {"sh", "-c", "kill -TERM $$"}, 128 + SIGTERM}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program + (c.arguments.size() > 2 ? " " + c.arguments[2] : ""));
    UniqueHandle process(StartProcess(c.program, c.arguments));
    ASSERT_TRUE(process);
    ASSERT_EQ(WaitForSingleObject(process.get(), INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(process.get(), &code));
    EXPECT_EQ(code, c.code);
  }
}

// The shell exits with 0 only when both variables are right. The value "a=b" checks that a
// variable's name ends at the first equals sign.
TEST(ProcessTest, GivenVariablesReplaceOrJoinTheEnvironment) {
  ASSERT_EQ(setenv("HARBRANE_PROCESS_TEST", "old", 1), 0);
  UniqueHandle process(StartProcess(
      "/bin/sh",
      {"sh", "-c", "test \"$HARBRANE_PROCESS_TEST\" = new && test \"$HARBRANE_ADDED\" = a=b"},
      {"HARBRANE_PROCESS_TEST=new", "HARBRANE_ADDED=a=b"}));
  // The child received its environment when it was spawned, so the variable can go before the
  // child has ended.
  unsetenv("HARBRANE_PROCESS_TEST");
  ASSERT_TRUE(process);
  ASSERT_EQ(WaitForSingleObject(process.get(), INFINITE), WAIT_OBJECT_0);
  DWORD code = 1;
  ASSERT_TRUE(GetExitCodeProcess(process.get(), &code));
  EXPECT_EQ(code, 0u);
}

TEST(ProcessTest, TerminateEndsARunningProcessAndLeavesAnEndedOneAlone) {
  // With exec, sleep takes the place of the shell under the same process id, so the signal ends
  // the process that the handle stands for.
  UniqueHandle process(StartProcess("/bin/sh", {"sh", "-c", "exec sleep 30"}));
  ASSERT_TRUE(process);
  ASSERT_TRUE(TerminateProcess(process.get()));
  ASSERT_EQ(WaitForSingleObject(process.get(), INFINITE), WAIT_OBJECT_0);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(process.get(), &code));
  EXPECT_EQ(code, 128u + SIGTERM);
  // The exit code is known by now, so this call succeeds without sending a signal, and the code
  // stays 143.
  EXPECT_TRUE(TerminateProcess(process.get()));
  ASSERT_TRUE(GetExitCodeProcess(process.get(), &code));
  EXPECT_EQ(code, 128u + SIGTERM);
  EXPECT_FALSE(TerminateProcess(nullptr));
}

TEST(ProcessTest, MissingProgramIsFileNotFound) {
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(StartProcess("/nonexistent/harbrane-helper", {"harbrane-helper"}), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(ProcessTest, KilledChildEndsWith128PlusSignalForEveryWaiter) {
  UniqueHandle process(StartProcess("/bin/sh", {"sh", "-c", "exec sleep 30"}));
  ASSERT_TRUE(process);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(process.get(), &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(process.get(), 0), WAIT_TIMEOUT);

  // Starts as a value that a successful wait does not give; it is read only after the join, when
  // the other thread has finished writing it.
  DWORD otherWait = WAIT_FAILED;
  std::thread waiter([&] { otherWait = WaitForSingleObject(process.get(), INFINITE); });
  ASSERT_EQ(kill(pid_t(GetProcessId(process.get())), SIGKILL), 0);
  EXPECT_EQ(WaitForSingleObject(process.get(), INFINITE), WAIT_OBJECT_0);
  waiter.join();
  EXPECT_EQ(otherWait, WAIT_OBJECT_0);
  ASSERT_TRUE(GetExitCodeProcess(process.get(), &code));
  EXPECT_EQ(code, 137u);
}

// The test's own child ends at once but must stay unreaped while StartProcess's child is
// collected; a reaper waiting for any child could take its status, and the waitpid below would
// fail.
TEST(ProcessTest, OtherChildrenAreLeftToTheirOwners) {
  pid_t own = fork();
  // Leaves the forked copy without running exit handlers or flushing the output buffers it shares
  // in content with the test.
  if (own == 0) _exit(3);
  ASSERT_GT(own, 0);
  UniqueHandle process(StartProcess("/bin/true", {"true"}));
  ASSERT_TRUE(process);
  ASSERT_EQ(WaitForSingleObject(process.get(), INFINITE), WAIT_OBJECT_0);
  int status = 0;
  ASSERT_EQ(waitpid(own, &status, 0), own);
  EXPECT_EQ(WEXITSTATUS(status), 3);
}

TEST(ProcessTest, NonProcessHandlesAreRefused) {
  DWORD code = 0;
  EXPECT_FALSE(GetExitCodeProcess(nullptr, &code));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(GetProcessId(nullptr), 0u);
}

}  // namespace
