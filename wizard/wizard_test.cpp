// Tests of the add-port wizard's frame and its LPR and RAW pages, walked by the robot through
// AddPortW: every Back and Next of the page sequence, the name checks, Cancel on every page,
// and the stored port against the one harbrane add-port stores.
#include "wizard/wizard.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/port_list.h"
#include "core/registry_store.h"
#include "discovery/search_test_support.h"
#include "testing/print_server_responder.h"
#include "testing/temp_dir.h"
#include "transport/raw_port.h"
#include "wizard/field_checks.h"
#include "wizard/wizard_state.h"
#include "wizard/wizard_test_support.h"

namespace {

// Repeated by value, because wizard_pages.cpp keeps these ids in its unnamed namespace.
constexpr int IDC_RAD_LPR = 290;
constexpr int IDC_RAD_RAW = 292;
constexpr int IDC_RAD_SMTP = 293;

using Wizard = WizardTest;

// True when a port key is stored under the monitor's key.
bool AnyStoredPort() {
  RegKey ports;
  std::u16string path = std::u16string(gszMonitorKey) + u"\\Ports";
  // A missing Ports key counts as no stored port, which is the normal state before the first port
  // is added.
  if (OpenRegKey(HKEY_LOCAL_MACHINE, path.c_str(), KEY_READ, ports.put()) != ERROR_SUCCESS) {
    return false;
  }
  char16_t name[kMaxRegKeyNameLength + 1];
  DWORD length = DWORD(std::size(name));
  // Asking for the subkey at index 0 is enough: if there is any port key, there is a first one.
  // The length passed in is the room in name, including the terminator.
  return EnumRegKey(ports.get(), 0, name, &length) == ERROR_SUCCESS;
}

// Walks the RAW way from page 0 to the summary, taking Back at each stage, and compares the stored
// port with the command's.
TEST_F(Wizard, RawPagesBackAndNextEndInThePortTheCommandStores) {
  ASSERT_TRUE(Open());
  // Page 0 first, RAW chosen, Back disabled, Next focused.
  EXPECT_EQ(Shown(), kPageProtocol);
  // RAW is the starting protocol, so this walk needs no click on a radio button.
  EXPECT_TRUE(robot_.IsChecked(frame_, IDC_RAD_RAW));
  EXPECT_FALSE(robot_.IsEnabled(frame_, IDC_WIZ_BACK));
  EXPECT_EQ(robot_.Caption(frame_), IniText(kDialogIniFile, u"TITLE", u"ADDPORT"));
  EXPECT_EQ(robot_.Text(frame_, IDC_WIZ_NEXT), Label(u"BTN_NEXT"));

  ASSERT_TRUE(Next());
  EXPECT_EQ(Shown(), kPageRawAddress);
  EXPECT_TRUE(robot_.IsEnabled(frame_, IDC_WIZ_BACK));
  EXPECT_EQ(robot_.Text(frame_, IDC_TCP_PORT), u"9100");
  // The LPR and RAW address pages share dialog template 207, so the RAW page has to hide the queue
  // box.
  EXPECT_FALSE(robot_.IsVisible(frame_, IDC_QUEUE));
  EXPECT_EQ(robot_.Focus(frame_), IDC_ADDRESS);
  ASSERT_TRUE(Fill(IDC_ADDRESS, u"127.0.0.1"));
  // Back keeps the RAW address, and leaves Next the default button.
  ASSERT_TRUE(Back());
  EXPECT_EQ(Shown(), kPageProtocol);
  // The frame restores the button styles after each Back or Next, as long as Next is enabled.
  EXPECT_EQ(robot_.DefaultButton(frame_), IDC_WIZ_NEXT);
  ASSERT_TRUE(Next());
  EXPECT_EQ(robot_.Text(frame_, IDC_ADDRESS), u"127.0.0.1");
  ASSERT_TRUE(Fill(IDC_TCP_PORT, u"9101"));

  ASSERT_TRUE(Next());
  EXPECT_EQ(Shown(), kPagePortName);
  EXPECT_EQ(robot_.Text(frame_, IDC_PORT_NAME), u"127.0.0.1_9101");
  ASSERT_TRUE(Back());
  EXPECT_EQ(Shown(), kPageRawAddress);
  // Nothing was changed on the address page, so the first Next passes it again and the second
  // takes the proposed name.
  ASSERT_TRUE(Next());
  ASSERT_TRUE(Next());
  EXPECT_EQ(Shown(), kPageRawFinish);
  EXPECT_EQ(robot_.Text(frame_, IDC_WIZ_NEXT), Label(u"BTN_FINISH"));
  // The summary reuses the ids of the entry pages, so the robot reads the repeated values under
  // the same numbers.
  EXPECT_EQ(robot_.Text(frame_, IDC_ADDRESS), u"127.0.0.1");
  EXPECT_EQ(robot_.Text(frame_, IDC_TCP_PORT), u"9101");
  EXPECT_EQ(robot_.Text(frame_, IDC_PORT_NAME), u"127.0.0.1_9101");
  // Back from the summary turns Finish into Next again.
  ASSERT_TRUE(Back());
  EXPECT_EQ(Shown(), kPagePortName);
  EXPECT_EQ(robot_.Text(frame_, IDC_WIZ_NEXT), Label(u"BTN_NEXT"));
  ASSERT_TRUE(Next());
  // On the summary the button acts as Finish: the port is added, giCurPage becomes 254 and the
  // frame ends with 1.
  ASSERT_TRUE(Next());
  EXPECT_TRUE(Result().first);
  // Walking back and forth must leave exactly one port in the list.
  EXPECT_EQ(ListNames(), std::vector<std::u16string>{u"127.0.0.1_9101"});
  // The stored settings are compared as the command shows them, so the wizard and add-port must
  // agree on presets the test never typed.
  EXPECT_EQ(ShownByWizard("127.0.0.1_9101"),
            ShownByCommand("127.0.0.1_9101", {"raw", "--name", "127.0.0.1_9101", "--host",
                                              "127.0.0.1", "--port-num", "9101"}));
}

// The same walk for LPR. It also covers the queue box, a name typed over the proposal, and a new
// proposal after going back to the address page.
TEST_F(Wizard, LprPagesBackAndNextEndInThePortTheCommandStores) {
  ASSERT_TRUE(Open());
  ASSERT_TRUE(robot_.Click(frame_, IDC_RAD_LPR));
  ASSERT_TRUE(Next());
  EXPECT_EQ(Shown(), kPageLprAddress);
  // The box offers nine queues, "lp" and then "lp1" to "lp8", with the first selected.
  EXPECT_EQ(robot_.Items(frame_, IDC_QUEUE),
            (std::vector<std::u16string>{u"lp", u"lp1", u"lp2", u"lp3", u"lp4", u"lp5", u"lp6",
                                         u"lp7", u"lp8"}));
  EXPECT_EQ(robot_.Text(frame_, IDC_QUEUE), u"lp");
  // The counterpart of the hidden queue box on the RAW page: the template's port field is of no
  // use to LPR.
  EXPECT_FALSE(robot_.IsVisible(frame_, IDC_TCP_PORT));
  EXPECT_TRUE(robot_.IsEnabled(frame_, IDC_SEARCH));
  // Back empties the LPR address.
  ASSERT_TRUE(Fill(IDC_ADDRESS, u"localhost"));
  ASSERT_TRUE(Back());
  EXPECT_EQ(Shown(), kPageProtocol);
  // The protocol survives Back, so the next Next leads to the LPR page again.
  EXPECT_TRUE(robot_.IsChecked(frame_, IDC_RAD_LPR));
  ASSERT_TRUE(Next());
  EXPECT_EQ(robot_.Text(frame_, IDC_ADDRESS), u"");

  ASSERT_TRUE(Fill(IDC_ADDRESS, u"localhost"));
  // Index 1 is "lp1", which gives the proposal localhost_lp1.
  ASSERT_TRUE(robot_.Select(frame_, IDC_QUEUE, 1));
  ASSERT_TRUE(Next());
  EXPECT_EQ(Shown(), kPagePortName);
  EXPECT_EQ(robot_.Text(frame_, IDC_PORT_NAME), u"localhost_lp1");
  ASSERT_TRUE(Fill(IDC_PORT_NAME, u"Office LPR"));
  ASSERT_TRUE(Next());
  EXPECT_EQ(Shown(), kPageLprFinish);
  EXPECT_EQ(robot_.Text(frame_, IDC_PORT_NAME), u"Office LPR");
  EXPECT_EQ(robot_.Text(frame_, IDC_ADDRESS), u"localhost");
  // 315 is the summary's field for the queue.
  EXPECT_EQ(robot_.Text(frame_, 315), u"lp1");
  ASSERT_TRUE(Back());
  // The page fills its field from gszPortName, so the typed name must have been stored there when
  // it was accepted.
  EXPECT_EQ(robot_.Text(frame_, IDC_PORT_NAME), u"Office LPR");
  // Every accepted address page proposes the name anew; a queue typed in is taken.
  ASSERT_TRUE(Back());
  EXPECT_EQ(Shown(), kPageLprAddress);
  ASSERT_TRUE(Fill(IDC_QUEUE, u"raw_queue"));
  ASSERT_TRUE(Next());
  // The address page has passed its check once more, and its proposal replaces "Office LPR".
  EXPECT_EQ(robot_.Text(frame_, IDC_PORT_NAME), u"localhost_raw_queue");
  ASSERT_TRUE(Next());
  ASSERT_TRUE(Next());
  EXPECT_TRUE(Result().first);
  EXPECT_EQ(ShownByWizard("localhost_raw_queue"),
            ShownByCommand("localhost_raw_queue", {"lpr", "--name", "localhost_raw_queue", "--host",
                                                   "localhost", "--queue", "raw_queue"}));
}

// Search on the LPR address page: the server picked in the print-server search gives the
// host name (its IP address, the basis chosen); a search closed with Cancel changes nothing.
// The wizard runs in a network namespace of its own, where the search's requests reach a
// peer on its loopback interface.
TEST_F(Wizard, SearchOnTheLprPageTakesTheChosenServer) {
  // This search takes its broadcast list from ZULMON.INI, so the loopback list is written under
  // that name beside the copied texts.
  TempDir folder;
  const std::string from = std::string(std::getenv("HARBRANE_BIN")) + "/share/harbrane/en/";
  for (const char* file : {"ZULDLG.INI", "ZULMSG.INI"}) {
    std::filesystem::copy_file(from + file, folder.file(file));
  }
  std::ofstream(folder.file("ZULMON.INI")) << searchtest::kLoopbackBroadcastList;
  SetMonitorValue(u"InstallPath", WideFromUtf8(folder.path()));
  std::atomic<int> peer{-1};
  ASSERT_TRUE(Open([&peer] {
    // Entering the namespace comes first, since a socket belongs to the namespace in which it is
    // created.
    if (!searchtest::EnterThreadNetwork()) return false;
    peer = searchtest::LoopbackSearchPeer();
    return peer >= 0;
  }));
  ASSERT_TRUE(robot_.Click(frame_, IDC_RAD_LPR));
  ASSERT_TRUE(Next());
  ASSERT_EQ(Shown(), kPageLprAddress);
  // A known address in the field lets the cancelled round show that nothing was overwritten.
  ASSERT_TRUE(Fill(IDC_ADDRESS, u"printer.example.test"));

  ResponderIdentity server;
  server.name = "beta";
  inet_pton(AF_INET, "10.0.0.2", server.address);
  for (int answer : {IDCANCEL, IDOK}) {
    SCOPED_TRACE(answer);
    // Requests of an earlier search still waiting at the peer are not this search's.
    BYTE stale[1024];
    // MSG_DONTWAIT makes recv fail at once when nothing is waiting, which ends the loop.
    while (recv(peer, stale, sizeof(stale), MSG_DONTWAIT) >= 0) {
    }
    ASSERT_TRUE(robot_.Click(frame_, IDC_SEARCH));
    HWND search = robot_.WaitForDialog(201);
    ASSERT_NE(search, nullptr);
    sockaddr_in dialog{};
    // The sender's address is taken anew in each round, so that the reply goes to the dialog now
    // open.
    ASSERT_TRUE(searchtest::WaitForSearchRequest(peer, &dialog, 30000));
    std::vector<BYTE> reply = StandardReplyOf(server);
    ASSERT_EQ(sendto(peer, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&dialog),
                     sizeof(dialog)),
              ssize_t(reply.size()));
    // OK becomes enabled once the reply has been taken in. The Cancel round waits for it as well,
    // so a server is there to be turned down.
    ASSERT_TRUE(robot_.WaitUntil([&] { return robot_.IsEnabled(search, IDOK); }));
    ASSERT_TRUE(robot_.Click(search, answer));
    ASSERT_TRUE(robot_.WaitForClosed(search));
    EXPECT_EQ(robot_.Text(frame_, IDC_ADDRESS),
              answer == IDOK ? u"10.0.0.2" : u"printer.example.test");
  }
  ASSERT_TRUE(Next());
  // The queue was left at its first entry, hence the ending "_lp".
  EXPECT_EQ(robot_.Text(frame_, IDC_PORT_NAME), u"10.0.0.2_lp");
  ASSERT_TRUE(Next());
  ASSERT_TRUE(Next());
  EXPECT_TRUE(Result().first);
  close(peer);
  EXPECT_EQ(ShownByWizard("10.0.0.2_lp"),
            ShownByCommand("10.0.0.2_lp", {"lpr", "--name", "10.0.0.2_lp", "--host", "10.0.0.2",
                                           "--queue", "lp"}));
}

