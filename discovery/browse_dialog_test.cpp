// Robot tests of the mail-address browse and its segment list: which extended replies give a
// row and with which address, the selected addresses joined by ";" within 200 characters, and
// segments stored as broadcast address and mask in the browse's search INI.
#include "discovery/browse_dialog.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/dialog_test_support.h"
#include "core/resource_dialogs.h"
#include "discovery/search_protocol.h"
#include "discovery/search_test_support.h"
#include "discovery/segment_dialog.h"
#include "testing/print_server_responder.h"
#include "testing/temp_dir.h"

namespace {

constexpr int kMailList = 335;
constexpr int kAddressBox = 313;
constexpr int kMaskBox = 326;
constexpr int kAdd = 282;
constexpr int kDelete = 283;
constexpr int kSegmentList = 236;

class MailBrowse : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    if (IsSkipped()) return;
    std::string from = std::string(std::getenv("HARBRANE_BIN")) + "/share/harbrane/en/";
    for (const char* file : {"ZULDLG.INI", "ZULMSG.INI"}) {
      std::filesystem::copy_file(from + file, folder_.file(file));
    }
    SetMonitorValue(u"InstallPath", WideFromUtf8(folder_.path()));
    TovSrchAppIniFilename(WideFromUtf8(folder_.file("ZULSEG.INI")).c_str());
  }
  void TearDown() override {
    if (sender_ >= 0) close(sender_);
    DialogTest::TearDown();
  }
  // The browse on a thread in a network namespace of its own, with a peer there that its
  // broadcast list reaches (see the search dialog's tests).
  HWND OpenBrowse() {
    std::ofstream(folder_.file("ZULSEG.INI")) << searchtest::kLoopbackBroadcastList;
    call_ = std::make_unique<AsyncCall<INT_PTR>>([this] {
      if (!searchtest::EnterThreadNetwork()) return INT_PTR(-5);
      sender_ = searchtest::LoopbackSearchPeer();
      if (sender_ < 0) return INT_PTR(-6);
      return RunMailAddressBrowse(nullptr, result_);
    });
    HWND dialog = robot_.WaitForDialog(228);
    EXPECT_TRUE(robot_.WaitUntil([this] { return sender_ >= 0; }));
    EXPECT_TRUE(searchtest::WaitForSearchRequest(sender_, &dialogAddress_, 10000));
    return dialog;
  }
  HWND OpenSegments() {
    call_ = std::make_unique<AsyncCall<INT_PTR>>(
        [] { return DialogBoxParamW(hInst, 229, nullptr, SegmentProc, 0); });
    return robot_.WaitForDialog(229);
  }
  // A reply to the dialog's socket: the address that its last request came from.
  void Reply(const std::vector<BYTE>& datagram) {
    const sockaddr_in& to = dialogAddress_;
    sendto(sender_, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to),
           sizeof(to));
  }
  static ResponderIdentity Device(BYTE mac, const char* address, bool printsMail,
                                  std::initializer_list<int> valid,
                                  std::initializer_list<std::string> mail) {
    ResponderIdentity identity;
    identity.mac[5] = mac;
    inet_pton(AF_INET, address, identity.address);
    identity.mailPrinting = printsMail;
    for (int i : valid) identity.mailValid[i] = true;
    int i = 0;
    for (const std::string& m : mail) identity.mail[i++] = m;
    return identity;
  }
  std::string Ini() {
    std::ifstream file(folder_.file("ZULSEG.INI"));
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }
  static DWORD MonitorDword(const char16_t* name) {
    DWORD value = 0xFFFFFFFF, size = sizeof(value), type = 0;
    ReadRegistry(HKEY_LOCAL_MACHINE, gszMonitorKey, name, &value, &size, &type);
    return value;
  }

  TempDir folder_;
  std::atomic<int> sender_{-1};
  sockaddr_in dialogAddress_{};
  char16_t result_[kBrowseResultLength + 1] = u"unchanged";
  std::unique_ptr<AsyncCall<INT_PTR>> call_;
};

