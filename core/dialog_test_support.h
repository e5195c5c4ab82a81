// Test support for the monitor's dialogs: the real INI files, the test robot, a spooler that
// records job commands, and calls run on a thread of their own while the robot answers.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "core/port_list.h"
#include "core/port_test_support.h"
#include "core/registry_store.h"
#include "core/unattended_policy.h"
#include "email/smtp_port.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "platform/ui/ui.h"
#include "testing/window_test_support.h"
#include "uitext/ini_text.h"

// A job command the monitor sent to the spooler.
struct RecordedSetJob {
  HANDLE printer;
  DWORD jobId;
  DWORD command;
};

// The spooler the monitor talks to in these tests: only SetJobW is answered, and recorded:
// job commands (level 0) and status texts (level 1) apart.
class RecordingSpooler {
 public:
  static std::vector<RecordedSetJob> Calls() {
    std::lock_guard<std::mutex> lock(Mutex());
    return Store();
  }
  // The status texts set, in order; an empty one cleared it.
  static std::vector<std::u16string> StatusTexts() {
    std::lock_guard<std::mutex> lock(Mutex());
    return Texts();
  }
  static void Clear() {
    std::lock_guard<std::mutex> lock(Mutex());
    Store().clear();
    Texts().clear();
  }
  static const SpoolerFunctions* Functions() {
    static const SpoolerFunctions functions = {nullptr, nullptr, nullptr, nullptr, nullptr, SetJob};
    return &functions;
  }

 private:
  static BOOL SetJob(HANDLE printer, DWORD jobId, DWORD level, BYTE* info, DWORD command) {
    std::lock_guard<std::mutex> lock(Mutex());
    if (level == 1) {
      const char16_t* text = reinterpret_cast<const JOB_INFO_1W*>(info)->pStatus;
      Texts().push_back(text ? text : u"");
      return TRUE;
    }
    Store().push_back({printer, jobId, command});
    return TRUE;
  }
  static std::vector<std::u16string>& Texts() {
    static std::vector<std::u16string> texts;
    return texts;
  }
  static std::mutex& Mutex() {
    static std::mutex mutex;
    return mutex;
  }
  static std::vector<RecordedSetJob>& Store() {
    static std::vector<RecordedSetJob> calls;
    return calls;
  }
};

// Every dialog of the test is answered by the robot: the unattended policy is off, the INI
// files are the installed English ones, and no window may be left at the end.
class DialogTest : public PortListTest {
 protected:
  void SetUp() override {
    const char* bin = std::getenv("HARBRANE_BIN");
    if (!bin || !*bin) GTEST_SKIP() << "HARBRANE_BIN is not set";
    InitializeWindowingModel();
    SetUnattendedPolicyEnabled(false);
    SetMonitorValue(u"InstallPath", WideFromUtf8(std::string(bin) + "/share/harbrane/en"));
    RecordingSpooler::Clear();
    SetSpooler(RecordingSpooler::Functions());
  }
  void TearDown() override {
    EndTestWindows(robot_);
    SetSpooler(nullptr);
    SetUnattendedPolicyEnabled(true);
  }

  static void SetMonitorValue(const char16_t* name, const std::u16string& text) {
    RegKey key;
    ASSERT_EQ(CreateRegKey(HKEY_LOCAL_MACHINE, gszMonitorKey, KEY_ALL_ACCESS, key.put(), nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(SetRegValue(key.get(), name, REG_SZ, text.data(), DWORD(text.size() * 2)),
              ERROR_SUCCESS);
  }
  static void SetMonitorDword(const char16_t* name, DWORD value) {
    RegKey key;
    ASSERT_EQ(CreateRegKey(HKEY_LOCAL_MACHINE, gszMonitorKey, KEY_ALL_ACCESS, key.put(), nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(SetRegValue(key.get(), name, REG_DWORD, &value, sizeof(value)), ERROR_SUCCESS);
  }

  // The mail port MAIL_P1 that the prompts work on, stored and listed: server mail.test,
  // from office@example.test to printer@example.test, subject "Weekly report". Null, with
  // the test failed, when it could not be made.
  static IniPort* AddMailPort() {
    SmtpPort smtp{};
    CopyWide(smtp.serverName, std::size(smtp.serverName), u"mail.test");
    CopyWide(smtp.senderAddr, std::size(smtp.senderAddr), u"office@example.test");
    CopyWide(smtp.destAddr, std::size(smtp.destAddr), u"printer@example.test");
    if (!CreateRegPortInfo(&smtp, u"MAIL_P1", kProtocolSmtp)) {
      ADD_FAILURE() << "MAIL_P1 was not stored";
      return nullptr;
    }
    SplSemLock lock;
    IniPort* port = CreatePortEntry(&smtp, u"MAIL_P1", kProtocolSmtp);
    if (!port) return nullptr;
    auto* settings = static_cast<SmtpPort*>(port->settings);
    CopyWide(settings->subject, std::size(settings->subject), u"Weekly report");
    return port;
  }

  // A text of the message file or the dialog file, as the monitor shows it.
  static std::u16string IniText(const char16_t* file, const char16_t* section, const char16_t* key,
                                const char16_t* argument = nullptr) {
    char16_t text[kIniTextLength];
    LoadStringIni(file, section, key, argument, text);
    return text;
  }
  static std::u16string Message(const char16_t* key, const char16_t* argument = nullptr) {
    return IniText(u"ZULMSG.INI", u"MESSAGE", key, argument);
  }

  // The top-level windows shown now.
  static size_t ShownWindows() {
    size_t shown = 0;
    for (HWND window : GetUiTopLevelWindows()) shown += IsWindowVisible(window) ? 1 : 0;
    return shown;
  }

  UiRobot robot_;
};
