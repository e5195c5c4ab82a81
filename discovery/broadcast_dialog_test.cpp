// Robot tests of the broadcast-address settings: the stored list, the four octet boxes that
// act as one field, the refusals with their messages, and the INI written on OK only.
#include "discovery/broadcast_dialog.h"

#include <fstream>
#include <sstream>

#include "core/dialog_test_support.h"
#include "core/resource_dialogs.h"
#include "discovery/search_protocol.h"
#include "testing/temp_dir.h"

namespace {

constexpr int kOctet[4] = {307, 308, 309, 310};
constexpr int kAdd = 282;
constexpr int kDelete = 283;
constexpr int kList = 334;

class BroadcastDialog : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    if (IsSkipped()) return;
    ini_ = folder_.file("ZULMON.INI");
    TovSrchAppIniFilename(WideFromUtf8(ini_).c_str());
  }
  HWND Open() {
    call_ = std::make_unique<AsyncCall<INT_PTR>>(
        [] { return DialogBoxParamW(hInst, 202, nullptr, BroadcastProc, 0); });
    return robot_.WaitForDialog(202);
  }
  void Write(const std::string& text) { std::ofstream(ini_) << text; }
  std::string Read() {
    std::ifstream file(ini_);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }
  // Types the four octets, box by box as the user would, then presses Add.
  bool Add(HWND dialog, const std::u16string (&octets)[4]) {
    for (int i = 0; i < 4; ++i) {
      if (!robot_.Replace(dialog, kOctet[i], octets[i])) return false;
    }
    return robot_.Click(dialog, kAdd);
  }
  // Answers the message box of the key's text and tells which box then has the focus.
  int Refused(HWND dialog, const char16_t* key) {
    HWND box = robot_.WaitForMessageBox(Message(key));
    if (!box) return -2;
    robot_.Answer(box, IDOK);
    robot_.WaitForClosed(box);
    return robot_.Focus(dialog);
  }

  TempDir folder_;
  std::string ini_;
  std::unique_ptr<AsyncCall<INT_PTR>> call_;
};

TEST_F(BroadcastDialog, StoredListIsShownEditedAndSavedOverALongerOne) {
  Write(
      "[UserDefined]\nUDPCount=5\nUDP00=c0a801ff\nUDP01=0a01ffff\nUDP02=0a3e00ff\n"
      "UDP03=ac1000ff\nUDP04=c0a802ff\n");
  HWND dialog = Open();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(robot_.Items(dialog, kList),
            (std::vector<std::u16string>{u"10.1.255.255", u"10.62.0.255", u"172.16.0.255",
                                         u"192.168.1.255", u"192.168.2.255"}));
  EXPECT_EQ(robot_.SelectedIndex(dialog, kList), 0);

  // Typing 1, 9, 2 moves on to the second box; "." moves on after a shorter octet.
  ASSERT_TRUE(robot_.Type(dialog, kOctet[0], u"192"));
  EXPECT_EQ(robot_.Focus(dialog), kOctet[1]);
  ASSERT_TRUE(robot_.Type(dialog, kOctet[1], u"168"));
  ASSERT_TRUE(robot_.Type(dialog, kOctet[2], u"10"));
  ASSERT_TRUE(robot_.PressKey(dialog, 0, VK_OEM_PERIOD));
  EXPECT_EQ(robot_.Focus(dialog), kOctet[3]);
  ASSERT_TRUE(robot_.Type(dialog, kOctet[3], u"255"));
  EXPECT_EQ(robot_.Text(dialog, kOctet[2]), u"10");
  ASSERT_TRUE(robot_.Click(dialog, kAdd));
  EXPECT_EQ(robot_.Text(dialog, kOctet[0]), u"");

  // Four of the six deleted: two remain.
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(robot_.Select(dialog, kList, 0));
    ASSERT_TRUE(robot_.Click(dialog, kDelete));
  }
  EXPECT_EQ(robot_.Items(dialog, kList),
            (std::vector<std::u16string>{u"192.168.10.255", u"192.168.2.255"}));
  ASSERT_TRUE(robot_.Click(dialog, IDOK));
  EXPECT_EQ(call_->Get(), 1);
  EXPECT_EQ(Read(), "[UserDefined]\nUDPCount=2\nUDP00=c0a80aff\nUDP01=c0a802ff\n");
}

