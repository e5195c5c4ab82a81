// Tests of the INI texts: install folder, escapes, formatted texts and message boxes.
#include "uitext/ini_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "core/registry_store.h"
#include "platform/codepage.h"
#include "platform/message_box.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "testing/scoped_env.h"
#include "testing/temp_dir.h"

namespace {

// Runs the INI text functions against small message files written by the tests themselves. The
// fixture replaces the message box with RecordMessage, which keeps the last box in gShown and
// answers at once, so no test waits for a user. WriteMessages stores the temporary folder as the
// install path and puts ZULMSG.INI there, so it must come before the texts are read. The last test
// does its reading in a child process.
struct Shown {
  std::u16string text;
  std::u16string caption;
  UINT style = 0;
};
Shown gShown;

int RecordMessage(HWND, const char16_t* text, const char16_t* caption, UINT style) {
  gShown = {text, caption, style};
  // Not the plain OK answer, so the test can tell that MessageBoxFromIni passes on the button of
  // the box.
  return IDRETRY;
}

class IniText : public RegistryTest {
 protected:
  IniText() { previous_ = SetMessageBoxHandler(RecordMessage); }
  // The handler would outlive the fixture, so the former one is put back for the tests that
  // follow.
  ~IniText() override { SetMessageBoxHandler(previous_); }

  void WriteMessages(const std::string& content) {
    ASSERT_EQ(SetInstallPath(WideFromUtf8(dir_.path())), ERROR_SUCCESS);
    // The temporary stream closes at the end of the statement, so the content is in the file
    // before the next read.
    std::ofstream(dir_.file("ZULMSG.INI")) << content;
  }