TEST_F(MailBrowse, DevicesThatPrintMailAreListedAndTheSelectionIsJoined) {
  HWND dialog = OpenBrowse();
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(robot_.IsEnabled(dialog, IDOK));
  std::string long100(100, 'l'), long95(95, 'm');
  // Address 2 is the first valid one; no mail printing; no address flagged; no IP address;
  // a device already listed; a standard reply; then two long addresses.
  Reply(ExtendedReplyOf(Device(1, "10.0.0.9", true, {1, 2}, {"one@a.test", "two@a.test", "x"})));
  Reply(ExtendedReplyOf(Device(2, "10.0.0.8", false, {0}, {"no@a.test"})));
  Reply(ExtendedReplyOf(Device(3, "10.0.0.7", true, {}, {"none@a.test"})));
  Reply(ExtendedReplyOf(Device(4, "0.0.0.0", true, {0}, {"zero@a.test"})));
  Reply(ExtendedReplyOf(Device(1, "10.0.0.9", true, {0}, {"again@a.test"})));
  Reply(StandardReplyOf(Device(5, "10.0.0.5", true, {0}, {"std@a.test"})));
  Reply(ExtendedReplyOf(Device(6, "10.0.0.10", true, {0}, {long100 + "@b.test"})));
  Reply(ExtendedReplyOf(Device(7, "10.0.0.2", true, {2}, {"", "", long95 + "@c.test"})));
  ASSERT_TRUE(robot_.WaitUntil([&] { return robot_.Items(dialog, kMailList).size() == 3; }));
  ASSERT_TRUE(robot_.Sync(dialog));  // the last row sorted in
  EXPECT_EQ(robot_.Items(dialog, kMailList),
            (std::vector<std::u16string>{WideFromUtf8(long100 + "@b.test"),
                                         WideFromUtf8(long95 + "@c.test"), u"two@a.test"}));
  // Column 1 compares the IP addresses by their octets.
  ASSERT_TRUE(robot_.ClickColumn(dialog, kMailList, 1));
  EXPECT_EQ(robot_.Row(dialog, kMailList, 0)[1], u"10.0.0.2");
  EXPECT_EQ(robot_.Row(dialog, kMailList, 2)[1], u"10.0.0.10");

  // Rows 1 and 2 fit into 200 characters; row 0 (102 more) would not, and ends the walk.
  ASSERT_TRUE(robot_.Select(dialog, kMailList, 1));
  EXPECT_TRUE(robot_.IsEnabled(dialog, IDOK));
  ASSERT_TRUE(robot_.Select(dialog, kMailList, 2, MK_CONTROL));
  ASSERT_TRUE(robot_.Click(dialog, IDOK));
  EXPECT_EQ(call_->Get(), 1);
  EXPECT_EQ(std::u16string(result_), u"two@a.test;" + WideFromUtf8(long100 + "@b.test"));
  EXPECT_EQ(MonitorDword(u"ADDR00"), 198u);
  EXPECT_EQ(MonitorDword(u"ADDR01"), 161u);
}

TEST_F(MailBrowse, OverlongSelectionKeepsWhatFitsAndCancelLeavesTheResult) {
  HWND dialog = OpenBrowse();
  ASSERT_NE(dialog, nullptr);
  std::string long100(100, 'l'), long95(95, 'm');
  Reply(ExtendedReplyOf(Device(6, "10.0.0.10", true, {0}, {long100 + "@b.test"})));
  Reply(ExtendedReplyOf(Device(7, "10.0.0.2", true, {0}, {long95 + "@c.test"})));
  ASSERT_TRUE(robot_.WaitUntil([&] { return robot_.Items(dialog, kMailList).size() == 2; }));
  ASSERT_TRUE(robot_.Sync(dialog));
  ASSERT_TRUE(robot_.Select(dialog, kMailList, 0));
  ASSERT_TRUE(robot_.Select(dialog, kMailList, 1, MK_CONTROL));
  char16_t joined[kBrowseResultLength + 1];
  GetPrinterMailAddress(dialog, joined);  // 108 + 1 + 103 would pass 200
  EXPECT_EQ(std::u16string(joined), WideFromUtf8(long100 + "@b.test"));
  ASSERT_TRUE(robot_.Click(dialog, 281));  // Search empties the list and disables OK
  EXPECT_TRUE(robot_.Items(dialog, kMailList).empty());
  EXPECT_FALSE(robot_.IsEnabled(dialog, IDOK));
  ASSERT_TRUE(robot_.Click(dialog, IDCANCEL));
  EXPECT_EQ(call_->Get(), 2);
  EXPECT_EQ(std::u16string(result_), u"unchanged");
}