// Each refusal must show its own message and keep the page. The entries are put right one at a
// time, so that the next check is the one that fails.
TEST_F(Wizard, RefusedAddressesKeepTheirPage) {
  ASSERT_TRUE(Open());
  ASSERT_TRUE(robot_.Click(frame_, IDC_RAD_LPR));
  ASSERT_TRUE(Next());
  // The address field is still empty here.
  ASSERT_TRUE(Next());
  EXPECT_TRUE(AnswerMessage(u"INVALIDSERVERNAME"));
  EXPECT_EQ(Shown(), kPageLprAddress);
  // The top-level name "invalid" is reserved and resolves to no host, so a well-formed address
  // fails at the lookup.
  ASSERT_TRUE(Fill(IDC_ADDRESS, u"printer.invalid"));
  ASSERT_TRUE(Next());
  EXPECT_TRUE(AnswerMessage(u"INVALIDPORTNAME_S"));
  ASSERT_TRUE(Fill(IDC_ADDRESS, u"127.0.0.1"));
  // With a good address in place, the empty queue is what gets refused.
  ASSERT_TRUE(Fill(IDC_QUEUE, u""));
  ASSERT_TRUE(Next());
  EXPECT_TRUE(AnswerMessage(u"INVALIDQUEUENAME"));
  EXPECT_EQ(Shown(), kPageLprAddress);

  // The protocol can be changed on page 0 alone, so the walk returns there before trying RAW.
  ASSERT_TRUE(Back());
  ASSERT_TRUE(robot_.Click(frame_, IDC_RAD_RAW));
  ASSERT_TRUE(Next());
  ASSERT_TRUE(Fill(IDC_ADDRESS, u"127.0.0.1"));
  // 0 and 65536 lie just outside the range of port numbers, and the empty field holds no number.
  for (const char16_t* port : {u"0", u"65536", u""}) {
    ASSERT_TRUE(Fill(IDC_TCP_PORT, port));
    ASSERT_TRUE(Next());
    EXPECT_TRUE(AnswerMessage(u"INVALID_NUMBER")) << Utf8FromWide(port);
    EXPECT_EQ(Shown(), kPageRawAddress);
    EXPECT_EQ(robot_.Focus(frame_), IDC_TCP_PORT);
  }
  // The highest port number passes, which fixes the upper bound at 65535.
  ASSERT_TRUE(Fill(IDC_TCP_PORT, u"65535"));
  ASSERT_TRUE(Next());
  EXPECT_EQ(robot_.Text(frame_, IDC_PORT_NAME), u"127.0.0.1_65535");
  ASSERT_TRUE(Cancel());
  EXPECT_EQ(Result(), Outcome(FALSE, ERROR_CANCELLED));
}