TEST_F(BroadcastDialog, RefusedAddressesPointAtTheirBoxAndCancelWritesNothing) {
  HWND dialog = Open();
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(robot_.IsEnabled(dialog, kDelete));
  struct Case {
    std::u16string octets[4];
    const char16_t* message;
    int focus;
  } cases[] = {
      {{u"10", u"", u"1", u"255"}, u"INVALIDIPADDRESS", kOctet[1]},  // boxes start empty
      {{u"255", u"255", u"255", u"255"}, u"ADD_BROADCASE_ERROR", kOctet[0]},
      {{u"10", u"1", u"256", u"255"}, u"INVALIDIPADDRESS", kOctet[2]},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8FromWide(c.message));
    ASSERT_TRUE(Add(dialog, c.octets));
    EXPECT_EQ(Refused(dialog, c.message), c.focus);
    EXPECT_TRUE(robot_.Items(dialog, kList).empty());
  }

  // Sixteen addresses, then the same one again and a seventeenth.
  for (int i = 0; i < 16; ++i) {
    const std::u16string octets[4] = {u"10", WideFromUtf8(std::to_string(i)), u"0", u"255"};
    ASSERT_TRUE(Add(dialog, octets));
  }
  EXPECT_TRUE(robot_.IsEnabled(dialog, kDelete));
  EXPECT_EQ(robot_.Items(dialog, kList).size(), 16u);
  const std::u16string again[4] = {u"10", u"3", u"0", u"255"};
  ASSERT_TRUE(Add(dialog, again));
  EXPECT_NE(Refused(dialog, u"BROADCAST_ERROR"), -2);
  ASSERT_TRUE(robot_.Select(dialog, kList, 0));
  ASSERT_TRUE(robot_.Click(dialog, kDelete));
  ASSERT_TRUE(Add(dialog, again));
  EXPECT_NE(Refused(dialog, u"IPALREADYEXISTS"), -2);
  EXPECT_EQ(robot_.Items(dialog, kList).size(), 15u);

  ASSERT_TRUE(robot_.Click(dialog, IDCANCEL));
  EXPECT_EQ(call_->Get(), 0);
  EXPECT_EQ(Read(), "");
}

TEST_F(BroadcastDialog, KeysMoveBetweenTheOctetBoxes) {
  Write("[UserDefined]\nUDPCount=1\nUDP00=0a0000ff\n");
  HWND dialog = Open();
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(robot_.Replace(dialog, kOctet[0], u"10"));
  ASSERT_TRUE(robot_.PressKey(dialog, 0, VK_RIGHT));  // caret at the end: next box
  EXPECT_EQ(robot_.Focus(dialog), kOctet[1]);
  ASSERT_TRUE(robot_.PressKey(dialog, 0, VK_BACK));  // caret at 0: back, all selected
  EXPECT_EQ(robot_.Focus(dialog), kOctet[0]);
  ASSERT_TRUE(robot_.PressKey(dialog, 0, VK_END));
  EXPECT_EQ(robot_.Focus(dialog), kOctet[3]);
  ASSERT_TRUE(robot_.PressKey(dialog, 0, VK_HOME));
  EXPECT_EQ(robot_.Focus(dialog), kOctet[0]);
  EXPECT_EQ(robot_.Text(dialog, kOctet[0]), u"10");

  // Deleting the only entry disables Delete and focuses the first box.
  ASSERT_TRUE(robot_.Click(dialog, kDelete));
  EXPECT_FALSE(robot_.IsEnabled(dialog, kDelete));
  EXPECT_EQ(robot_.Focus(dialog), kOctet[0]);
  ASSERT_TRUE(robot_.Click(dialog, IDOK));
  EXPECT_EQ(call_->Get(), 1);
  EXPECT_EQ(Read(), "[UserDefined]\n");
}

}  // namespace
