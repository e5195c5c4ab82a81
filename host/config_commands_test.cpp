// Tests of harbrane set and harbrane configure: the dialogs' field cases through the command,
// credentials from standard input only, and no dialog where nobody can answer it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/config_cases.h"
#include "core/registry_store.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace {

// Runs the built harbrane program as a child process on the fixture's registry file and checks its
// exit status, its output and what it stored. A test adds its ports with Add, runs set or
// configure through Harbrane, and then reads the result either with show or straight from the
// registry with Value and Number. Exit status 1 stands for a refused or unknown port and 2 for a
// usage error. Comparing show before and after a refused command proves that nothing visible
// changed.
class SetCommand : public RegistryTest {
 protected:
  // The named mutexes of these runs live in the test's own folder, so that tests running at
  // the same time do not find each other's.
  ProgramResult Harbrane(std::vector<std::string> arguments, const std::string& input = "") {
    // Put in front of the command, so that each run works on the same registry file as Value and
    // Number.
    arguments.insert(arguments.begin(), {"--registry", registryPath_});
    return RunProgram(GetBuildBinFolder() + "/harbrane", arguments,
                      {"XDG_RUNTIME_DIR=" + dir_.path()}, input);
  }
  // A port of the kind, added by the program itself.
  void Add(const std::string& name, DWORD protocol) {
    // The protocol number is the index, so the rows must stay in the order lpr 0, ipp 1, raw 2,
    // email 3.
    std::vector<std::vector<std::string>> arguments = {
        {"add-port", "lpr", "--name", name, "--host", "127.0.0.1", "--queue", "lp"},
        {"add-port", "ipp", "--name", name, "--url", "ipp://127.0.0.1:631/ipp/print"},
        {"add-port", "raw", "--name", name, "--host", "127.0.0.1"},
        {"add-port", "email", "--name", name, "--server", "127.0.0.1", "--from", "me@example.com",
         "--to", "printer@example.com"}};
    ProgramResult added = Harbrane(arguments[protocol]);
    // A failed ASSERT leaves only this helper; the calling test goes on and may report further
    // failures.
    ASSERT_EQ(added.status, 0) << added.err;
  }
  // The message as the command prints it: the monitor's text with its line breaks as spaces.
  static std::string Message(const char16_t* key) {
    std::u16string file = WideFromUtf8(GetBuildBinFolder() + "/ZULMSG.INI");
    char16_t text[4096];
    GetPrivateProfileStringW(u"MESSAGE", key, u"", text, 4096, file.c_str());
    std::string line = Utf8FromWide(text);
    // The INI file spells a line break as a backslash and an n, two characters that one space
    // replaces. RunSetCommand does the same to real line breaks, so the two texts can be compared.
    for (size_t at; (at = line.find("\\n")) != std::string::npos;) line.replace(at, 2, " ");
    return line;
  }
  // Returns the raw bytes as 16-bit units, whatever the type; an empty string also stands for a
  // key or value that could not be read.
  static std::u16string Value(const std::string& port, const char16_t* name, DWORD* type) {
    RegKey key;
    char16_t data[512];
    DWORD size = sizeof(data);
    if (OpenRegKey(HKEY_LOCAL_MACHINE, PortKeyPath(WideFromUtf8(port)).c_str(), KEY_READ,
                   key.put()) != ERROR_SUCCESS ||
        QueryRegValue(key.get(), name, type, data, &size) != ERROR_SUCCESS) {
      return u"";
    }
    return std::u16string(data, size / 2);
  }
  static DWORD Number(const std::string& port, const char16_t* name) {
    DWORD type = 0;
    std::u16string data = Value(port, name, &type);
    EXPECT_EQ(type, REG_DWORD) << Utf8FromWide(name);
    // A DWORD arrives as two units, the low half first: 70000 is 4464 and 1, and 4464 + 1 * 65536
    // gives it back. Any other length yields a number meant to match no expected value.
    return data.size() == 2 ? DWORD(data[0]) | DWORD(data[1]) << 16 : 0xDEADBEEF;
  }
};