// Prepares a port named TAKEN, then tries the limits of the name field and the names the page must
// turn down.
TEST_F(Wizard, PortNamesTooLongKnownOrTakenAreRefused) {
  RawPort raw{};
  CopyWide(raw.hostName, std::size(raw.hostName), u"127.0.0.1");
  raw.portNumber = 9100;
  // The port is written to the registry here and entered in the port list below, as a port in use
  // would be.
  ASSERT_TRUE(CreateRegPortInfo(&raw, u"TAKEN", kProtocolRaw));
  {
    // The lock covers the change of the list and ends with the braces, before the wizard is
    // opened.
    SplSemLock lock;
    ASSERT_NE(CreatePortEntry(&raw, u"TAKEN", kProtocolRaw), nullptr);
  }
  ASSERT_TRUE(Open());
  ASSERT_TRUE(robot_.Click(frame_, IDC_RAD_LPR));
  ASSERT_TRUE(Next());
  // A proposal longer than 38 characters is cut to its first 38.
  std::u16string queue(32, u'q');
  ASSERT_TRUE(Fill(IDC_ADDRESS, u"localhost"));
  ASSERT_TRUE(Fill(IDC_QUEUE, queue));
  ASSERT_TRUE(Next());
  // "localhost_" has 10 characters and the queue 32, together 42. The cut at 38 leaves 28 of the
  // queue's letters.
  EXPECT_EQ(robot_.Text(frame_, IDC_PORT_NAME), (u"localhost_" + queue).substr(0, 38));
  // The field takes no more than 38 characters.
  ASSERT_TRUE(Fill(IDC_PORT_NAME, std::u16string(40, u'n')));
  // Of 40 letters the field keeps 38.
  EXPECT_EQ(robot_.Text(frame_, IDC_PORT_NAME), std::u16string(38, u'n'));

  struct Case {
    const char16_t* name;
    const char16_t* key;
  } cases[] = {
      {u"", u"NULL_PORT_ERROR"},
      {u"a\\b", u"NULL_PORT_ERROR"},       // no registry key can hold it
      {u"lpt1:", u"PORTALREADYEXISTS_S"},  // a local port of the spooler
      {u"taken", u"PORTALREADYEXISTS_S"},  // one of ours, in other letter case
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8FromWide(c.name));
    ASSERT_TRUE(Fill(IDC_PORT_NAME, c.name));
    ASSERT_TRUE(Next());
    // The key's first letter tells the messages apart: PORTALREADYEXISTS_S is expected with the
    // refused name in it, NULL_PORT_ERROR without one.
    EXPECT_TRUE(AnswerMessage(c.key, IDOK, c.key[0] == u'P' ? c.name : nullptr));
    EXPECT_EQ(Shown(), kPagePortName);
    // The focus returns to the field, so the user can correct the name at once.
    EXPECT_EQ(robot_.Focus(frame_), IDC_PORT_NAME);
  }
  ASSERT_TRUE(Cancel());
  EXPECT_EQ(Result(), Outcome(FALSE, ERROR_CANCELLED));
  // Neither the refused names nor the cancelled wizard may have changed the list.
  EXPECT_EQ(ListNames(), std::vector<std::u16string>{u"TAKEN"});
}

