// Robot tests of the print-server search dialog: rows from replies that reach the dialog's
// own socket, sorting by each column both ways, OK only once a row exists, the chosen
// server's record with its name basis as the result, and the basis and column widths kept
// in the registry. The dialog's thread runs in a network namespace of its own, so that its
// broadcasts stay there; replies come from a sender on its loopback interface.
#include "discovery/search_dialog.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/dialog_test_support.h"
#include "discovery/search_list.h"
#include "discovery/search_protocol.h"
#include "discovery/search_test_support.h"
#include "testing/print_server_responder.h"
#include "testing/temp_dir.h"

namespace {

using searchtest::EnterThreadNetwork;

constexpr int kBasisList = 330;

class SearchDialog : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    if (IsSkipped()) return;
    // The INI files in a folder of the test's own, where the dialog keeps its ZULMON.INI.
    std::string from = std::string(std::getenv("HARBRANE_BIN")) + "/share/harbrane/en/";
    for (const char* file : {"ZULDLG.INI", "ZULMSG.INI"}) {
      std::filesystem::copy_file(from + file, folder_.file(file));
    }
    SetMonitorValue(u"InstallPath", WideFromUtf8(folder_.path()));
  }
  void TearDown() override {
    if (sender_ >= 0) close(sender_);
    DialogTest::TearDown();
  }

  // Opens the dialog on a thread in a network namespace of its own, with a peer on port
  // 1063 there that the search INI's broadcast list reaches; the peer learns the dialog's
  // address from its request and replies from port 1063.
  HWND Open() {
    std::ofstream(folder_.file("ZULMON.INI")) << searchtest::kLoopbackBroadcastList;
    call_ = std::make_unique<AsyncCall<INT_PTR>>([this] {
      if (!EnterThreadNetwork()) return INT_PTR(-5);
      sender_ = searchtest::LoopbackSearchPeer();
      if (sender_ < 0) return INT_PTR(-6);
      return RunPrintServerSearch(nullptr, &result_);
    });
    HWND dialog = robot_.WaitForDialog(201);
    EXPECT_TRUE(robot_.WaitUntil([this] { return sender_ >= 0; }));
    EXPECT_TRUE(searchtest::WaitForSearchRequest(sender_, &dialogAddress_, 10000));
    return dialog;
  }
  // A reply to the dialog's socket.
  // A reply to the dialog's socket: the address that its last request came from.
  void Reply(const std::vector<BYTE>& datagram) {
    const sockaddr_in& to = dialogAddress_;
    EXPECT_EQ(sendto(sender_, datagram.data(), datagram.size(), 0,
                     reinterpret_cast<const sockaddr*>(&to), sizeof(to)),
              ssize_t(datagram.size()));
  }
  static ResponderIdentity Server(const char* name, const char* second, BYTE mac,
                                  const char* address) {
    ResponderIdentity identity;
    identity.name = name;
    identity.secondName = second;
    identity.mac[5] = mac;
    inet_pton(AF_INET, address, identity.address);
    return identity;
  }
  std::vector<std::u16string> Column(HWND dialog, int column) {
    std::vector<std::u16string> texts;
    int rows = int(robot_.Items(dialog, kServerListId).size());
    for (int row = 0; row < rows; ++row) {
      texts.push_back(robot_.Row(dialog, kServerListId, row)[size_t(column)]);
    }
    return texts;
  }
  static DWORD MonitorDword(const char16_t* name) {
    DWORD value = 0xFFFFFFFF, size = sizeof(value), type = 0;
    ReadRegistry(HKEY_LOCAL_MACHINE, gszMonitorKey, name, &value, &size, &type);
    return value;
  }

  TempDir folder_;
  std::atomic<int> sender_{-1};
  sockaddr_in dialogAddress_{};
  PrintServerInfo result_{};
  std::unique_ptr<AsyncCall<INT_PTR>> call_;
};

