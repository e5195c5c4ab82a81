// Tests of the LPR and RAW configuration dialogs and the About box, driven by the robot.
#include <gtest/gtest.h>

#include <fstream>

#include "config/config_cases.h"
#include "config/config_test_support.h"
#include "config/port_config_change.h"
#include "core/monitor.h"
#include "testing/run_program.h"
#include "testing/socat_sink.h"

namespace {

using LprRawConfig = ConfigDialogTest;

// Drives the LPR and RAW dialogs as a user would and compares the registry before and after. A
// test adds a port, starts its configuration with Configure, waits for the window by its template
// id and then types and clicks through the robot. The returned call is collected with Get() after
// the dialog has been answered, so a test has to close its dialog before it asks. Where nothing
// may be written, whole registry dumps are compared rather than single values. Controls are
// addressed by number: 324 is the time-out, 337 its spin control, 316 the TCP port and 242 that
// port's label.
TEST_F(LprRawConfig, OpensWithTheStoredValuesAndOkWritesExactlyTheEditedOnes) {
  AddPort(u"RAW_1", kProtocolRaw);
  {
    RegKey key;
    ASSERT_EQ(
        OpenRegKey(HKEY_LOCAL_MACHINE, PortKeyPath(u"RAW_1").c_str(), KEY_ALL_ACCESS, key.put()),
        ERROR_SUCCESS);
    // The registry holds milliseconds and the dialog shows seconds, so 900000 has to appear as
    // 900. The value is set before the dialog opens because the dialog reads it while opening.
    ASSERT_TRUE(RegSetDWORD(key.get(), u"Timeout", 900000));
  }
  auto call = Configure(u"RAW_1");
  HWND dialog = robot_.WaitForDialog(IDD_RAW_CONFIG);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(robot_.Caption(dialog), IniText(u"ZULDLG.INI", u"TITLE", u"CONFIG") + u" - RAW_1");
  EXPECT_EQ(robot_.Text(dialog, 324), u"900");
  EXPECT_EQ(robot_.UpDownPosition(dialog, 337), 900);
  EXPECT_EQ(robot_.Text(dialog, 316), u"9100");
  EXPECT_EQ(robot_.Text(dialog, 242), IniText(u"ZULDLG.INI", u"LABEL", u"STC_PORT"));
  // The spin control keeps to 60..3600 and writes its buddy.
  ASSERT_TRUE(robot_.Spin(dialog, 337, 1));
  EXPECT_EQ(robot_.Text(dialog, 324), u"901");

  // Taken with 900000 and 9100 still stored. That is why putting these two values back at the end
  // must give an identical dump.
  std::string before = DumpRegistry();
  ASSERT_TRUE(robot_.Replace(dialog, 324, u"75"));
  ASSERT_TRUE(robot_.Replace(dialog, 316, u"40000"));
  ASSERT_TRUE(robot_.Click(dialog, IDOK));
  EXPECT_TRUE(call->Get());
  EXPECT_TRUE(robot_.WaitForClosed(dialog));
  // 75 seconds typed, times 1000.
  EXPECT_EQ(Dword(u"RAW_1", u"Timeout"), 75000u);
  EXPECT_EQ(Dword(u"RAW_1", u"PortNum"), 40000u);
  // Nothing else changed: set both back and the registry is as before.
  {
    RegKey key;
    ASSERT_EQ(
        OpenRegKey(HKEY_LOCAL_MACHINE, PortKeyPath(u"RAW_1").c_str(), KEY_ALL_ACCESS, key.put()),
        ERROR_SUCCESS);
    ASSERT_TRUE(RegSetDWORD(key.get(), u"Timeout", 900000));
    ASSERT_TRUE(RegSetDWORD(key.get(), u"PortNum", 9100));
  }
  EXPECT_EQ(DumpRegistry(), before);
}

TEST_F(LprRawConfig, EveryCaseOfTheTimeOutAndPortFieldsIsTakenOrRefusedAsStated) {
  int added = 0;
  for (const FieldCase& c : kFieldCases) {
    // The table also holds cases for other kinds of port, whose fields these two dialogs don't
    // have.
    if (c.protocol != kProtocolLpr && c.protocol != kProtocolRaw) continue;
    SCOPED_TRACE(Utf8FromWide(c.text) + " in " + std::to_string(c.control));
    // A fresh port for each case, P1, P2 and so on, so that a value stored by one case can't
    // influence the next.
    std::u16string name = u"P" + WideFromUtf8(std::to_string(++added));
    AddPort(name.c_str(), c.protocol);
    std::string before = DumpRegistry();
    auto call = Configure(name.c_str());
    HWND dialog = robot_.WaitForDialog(WORD(TemplateOf(c.protocol)));
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(Enter(dialog, c.control, c.text));
    // Makes sure the field took the whole text. If a length limit had cut it, the case would be
    // testing something else.
    ASSERT_EQ(robot_.Text(dialog, c.control), c.text);
    if (c.refusal) {
      ExpectRefusal(dialog, c.refusal, c.control);
      EXPECT_EQ(DumpRegistry(), before);
      // A refusal leaves the dialog open, so it has to be cancelled before the call can return.
      // The second dump shows that cancelling wrote nothing either.
      ASSERT_TRUE(robot_.Click(dialog, IDCANCEL));
      // The call's answer is true after Cancel as well, so it doesn't tell whether something was
      // saved.
      EXPECT_TRUE(call->Get());
      EXPECT_EQ(DumpRegistry(), before);
    } else {
      ASSERT_TRUE(robot_.Click(dialog, IDOK));
      EXPECT_TRUE(call->Get());
      EXPECT_EQ(Dword(name.c_str(), c.valueName), c.stored);
    }
    EXPECT_TRUE(robot_.WaitForClosed(dialog));
  }
  // Pins the number of cases run, so that a filter or table change that drops some of them is
  // noticed.
  EXPECT_EQ(added, 14);
}

TEST_F(LprRawConfig, CancelAfterEditsWritesNothing) {
  AddPort(u"LPR_1", kProtocolLpr);
  AddPort(u"RAW_1", kProtocolRaw);
  std::string before = DumpRegistry();
  for (const char16_t* name : {u"LPR_1", u"RAW_1"}) {
    auto call = Configure(name);
    // The first letter of the name, L or R, picks the template to wait for and decides below
    // whether there is a port field to edit.
    HWND dialog = robot_.WaitForDialog(name[0] == u'L' ? IDD_LPR_CONFIG : IDD_RAW_CONFIG);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(robot_.Replace(dialog, 324, u"120"));
    if (name[0] == u'R') {
      ASSERT_TRUE(robot_.Replace(dialog, 316, u"9200"));
    }
    ASSERT_TRUE(robot_.Click(dialog, IDCANCEL));
    EXPECT_TRUE(call->Get());
  }
  EXPECT_EQ(DumpRegistry(), before);
}

TEST_F(LprRawConfig, AGoodTimeOutWithABadPortNumberWritesNeither) {
  AddPort(u"RAW_1", kProtocolRaw);
  std::string before = DumpRegistry();
  auto call = Configure(u"RAW_1");
  HWND dialog = robot_.WaitForDialog(IDD_RAW_CONFIG);
  ASSERT_NE(dialog, nullptr);
  // 60 is the lowest time-out accepted, while 70000 fits the five-character limit but lies above
  // 65535. The first field passes and the second fails, which would expose a save that writes
  // field by field.
  ASSERT_TRUE(robot_.Replace(dialog, 324, u"60"));
  ASSERT_TRUE(robot_.Replace(dialog, 316, u"70000"));
  ExpectRefusal(dialog, u"INVALID_NUMBER", 316);
  EXPECT_EQ(DumpRegistry(), before);
  // Mended, the same dialog stores both.
  ASSERT_TRUE(robot_.Replace(dialog, 316, u"9101"));
  ASSERT_TRUE(robot_.Click(dialog, IDOK));
  EXPECT_TRUE(call->Get());
  EXPECT_EQ(Dword(u"RAW_1", u"Timeout"), 60000u);
  EXPECT_EQ(Dword(u"RAW_1", u"PortNum"), 9101u);
}

TEST_F(LprRawConfig, APortDeletedWhileItsDialogIsOpenIsNotWrittenAgain) {
  AddPort(u"RAW_1", kProtocolRaw);
  auto call = Configure(u"RAW_1");
  HWND dialog = robot_.WaitForDialog(IDD_RAW_CONFIG);
  ASSERT_NE(dialog, nullptr);
  // DeletePortW takes a name it may write to, so a literal can't be passed directly.
  char16_t name[] = u"RAW_1";
  ASSERT_TRUE(DeletePortW(nullptr, nullptr, name));
  ASSERT_FALSE(KeyExists(u"RAW_1"));
  // A valid edit, so that OK gets past the checks and reaches the save, where the missing port is
  // found.
  ASSERT_TRUE(robot_.Replace(dialog, 324, u"120"));
  ASSERT_TRUE(robot_.Click(dialog, IDOK));
  HWND box = robot_.WaitForMessageBox(Message(u"CONF_PORT_GONE", u"RAW_1"));
  ASSERT_NE(box, nullptr);
  robot_.Answer(box, IDOK);
  EXPECT_TRUE(call->Get());
  // No Cancel is needed here: the save ends the dialog itself when the port is gone.
  EXPECT_TRUE(robot_.WaitForClosed(dialog));
  // Saving must not bring the key back by creating it anew.
  EXPECT_FALSE(KeyExists(u"RAW_1"));
}

TEST_F(LprRawConfig, ASecondDialogOrChangeWhileOneIsOpenIsRefused) {
  AddPort(u"LPR_1", kProtocolLpr);
  AddPort(u"RAW_1", kProtocolRaw);
  auto first = Configure(u"LPR_1");
  HWND dialog = robot_.WaitForDialog(IDD_LPR_CONFIG);
  ASSERT_NE(dialog, nullptr);

  // A different port on purpose: the limit is one configuration at a time for the monitor, not one
  // per port.
  auto second = Configure(u"RAW_1");
  HWND box = robot_.WaitForMessageBox(Message(u"CONF_PORT_LIMIT"));
  ASSERT_NE(box, nullptr);
  robot_.Answer(box, IDOK);
  EXPECT_TRUE(second->Get());

  // Another process: harbrane set finds the mutex held.
  std::string before = DumpRegistry();
  ProgramResult set = RunProgram(GetBuildBinFolder() + "/harbrane",
                                 {"--registry", registryPath_, "set", "RAW_1", "--timeout", "90"});
  EXPECT_EQ(set.status, 1);
  EXPECT_EQ(set.err, "harbrane: " + Utf8FromWide(Message(u"CONF_PORT_LIMIT")) + "\n");
  EXPECT_EQ(DumpRegistry(), before);

  ASSERT_TRUE(robot_.Click(dialog, IDCANCEL));
  // The first call has to be over before the next change, or that change would be answered as busy
  // too.
  EXPECT_TRUE(first->Get());
  PortConfigChange change{324, u"90"};
  // Null message and control pointers are allowed, as both are optional outputs.
  EXPECT_EQ(ChangePortConfig(u"RAW_1", &change, 1, nullptr, 0, nullptr), kPortConfigStored);
  EXPECT_EQ(Dword(u"RAW_1", u"Timeout"), 90000u);
}

TEST_F(LprRawConfig, TheNextJobGoesToTheChangedPortNumber) {
  ASSERT_TRUE(HaveSocat());
  SocatSink sink(dir_.file("received"));
  ASSERT_TRUE(sink.ok());
  // The stored port points at nothing until the dialog changes it.
  AddPort(u"RAW_1", kProtocolRaw, WORD(sink.port() == 9 ? 7 : 9));
  auto call = Configure(u"RAW_1");
  HWND dialog = robot_.WaitForDialog(IDD_RAW_CONFIG);
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(robot_.Replace(dialog, 316, WideFromUtf8(std::to_string(sink.port()))));
  ASSERT_TRUE(robot_.Click(dialog, IDOK));
  EXPECT_TRUE(call->Get());

  std::string document = dir_.file("doc.txt");
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // other program reads it.
  std::ofstream(document) << "configured\n";
  ProgramResult printed =
      RunProgram(GetBuildBinFolder() + "/harbrane",
                 {"--registry", registryPath_, "print", "--port", "RAW_1", document});
  EXPECT_EQ(printed.status, 0) << printed.err;
  // Waits for the sink to end before its file is read; otherwise the data might still be
  // incomplete.
  EXPECT_EQ(sink.Wait(), 0) << sink.log();
  std::ifstream received(sink.path());
  std::string data((std::istreambuf_iterator<char>(received)), std::istreambuf_iterator<char>());
  EXPECT_EQ(data, "configured\n");
}

TEST_F(LprRawConfig, TheVersionButtonOpensTheAboutBoxThatPaintsItsLines) {
  AddPort(u"LPR_1", kProtocolLpr);
  auto call = Configure(u"LPR_1");
  HWND dialog = robot_.WaitForDialog(IDD_LPR_CONFIG);
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(robot_.Click(dialog, IDC_ABOUT_BUTTON));
  HWND about = robot_.WaitForDialog(IDD_ABOUT);
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(robot_.Caption(about), IniText(u"ZULDLG.INI", u"TITLE", u"ABOUT"));
  ASSERT_TRUE(robot_.Sync(about));
  std::vector<UiDrawRecord> drawn = robot_.DisplayList(about, IDC_ABOUT_PANEL);
  // The panel paints in a fixed order: the bitmap, the product name, then one text of several
  // lines. The indexes below rely on it.
  ASSERT_EQ(drawn.size(), 3u);
  EXPECT_EQ(drawn[0].op, UiDrawOp::kBitmap);
  EXPECT_EQ(drawn[0].resourceId, 103);
  EXPECT_EQ(drawn[1].text, u"Harbrane for Linux");
  EXPECT_EQ(drawn[1].color, RGB(255, 255, 255));
  EXPECT_EQ(drawn[1].backgroundMode, TRANSPARENT);
  EXPECT_EQ(drawn[1].font.lfWeight, 700);  // ABOUT1 is bold
  const std::u16string& lines = drawn[2].text;
  EXPECT_TRUE(lines.starts_with(u"Version 5.0.4\r\nBuild ")) << Utf8FromWide(lines);
  // HARBRANE_BIN has to be set in the test's environment, because the expected folder is built
  // from it.
  std::string folder = std::string(std::getenv("HARBRANE_BIN")) + "/share/harbrane/en";
  EXPECT_TRUE(lines.ends_with(u"\r\nTexts from " + WideFromUtf8(folder))) << Utf8FromWide(lines);
  EXPECT_EQ(drawn[2].rect.left, 180);
  EXPECT_EQ(drawn[2].rect.top, 70);
  ASSERT_TRUE(robot_.Click(about, IDOK));
  EXPECT_TRUE(robot_.WaitForClosed(about));
  // Closing the About box must leave the configuration dialog open beneath it.
  EXPECT_TRUE(IsWindowVisible(dialog));
  ASSERT_TRUE(robot_.Click(dialog, IDCANCEL));
  EXPECT_TRUE(call->Get());
}

}  // namespace