// Cancel on any page ends the wizard with nothing stored.
TEST_F(Wizard, CancelOnAnyPageStoresNothing) {
  // The steps lead from page 0 of a freshly opened wizard to the page given.
  struct Walk {
    int page;
    std::function<void()> steps;
  };
  // These helpers ignore what the robot calls return; a step that failed shows up when the page
  // reached is compared below.
  auto lprAddress = [this] {
    robot_.Click(frame_, IDC_RAD_LPR);
    Next();
    Fill(IDC_ADDRESS, u"localhost");
  };
  auto rawAddress = [this] {
    Next();
    Fill(IDC_ADDRESS, u"localhost");
  };
  // Fills the account page but does not leave it, so the walk can cancel there or go on with Next.
  auto account = [this] {
    robot_.Click(frame_, IDC_RAD_SMTP);
    Next();
    Next();
    Fill(IDC_SENDER_NAME, u"Office");
    Fill(IDC_SENDER_ADDR, u"office@example.test");
    Fill(IDC_SMTP_SERVER, u"localhost");
  };
  // Longer walks build on the shorter ones: the LPR summary is the address walk and two more
  // Nexts. The lambdas capture the helpers by reference, which works because both live until the
  // test returns.
  std::vector<Walk> walks = {
      {kPageProtocol, [] {}},
      {kPageLprAddress, lprAddress},
      {kPagePortName, [&] { lprAddress(), Next(); }},
      {kPageLprFinish, [&] { lprAddress(), Next(), Next(); }},
      {kPageRawAddress, rawAddress},
      {kPageRawFinish, [&] { rawAddress(), Next(), Next(); }},
      {kPageSmtpWelcome, [&] { robot_.Click(frame_, IDC_RAD_SMTP), Next(); }},
      {kPageSmtpAccount, account},
      {kPageSmtpToAddr, [&] { account(), Next(); }},
      {kPageSmtpOption,
       [&] {
         account(), Next();
         Fill(IDC_PRINTER_ADDR, u"printer@example.test");
         Next();
       }},
  };
  for (const Walk& walk : walks) {
    SCOPED_TRACE(walk.page);
    ASSERT_TRUE(Open());
    walk.steps();
    // Without this a walk that got stuck would test Cancel on the wrong page unnoticed.
    EXPECT_EQ(Shown(), walk.page);
    ASSERT_TRUE(Cancel());
    EXPECT_EQ(Result(), Outcome(FALSE, ERROR_CANCELLED));
    EXPECT_TRUE(robot_.WaitForClosed(frame_));
    // A port is kept both in the list and in the registry, so both must be empty.
    EXPECT_TRUE(ListNames().empty());
    EXPECT_FALSE(AnyStoredPort());
  }
}