TEST_F(SearchDialog, RowsSortByEachColumnBothWaysAndTheChosenServerIsTheResult) {
  HWND dialog = Open();
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(robot_.IsEnabled(dialog, IDOK));
  EXPECT_EQ(robot_.Items(dialog, kBasisList),
            (std::vector<std::u16string>{u"IP Address", u"Host Name"}));

  Reply(StandardReplyOf(Server("beta", "", 1, "10.0.0.2")));
  // OK once the first row is there.
  EXPECT_TRUE(robot_.WaitUntil([&] { return robot_.IsEnabled(dialog, IDOK); }));
  EXPECT_EQ(robot_.Items(dialog, kServerListId).size(), 1u);
  Reply(StandardReplyOf(Server("Alpha", "", 2, "9.255.255.255")));
  Reply(ExtendedReplyOf(Server("R&D", "rd-host", 3, "10.0.0.10")));
  Reply(ExtendedReplyOf(Server("beta", "beta-host", 1, "10.0.0.2")));  // completes row 1
  ASSERT_TRUE(robot_.WaitUntil([&] {
    return Column(dialog, 1) == std::vector<std::u16string>{u"", u"beta-host", u"rd-host"};
  })) << Utf8FromWide(Column(dialog, 1)[0]);

  // Column 0 numerically: 10.0.0.2 after 9.255.255.255, 10.0.0.10 after 10.0.0.2.
  EXPECT_EQ(Column(dialog, 0),
            (std::vector<std::u16string>{u"9.255.255.255", u"10.0.0.2", u"10.0.0.10"}));
  EXPECT_EQ(robot_.SelectedRows(dialog, kServerListId), std::vector<int>{0});
  struct Click {
    int column;
    std::vector<std::u16string> texts;  // of that column after the click
  } clicks[] = {
      {0, {u"10.0.0.10", u"10.0.0.2", u"9.255.255.255"}},
      {3, {u"Alpha", u"R&D", u"beta"}},
      {3, {u"beta", u"R&D", u"Alpha"}},
      {1, {u"", u"beta-host", u"rd-host"}},
      {2, {u"00:80:92:00:00:01", u"00:80:92:00:00:02", u"00:80:92:00:00:03"}},
      {2, {u"00:80:92:00:00:03", u"00:80:92:00:00:02", u"00:80:92:00:00:01"}},
      {0, {u"9.255.255.255", u"10.0.0.2", u"10.0.0.10"}},
  };
  for (const Click& click : clicks) {
    SCOPED_TRACE(click.column);
    ASSERT_TRUE(robot_.ClickColumn(dialog, kServerListId, click.column));
    EXPECT_EQ(Column(dialog, click.column), click.texts);
  }
  // An ampersand is painted as it is, doubled for the painter.
  bool ampersandDrawn = false;
  for (const UiDrawRecord& record : robot_.DisplayList(dialog, kServerListId)) {
    ampersandDrawn = ampersandDrawn || record.text == u"R&&D";
  }
  EXPECT_TRUE(ampersandDrawn);

  // The extended server, by its second name.
  ASSERT_TRUE(robot_.Select(dialog, kServerListId, 1));
  ASSERT_TRUE(robot_.Select(dialog, kBasisList, 1));
  ASSERT_TRUE(robot_.Click(dialog, IDOK));
  EXPECT_EQ(call_->Get(), 1);
  EXPECT_EQ(std::u16string(result_.ip), u"10.0.0.2");
  EXPECT_EQ(std::u16string(result_.secondName), u"beta-host");
  EXPECT_EQ(std::u16string(result_.serverName), u"beta");
  EXPECT_EQ(result_.port, kSearchPort);
  EXPECT_EQ(result_.kind, kKnownFromExtended);
  EXPECT_EQ(result_.nameBasis, kBasedOnSecondName);
  EXPECT_EQ(MonitorDword(u"Based"), 1u);
  EXPECT_EQ(udp_sock, INVALID_SOCKET);  // the search closed with the dialog
}