  MessageBoxHandler previous_;
};

TEST(SetControlcode, Escapes) {
  struct Case {
    const char* text;
    const char* expanded;
    int lineBreaks;
  } cases[] = {
      {"one\\ntwo", "one\r\ntwo", 1}, {"a\\tb", "a\tb", 0},
      {"\\n\\n", "\r\n\r\n", 2},      {"x\\y", "x\\y", 0},
      {"end\\", "end\\", 0},          {"\\t\\t", "\t\t", 0},
      {"a\\t\\nb", "a\t\r\nb", 1},    {"", "", 0},
  };
  for (const Case& c : cases) {
    char buffer[64] = {};
    std::strcpy(buffer, c.text);
    EXPECT_EQ(SetControlcode(buffer, int(std::strlen(buffer))), c.lineBreaks) << c.text;
    EXPECT_STREQ(buffer, c.expanded) << c.text;
  }
}

TEST(FormatIniText, OnlyTheFirstStringPlaceIsFilled) {
  EXPECT_EQ(FormatIniText(u"Port %s exists", u"P1"), u"Port P1 exists");
  EXPECT_EQ(FormatIniText(u"%s and %s", u"A"), u"A and %s");
  // "%%" shrinks to one "%", while "%d" and "%n" pass through and do not use up the argument.
  EXPECT_EQ(FormatIniText(u"100%% %d %n %s", u"x"), u"100% %d %n x");
  EXPECT_EQ(FormatIniText(u"trailing %", u"x"), u"trailing %");
}

TEST_F(IniText, InstallPathAndIniFilePath) {
  char16_t path[kIniPathLength];
  ASSERT_EQ(SetInstallPath(u"/opt/harbrane"), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(GetIniFilePath(u"ZULMSG.INI", path, kIniPathLength)),
            u"/opt/harbrane\\ZULMSG.INI");
  ASSERT_EQ(SetInstallPath(u"C:\\Harbrane\\"), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(GetIniFilePath(u"ZULDLG.INI", path, kIniPathLength)),
            u"C:\\Harbrane\\ZULDLG.INI");
  char16_t folder[8];
  // Eight characters are 16 bytes, of which 14 are offered to the registry; the stored
  // "C:\Harbrane\" needs 24.
  EXPECT_EQ(GetInstallPath(folder, sizeof(folder)), LONG(ERROR_MORE_DATA));
}

TEST_F(IniText, WithoutInstallPathTheLibraryFolderIsUsed) {
  char16_t path[kIniPathLength];
  std::u16string found = GetIniFilePath(u"ZULMSG.INI", path, kIniPathLength);
  EXPECT_NE(found, u"ZULMSG.INI");
  // The folder depends on where the tests run, so only the last 11 characters are compared: the
  // separator and the ten of the file name.
  EXPECT_EQ(found.substr(found.size() - 11), u"\\ZULMSG.INI");
}

TEST_F(IniText, LoadStringIniExpandsAndFormats) {
  WriteMessages(
      "[MESSAGE]\n"
      "TWO_LINES=first\\nsecond\n"
      "TABBED=a\\tb\n"
      "EXISTS=Port %s already exists.\n");
  char16_t text[kIniTextLength];
  EXPECT_EQ(LoadStringIni(u"ZULMSG.INI", u"MESSAGE", u"TWO_LINES", nullptr, text), 1);
  EXPECT_EQ(std::u16string(text), u"first\r\nsecond");
  EXPECT_EQ(LoadStringIni(u"ZULMSG.INI", u"MESSAGE", u"TABBED", nullptr, text), 0);
  EXPECT_EQ(std::u16string(text), u"a\tb");
  LoadStringIni(u"ZULMSG.INI", u"MESSAGE", u"EXISTS", u"LPR1", text);
  EXPECT_EQ(std::u16string(text), u"Port LPR1 already exists.");
  // A missing key must clear the buffer, which still holds the text of the call before.
  LoadStringIni(u"ZULMSG.INI", u"MESSAGE", u"MISSING", nullptr, text);
  EXPECT_EQ(std::u16string(text), u"");
}

TEST_F(IniText, LongTextsAreCut) {
  WriteMessages("[MESSAGE]\nLONG=" + std::string(3000, 'w') + "\n");
  char16_t text[kIniTextLength];
  LoadStringIni(u"ZULMSG.INI", u"MESSAGE", u"LONG", nullptr, text);
  // The last of the 1024 places goes to the terminator, so 1023 of the 3000 characters are left.
  EXPECT_EQ(std::u16string(text).size(), kIniTextLength - 1);
}

TEST_F(IniText, MessageBoxFromIni) {
  WriteMessages(
      "[MESSAGE]\n"
      "TITLE=Harbrane Port\n"
      "ADD_PORT_ERROR=Could not add %s.\\nCheck the settings.\n");
  EXPECT_EQ(MessageBoxFromIni(nullptr, u"ZULMSG.INI", u"MESSAGE", u"ADD_PORT_ERROR", u"TITLE",
                              MB_ICONEXCLAMATION | MB_RETRYCANCEL, u"P1"),
            IDRETRY);
  EXPECT_EQ(gShown.text, u"Could not add P1.\r\nCheck the settings.");
  EXPECT_EQ(gShown.caption, u"Harbrane Port");
  EXPECT_EQ(gShown.style, MB_ICONEXCLAMATION | MB_RETRYCANCEL | MB_SETFOREGROUND);

  // Nothing in the file: the fixed caption and "ERROR".
  MessageBoxFromIni(nullptr, u"ZULMSG.INI", u"MESSAGE", u"NOT_THERE", u"NO_TITLE", MB_OK, nullptr);
  EXPECT_EQ(gShown.text, u"ERROR");
  EXPECT_EQ(gShown.caption, u"Harbrane エラーメッセージ");
}

TEST_F(IniText, JapaneseTextsSurviveTheCLocale) {
  // Services and scripts often run in the C locale; it is taken as UTF-8. The locale's code
  // page is read once per process, so the texts are read in a process of its own.
  WriteMessages("[MESSAGE]\nHELLO=\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\\n\xE3\x83\x86\n");
  ScopedEnv all("LC_ALL", "C");
  ScopedEnv forced("HARBRANE_CODEPAGE", nullptr);
  // In this style the child starts the test program afresh and runs up to the statement, instead
  // of going on from a fork that may have read the code page already.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child reports only through its exit code, so the text and the code page are checked
  // together and give 0 or 1. It sets its locale from the environment before the first text is
  // read, as the code page depends on it.
  EXPECT_EXIT(
      {
        std::setlocale(LC_ALL, "");
        char16_t text[kIniTextLength];
        LoadStringIni(u"ZULMSG.INI", u"MESSAGE", u"HELLO", nullptr, text);
        std::_Exit(
            std::u16string(text) == u"\u65E5\u672C\u8A9E\r\n\u30C6" && GetACP() == CP_UTF8 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