// A second AddPortW during a running wizard must be refused with a message. After Cancel the
// wizard's globals must all be back at null.
TEST_F(Wizard, OneWizardAtATimeAndNothingOfItOutlivesIt) {
  ASSERT_TRUE(Open());
  // Proves that the records exist while the wizard runs, so that the null checks at the end mean
  // something.
  ASSERT_NE(gpRawPort, nullptr);
  // AddPortW returns after its message is answered, so it runs apart from the test body, which
  // gives that answer.
  AsyncCall<Outcome> second([] {
    char16_t monitor[] = u"Harbrane Port";
    // Cleared first, so that ERROR_CANCELLED can only come from this call. The last error belongs
    // to the calling thread and must be read inside the lambda.
    SetLastError(ERROR_SUCCESS);
    BOOL result = AddPortW(nullptr, nullptr, monitor);
    return Outcome(result, GetLastError());
  });
  EXPECT_TRUE(AnswerMessage(u"ADD_PORT_LIMIT"));
  EXPECT_EQ(second.Get(), Outcome(FALSE, ERROR_CANCELLED));
  ASSERT_TRUE(Cancel());
  // The result is there once the frame has ended, and the frame frees its state in WM_DESTROY. The
  // globals are therefore looked at after this line.
  EXPECT_EQ(Result(), Outcome(FALSE, ERROR_CANCELLED));
  EXPECT_EQ(gpRawPort, nullptr);
  EXPECT_EQ(gpLprPort, nullptr);
  EXPECT_EQ(gpIppPort, nullptr);
  EXPECT_EQ(gpSmtpPort, nullptr);
  EXPECT_EQ(ghDefFont, nullptr);
  EXPECT_EQ(gdrbm.palette, nullptr);
}