TEST_F(SearchDialog, BasisAndColumnWidthsAreKeptAndCancelStillStoresTheBasis) {
  SetMonitorDword(u"COLUMN00", 120);
  SetMonitorDword(u"COLUMN03", 61);
  SetMonitorDword(u"Based", 1);
  HWND dialog = Open();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(robot_.SelectedIndex(dialog, kBasisList), 1);
  HWND list = robot_.Control(dialog, kServerListId);
  EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0), 120);
  EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, 1, 0), 90);
  EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, 3, 0), 61);
  SendMessageW(list, LVM_SETCOLUMNWIDTH, 2, 77);

  // A printer that the discovery library reports on a thread of its own (here the test's)
  // becomes a row of the dialog's thread, with the service's port.
  DiscoveredDevice printer{};
  std::strcpy(printer.name, "Lab printer");
  const BYTE mac[6] = {0x02, 0x00, 0x5E, 0x10, 0x20, 0x30}, address[4] = {192, 0, 2, 20};
  std::memcpy(printer.mac, mac, 6);
  std::memcpy(printer.address, address, 4);
  Recieved(kDeviceFoundEvent, 0, &printer, dialog, 0, DWORD(AF_INET) | DWORD(htons(631)) << 16);
  ASSERT_TRUE(robot_.WaitUntil([&] { return robot_.IsEnabled(dialog, IDOK); }));
  EXPECT_EQ(
      robot_.Row(dialog, kServerListId, 0),
      (std::vector<std::u16string>{u"192.0.2.20", u"Lab printer", u"02:00:5E:10:20:30", u""}));

  // Search deletes the rows; OK waits for the next one.
  Reply(StandardReplyOf(Server("one", "", 9, "192.0.2.9")));
  ASSERT_TRUE(robot_.WaitUntil([&] { return robot_.Items(dialog, kServerListId).size() == 2; }));
  ASSERT_TRUE(robot_.Click(dialog, 281));
  EXPECT_TRUE(robot_.Items(dialog, kServerListId).empty());
  EXPECT_FALSE(robot_.IsEnabled(dialog, IDOK));

  ASSERT_TRUE(robot_.Select(dialog, kBasisList, 0));
  ASSERT_TRUE(robot_.Click(dialog, IDCANCEL));
  EXPECT_EQ(call_->Get(), 2);
  EXPECT_EQ(result_.nameBasis, kBasedOnAddress);
  EXPECT_EQ(MonitorDword(u"Based"), 0u);
  EXPECT_EQ(MonitorDword(u"COLUMN00"), 120u);
  EXPECT_EQ(MonitorDword(u"COLUMN01"), 90u);
  EXPECT_EQ(MonitorDword(u"COLUMN02"), 77u);
  EXPECT_EQ(MonitorDword(u"COLUMN03"), 61u);
}

TEST(SearchListRoutines, MacTextsShortStringsAndAmpersands) {
  BYTE mac[6];
  MacStringToBin(mac, u"00:80:9A:0B:FF:1c");
  const BYTE withColons[6] = {0x00, 0x80, 0x9A, 0x0B, 0xFF, 0x10};  // lower case counts as 0
  EXPECT_EQ(std::memcmp(mac, withColons, 6), 0);
  MacStringToBin(mac, u"0080C0FFEE01");
  const BYTE plain[6] = {0x00, 0x80, 0xC0, 0xFF, 0xEE, 0x01};
  EXPECT_EQ(std::memcmp(mac, plain, 6), 0);

  char16_t doubled[32], undone[32];
  AndToAndAnd(doubled, u"R&D & Co", TRUE);
  EXPECT_EQ(std::u16string(doubled), u"R&&D && Co");
  AndToAndAnd(undone, doubled, FALSE);
  EXPECT_EQ(std::u16string(undone), u"R&D & Co");

  // The deterministic measure: 12-pixel font, 7 pixels a character.
  HDC dc = GetDC(nullptr);
  char16_t fits[32] = u"abcd", cut[32] = u"abcdefghij";
  MakeShortString(dc, fits, 28, 0);
  EXPECT_EQ(std::u16string(fits), u"abcd");
  MakeShortString(dc, cut, 50, 0);
  EXPECT_EQ(std::u16string(cut), u"abcd...");
  ReleaseDC(nullptr, dc);
}

}  // namespace