TEST_F(MailBrowse, SegmentsAreStoredAsBroadcastAddressAndMask) {
  HWND dialog = OpenSegments();
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(robot_.IsEnabled(dialog, kDelete));
  auto add = [&](const char16_t* address, const char16_t* mask) {
    return robot_.Replace(dialog, kAddressBox, address) && robot_.Replace(dialog, kMaskBox, mask) &&
           robot_.Click(dialog, kAdd);
  };
  ASSERT_TRUE(add(u"192.168.5.0", u"255.255.255.0"));
  ASSERT_TRUE(add(u"10.0.0.0", u"255.0.0.0"));
  ASSERT_TRUE(add(u"10.0.0.0", u"255.255.0.0"));
  EXPECT_EQ(robot_.Items(dialog, kSegmentList).size(), 3u);
  EXPECT_TRUE(robot_.IsEnabled(dialog, kDelete));
  struct Refusal {
    const char16_t* address;
    const char16_t* mask;
    const char16_t* message;
    int focus;
  } refusals[] = {
      {u"10.0.0.0", u"255.0.0.0", u"SEGALREADYEXISTS", kAddressBox},
      {u"10.0.0.300", u"255.0.0.0", u"INVALIDIPADDRESS", kAddressBox},
      {u"10.9.0.0", u"mask", u"INVALIDSUBNETMASK", kMaskBox},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(Utf8FromWide(r.message));
    ASSERT_TRUE(add(r.address, r.mask));
    HWND box = robot_.WaitForMessageBox(Message(r.message));
    ASSERT_NE(box, nullptr);
    robot_.Answer(box, IDOK);
    robot_.WaitForClosed(box);
    EXPECT_EQ(robot_.Focus(dialog), r.focus);
  }
  // Up to 16 rows; the 17th is silently not added.
  for (int i = 1; i <= 13; ++i) {
    ASSERT_TRUE(add(WideFromUtf8("172.16." + std::to_string(i) + ".0").c_str(), u"255.255.255.0"));
  }
  EXPECT_EQ(robot_.Items(dialog, kSegmentList).size(), 16u);
  EXPECT_EQ(robot_.Text(dialog, kAddressBox), u"");  // emptied after each added row
  ASSERT_TRUE(add(u"172.17.0.0", u"255.255.0.0"));
  EXPECT_EQ(robot_.Items(dialog, kSegmentList).size(), 16u);
  EXPECT_EQ(robot_.Text(dialog, kAddressBox), u"172.17.0.0");
  // Column 0 sorts as text: 10.0.0.0 before 192.168.5.0 before 172... descending reversed.
  EXPECT_EQ(robot_.Items(dialog, kSegmentList).front(), u"10.0.0.0");
  ASSERT_TRUE(robot_.ClickColumn(dialog, kSegmentList, 0));
  EXPECT_EQ(robot_.Items(dialog, kSegmentList).front(), u"192.168.5.0");
  // Leave the three first segments and save.
  while (robot_.Items(dialog, kSegmentList).size() > 3) {
    ASSERT_TRUE(robot_.Select(dialog, kSegmentList, 1));
    ASSERT_TRUE(robot_.Click(dialog, kDelete));
  }
  ASSERT_TRUE(robot_.Click(dialog, IDOK));
  EXPECT_EQ(call_->Get(), 1);
  EXPECT_EQ(Ini(),
            "[UserDefined]\nUDPCount=3\nSNM00=ffffff00\nUDP00=c0a805ff\nSNM01=ffff0000\n"
            "UDP01=0a00ffff\nSNM02=ff000000\nUDP02=0affffff\n");

  // Reopened, each row shows its broadcast address; deleting them all moves the focus to Add.
  dialog = OpenSegments();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(robot_.Items(dialog, kSegmentList),
            (std::vector<std::u16string>{u"10.0.255.255", u"10.255.255.255", u"192.168.5.255"}));
  EXPECT_EQ(robot_.Row(dialog, kSegmentList, 2)[1], u"255.255.255.0");
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(robot_.Click(dialog, kDelete));
  EXPECT_FALSE(robot_.IsEnabled(dialog, kDelete));
  EXPECT_EQ(robot_.Focus(dialog), kAdd);
  ASSERT_TRUE(robot_.Click(dialog, IDCANCEL));
  EXPECT_EQ(call_->Get(), 2);
  EXPECT_NE(MonitorDword(u"SEG00"), 0xFFFFFFFFu);
}

}  // namespace