TEST_F(SetCommand, TakesAndRefusesWhatTheDialogsTakeAndRefuse) {
  int index = 0;
  for (const FieldCase& c : kFieldCases) {
    std::string text = Utf8FromWide(c.text);
    SCOPED_TRACE("--" + std::string(c.option) + " " + text);
    // A fresh port for each case (S1, S2, ...) keeps a stored value from leaking into the next
    // one.
    std::string name = "S" + std::to_string(++index);
    Add(name, c.protocol);
    std::vector<std::string> arguments = {"set", name, "--" + std::string(c.option), text};
    // Some fields count only with their box ticked; the case names the flag that does it.
    if (c.enableFlag) arguments.push_back("--" + std::string(c.enableFlag));
    ProgramResult before = Harbrane({"show", name});
    ProgramResult set = Harbrane(arguments);
    if (c.refusal) {
      EXPECT_EQ(set.status, 1);
      EXPECT_EQ(set.err, "harbrane: " + Message(c.refusal) + "\n");
      // The refusal must leave the port as it was, including the box that enableFlag asked for.
      EXPECT_EQ(Harbrane({"show", name}).out, before.out);
    } else {
      EXPECT_EQ(set.status, 0) << set.err;
      EXPECT_EQ(set.err, "");
      if (c.textValue) {
        DWORD type = 0;
        EXPECT_EQ(Value(name, c.valueName, &type), c.text);
        EXPECT_EQ(type, REG_SZ);
      } else {
        EXPECT_EQ(Number(name, c.valueName), c.stored);
      }
    }
  }
}

TEST_F(SetCommand, PasswordsComeOnlyFromStandardInputAndNeverShow) {
  Add("IPP", 1);
  Add("MAIL", 3);
  for (const char* port : {"IPP", "MAIL"}) {
    SCOPED_TRACE(port);
    ProgramResult set =
        Harbrane({"set", port, "--user", "alice", "--password-stdin"}, "Zebra-42\nignored\n");
    EXPECT_EQ(set.status, 0) << set.err;
    // Searching for a part of the password also catches output that shows it shortened.
    EXPECT_EQ(set.out.find("Zebra"), std::string::npos);
    EXPECT_EQ(set.err.find("Zebra"), std::string::npos);
    ProgramResult shown = Harbrane({"show", port});
    EXPECT_EQ(shown.out.find("Zebra"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("********"), std::string::npos) << shown.out;
  }
  // No flag asked for authentication: giving a user or password must switch it on by itself, under
  // a different value name for each kind.
  EXPECT_EQ(Number("IPP", u"Base64"), 1u);
  EXPECT_EQ(Number("MAIL", u"AuthType"), 1u);
  // There is no option that takes a password on the command line.
  ProgramResult onLine = Harbrane({"set", "IPP", "--password", "Zebra-42"});
  EXPECT_EQ(onLine.status, 2);
  // With nothing on standard input there is no password to store.
  ProgramResult empty = Harbrane({"set", "IPP", "--password-stdin"});
  // The input defaults to an empty string, so ReadPassword fails and BuildChanges stops the
  // command before the monitor is called.
  EXPECT_EQ(empty.status, 2);
}

TEST_F(SetCommand, OptionsOfAnotherKindAndUnknownPortsAreRefused) {
  Add("RAW", 2);
  ProgramResult before = Harbrane({"show", "RAW"});
  ProgramResult url = Harbrane({"set", "RAW", "--url", "ipp://h/ipp"});
  EXPECT_EQ(url.status, 2);
  EXPECT_EQ(url.err, "harbrane: --url is not a setting of raw ports\n");
  // Both flags are foreign to raw ports and also exclude each other; either reason ends in status
  // 2, so only the status is checked.
  ProgramResult both = Harbrane({"set", "RAW", "--chunked", "--no-chunked"});
  EXPECT_EQ(both.status, 2);
  // One comparison covers both refused commands above.
  EXPECT_EQ(Harbrane({"show", "RAW"}).out, before.out);
  ProgramResult unknown = Harbrane({"set", "NOPE", "--timeout", "60"});
  // An unknown port is found before the options are looked at and gives 1, not the 2 of a usage
  // error.
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.err, "harbrane: unknown port \"NOPE\"\n");
}

TEST_F(SetCommand, ConfigureWithoutAViewIsRefusedInOneLine) {
  Add("RAW", 2);
  ProgramResult before = Harbrane({"show", "RAW"});
  // Once with the default view and once with the view switched off explicitly; both must end the
  // same way.
  for (std::vector<std::string> arguments :
       {std::vector<std::string>{"configure", "RAW"},
        std::vector<std::string>{"--view", "none", "configure", "RAW"}}) {
    ProgramResult configure = Harbrane(arguments);
    EXPECT_EQ(configure.status, 1);
    EXPECT_TRUE(configure.err.starts_with("harbrane: configure opens a dialog")) << configure.err;
    // The first line break must be the last character, so the message is one line. Empty output
    // would pass here, as npos equals size() - 1 wrapped round, but the check above fails on it.
    EXPECT_EQ(configure.err.find('\n'), configure.err.size() - 1) << configure.err;
  }
  EXPECT_EQ(Harbrane({"show", "RAW"}).out, before.out);
}

}  // namespace
