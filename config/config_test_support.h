// Test support of the configuration dialogs: stored ports of each kind, the dialog opened
// through ConfigurePortW on a thread of its own, and the stored values read back.
#pragma once

#include <cstdlib>
#include <iterator>
#include <string>

#include "config/config_dialogs.h"
#include "core/dialog_test_support.h"
#include "core/port_dialogs.h"
#include "core/port_list.h"
#include "core/registry_store.h"
#include "platform/sync.h"
#include "platform/text.h"
#include "testing/registry_dump.h"

// Named mutexes live in a runtime folder of the test's own, so that tests running at the same
// time in other processes do not hold the same names; programs the test starts inherit it.
class ConfigDialogTest : public DialogTest {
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

  static int TemplateOf(DWORD protocol) {
    static const int kTemplates[] = {IDD_LPR_CONFIG, IDD_IPP_CONFIG, IDD_RAW_CONFIG,
                                     IDD_SMTP_CONFIG};
    return kTemplates[protocol];
  }

  // A port of the kind in the list and the registry, with settings that work on loopback.
  static void AddPort(const char16_t* name, DWORD protocol, WORD rawPort = 9100) {
    LprPort lpr{};
    CopyWide(lpr.hostName, std::size(lpr.hostName), u"127.0.0.1");
    CopyWide(lpr.queueName, std::size(lpr.queueName), u"lp");
    lpr.portNumber = 515;
    RawPort raw{};
    CopyWide(raw.hostName, std::size(raw.hostName), u"127.0.0.1");
    raw.portNumber = rawPort;
    IppPort ipp{};
    CopyWide(ipp.url, std::size(ipp.url), u"ipp://127.0.0.1:631/ipp/print");
    SmtpPort smtp{};
    CopyWide(smtp.serverName, std::size(smtp.serverName), u"127.0.0.1");
    CopyWide(smtp.senderAddr, std::size(smtp.senderAddr), u"me@example.com");
    CopyWide(smtp.destAddr, std::size(smtp.destAddr), u"printer@example.com");
    const void* settings[] = {&lpr, &ipp, &raw, &smtp};
    SplSemLock lock;
    ASSERT_NE(CreatePortEntry(settings[protocol], name, protocol), nullptr);
    ASSERT_TRUE(CreateRegPortInfo(settings[protocol], name, protocol));
  }

  // ConfigurePortW of the port on a thread of its own; the dialog is then waited for.
  static std::unique_ptr<AsyncCall<BOOL>> Configure(const char16_t* name) {
    std::u16string copy = name;
    return std::make_unique<AsyncCall<BOOL>>(
        [copy]() mutable { return ConfigurePortW(nullptr, nullptr, copy.data()); });
  }

  static bool ReadDword(const char16_t* port, const char16_t* valueName, DWORD* value) {
    RegKey key;
    DWORD type = REG_NONE;
    DWORD size = sizeof(*value);
    return OpenRegKey(HKEY_LOCAL_MACHINE, PortKeyPath(port).c_str(), KEY_READ, key.put()) ==
               ERROR_SUCCESS &&
           QueryRegValue(key.get(), valueName, &type, value, &size) == ERROR_SUCCESS &&
           type == REG_DWORD && size == sizeof(*value);
  }
  static DWORD Dword(const char16_t* port, const char16_t* valueName) {
    DWORD value = 0xDEADBEEF;
    EXPECT_TRUE(ReadDword(port, valueName, &value)) << Utf8FromWide(valueName);
    return value;
  }
  // A REG_SZ value as stored: exactly twice its characters, no terminator.
  static std::u16string Text(const char16_t* port, const char16_t* valueName) {
    RegKey key;
    DWORD type = REG_NONE;
    char16_t data[512];
    DWORD size = sizeof(data);
    if (OpenRegKey(HKEY_LOCAL_MACHINE, PortKeyPath(port).c_str(), KEY_READ, key.put()) !=
            ERROR_SUCCESS ||
        QueryRegValue(key.get(), valueName, &type, data, &size) != ERROR_SUCCESS ||
        type != REG_SZ) {
      ADD_FAILURE() << "no text " << Utf8FromWide(valueName);
      return u"";
    }
    return std::u16string(data, size / 2);
  }
  static bool KeyExists(const char16_t* port) {
    RegKey key;
    return OpenRegKey(HKEY_LOCAL_MACHINE, PortKeyPath(port).c_str(), KEY_READ, key.put()) ==
           ERROR_SUCCESS;
  }

  // Types the text over the field's, as a person does (an empty text by deleting the old).
  bool Enter(HWND dialog, int control, const std::u16string& text) {
    if (!robot_.Replace(dialog, control, text)) return false;
    return !text.empty() || robot_.PressKey(dialog, control, VK_BACK);
  }

  // Presses OK on a dialog that must refuse the field: the message shows with the title
  // "TITLE", is answered, and the dialog stays with the focus on the field.
  void ExpectRefusal(HWND dialog, const char16_t* key, int control) {
    ASSERT_TRUE(robot_.Click(dialog, IDOK));
    HWND box = robot_.WaitForMessageBox(Message(key));
    ASSERT_NE(box, nullptr) << Utf8FromWide(key);
    EXPECT_EQ(robot_.Caption(box), Message(u"TITLE"));
    robot_.Answer(box, IDOK);
    ASSERT_TRUE(robot_.WaitForClosed(box));
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_EQ(robot_.Focus(dialog), control);
  }

  bool hadRuntime_ = false;
  std::string oldRuntime_;
};