// Reads the size taken from the bitmap and then the panel's recorded drawing, which must cover the
// same 150 by 262 from the left edge.
TEST_F(Wizard, ThePictureIsDrawnAtItsOwnSizeInThePanel) {
  ASSERT_TRUE(Open());
  // Gives the frame the chance to finish its pending work before the picture's state and drawing
  // are read.
  ASSERT_TRUE(robot_.Sync(frame_));
  EXPECT_EQ(gdrbm.resourceId, 100);
  EXPECT_EQ(gdrbm.width, 150);
  EXPECT_EQ(gdrbm.height, 262);
  std::vector<UiDrawRecord> drawn = robot_.DisplayList(frame_, IDC_WIZ_PICTURE);
  ASSERT_FALSE(drawn.empty());
  // The bitmap is the last thing DrawGraphics paints, so it must be the last record.
  EXPECT_EQ(drawn.back().op, UiDrawOp::kBitmap);
  EXPECT_EQ(drawn.back().resourceId, 100);
  EXPECT_EQ(drawn.back().rect.left, 0);
  EXPECT_EQ(drawn.back().rect.right - drawn.back().rect.left, 150);
  EXPECT_EQ(drawn.back().rect.bottom - drawn.back().rect.top, 262);
  ASSERT_TRUE(Cancel());
  EXPECT_EQ(Result(), Outcome(FALSE, ERROR_CANCELLED));
}

// Without a stored count the bits decide: 1, 4 and 8 give 2, 16 and 256, while 24 and 32 have no
// table. A stored count wins, so 8 bits with 20 colours used gives 20 instead of 256.
TEST(WizardPicture, ColourCountOfTheBitmapHeader) {
  struct Case {
    int bits;
    DWORD used;
    int colors;
  } cases[] = {{1, 0, 2}, {4, 0, 16}, {8, 0, 256}, {24, 0, 0}, {32, 0, 0}, {8, 20, 20}};
  for (const Case& c : cases) EXPECT_EQ(DibColorCount(c.bits, c.used), c.colors) << c.bits;
}

}  // namespace
