// Tests of the port commands that open dialogs: AddPortW and ConfigurePortW.
#include "core/port_dialogs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "core/dialog_test_support.h"
#include "core/monitor.h"
#include "core/port_list.h"
#include "platform/handle.h"
#include "platform/sync.h"
#include "transport/raw_port.h"

namespace {

using Outcome = std::pair<BOOL, DWORD>;  // the result and the caller's last-error

Outcome AddPort(const char16_t* monitorName) {
  std::u16string name = monitorName ? monitorName : u"";
  SetLastError(ERROR_SUCCESS);
  BOOL result = AddPortW(nullptr, nullptr, monitorName ? name.data() : nullptr);
  return {result, GetLastError()};
}

// True when a handle to the named mutex exists in this process.
bool MutexHeld(const char16_t* name) {
  SetLastError(ERROR_SUCCESS);
  UniqueHandle probe(CreateMutexW(nullptr, FALSE, name));
  return GetLastError() == ERROR_ALREADY_EXISTS;
}

// Named mutexes live in a runtime folder of the test's own, so that tests running at the same
// time in other processes do not hold the same names.
class PortDialogs : public DialogTest {
 protected:
  void SetUp() override {
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    hadRuntime_ = old != nullptr;
    if (old) oldRuntime_ = old;
    setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
    DialogTest::SetUp();
  }
  void TearDown() override {
    DialogTest::TearDown();
    if (hadRuntime_) {
      setenv("XDG_RUNTIME_DIR", oldRuntime_.c_str(), 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
    }
  }

  bool hadRuntime_ = false;
  std::string oldRuntime_;
};

TEST_F(PortDialogs, AddPortInAnyLetterCaseOpensTheFrameThatCancelCloses) {
  for (const char16_t* name : {u"harbrane port", u"HARBRANE PORT", u"Harbrane Port"}) {
    SCOPED_TRACE(Utf8FromWide(name));
    AsyncCall<Outcome> call([name] { return AddPort(name); });
    HWND frame = robot_.WaitForDialog(IDD_ADDPORT);
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(MutexHeld(u"Add Harbrane Port"));
    ASSERT_TRUE(robot_.Click(frame, IDCANCEL));
    EXPECT_EQ(call.Get(), Outcome(FALSE, ERROR_CANCELLED));
    EXPECT_TRUE(robot_.WaitForClosed(frame));
    EXPECT_FALSE(MutexHeld(u"Add Harbrane Port"));
  }
}

TEST_F(PortDialogs, SecondAddPortWhileTheFirstIsOpenIsRefused) {
  AsyncCall<Outcome> first([] { return AddPort(u"Harbrane Port"); });
  HWND frame = robot_.WaitForDialog(IDD_ADDPORT);
  ASSERT_NE(frame, nullptr);

  AsyncCall<Outcome> second([] { return AddPort(u"harbrane port"); });
  HWND box = robot_.WaitForMessageBox(Message(u"ADD_PORT_LIMIT"));
  ASSERT_NE(box, nullptr);
  UiSnapshot snapshot;
  ASSERT_TRUE(GetUiSnapshot(box, &snapshot));
  EXPECT_EQ(snapshot.messageBoxStyle & MB_ICONMASK, MB_ICONEXCLAMATION);
  EXPECT_EQ(robot_.Caption(box), Message(u"TITLE"));
  robot_.Answer(box, IDOK);
  EXPECT_EQ(second.Get(), Outcome(FALSE, ERROR_CANCELLED));
  EXPECT_TRUE(IsWindowVisible(frame));
  EXPECT_EQ(robot_.WaitForDialog(IDD_ADDPORT), frame);  // still the only frame

  ASSERT_TRUE(robot_.Click(frame, IDCANCEL));
  EXPECT_EQ(first.Get(), Outcome(FALSE, ERROR_CANCELLED));

  // The flag is cleared with the frame: the next AddPortW opens it again.
  AsyncCall<Outcome> third([] { return AddPort(u"Harbrane Port"); });
  HWND again = robot_.WaitForDialog(IDD_ADDPORT);
  ASSERT_NE(again, nullptr);
  ASSERT_TRUE(robot_.Click(again, IDCANCEL));
  EXPECT_EQ(third.Get(), Outcome(FALSE, ERROR_CANCELLED));
}

TEST_F(PortDialogs, AddPortForAnotherMonitorIsAnInvalidParameter) {
  for (const char16_t* name : {u"Harbrane", u"Harbrane Port ", u"Local Port", u""}) {
    EXPECT_EQ(AddPort(name), Outcome(FALSE, ERROR_INVALID_PARAMETER)) << Utf8FromWide(name);
  }
  EXPECT_EQ(AddPort(nullptr), Outcome(FALSE, ERROR_INVALID_PARAMETER));
  EXPECT_EQ(ShownWindows(), 0u);
  EXPECT_FALSE(MutexHeld(u"Add Harbrane Port"));
}

TEST_F(PortDialogs, ConfigurePortOfAnUnknownPortFailsWithoutADialog) {
  char16_t unknown[] = u"NOT_THERE";
  SetLastError(4242);
  EXPECT_FALSE(ConfigurePortW(nullptr, nullptr, unknown));  // empty list
  EXPECT_EQ(GetLastError(), 4242u);

  RawPort raw{};
  CopyWide(raw.hostName, std::size(raw.hostName), u"10.0.0.7");
  raw.portNumber = 9100;
  {
    SplSemLock lock;
    ASSERT_NE(CreatePortEntry(&raw, u"RAW_P1", kProtocolRaw), nullptr);
  }
  SetLastError(4242);
  EXPECT_FALSE(ConfigurePortW(nullptr, nullptr, unknown));
  EXPECT_EQ(GetLastError(), 4242u);
  EXPECT_EQ(ShownWindows(), 0u);
  EXPECT_FALSE(MutexHeld(u"Configure Harbrane Port"));

  // A known port, in other letter case, reaches its kind's configuration dialog and succeeds
  // whatever the dialog's outcome (this port has no key: the dialog says so and ends).
  AsyncCall<BOOL> call([] {
    char16_t known[] = u"raw_p1";
    return ConfigurePortW(nullptr, nullptr, known);
  });
  HWND box = robot_.WaitForMessageBox(Message(u"CONF_PORT_GONE", u"raw_p1"));
  ASSERT_NE(box, nullptr);
  robot_.Answer(box, IDOK);
  EXPECT_TRUE(call.Get());
}

TEST_F(PortDialogs, WithNobodyAtTheScreenTheFrameIsCancelled) {
  InstallUnattendedPolicy();
  SetUnattendedPolicyEnabled(true);
  AsyncCall<Outcome> call([] { return AddPort(u"Harbrane Port"); });
  EXPECT_EQ(call.Get(), Outcome(FALSE, ERROR_CANCELLED));
}

TEST_F(PortDialogs, TheMonitorTableReachesBothCommands) {
  MONITOREX* table = InitializePrintMonitor(nullptr);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->Monitor.pfnAddPort, AddPortW);
  EXPECT_EQ(table->Monitor.pfnConfigurePort, ConfigurePortW);
}

}  // namespace
