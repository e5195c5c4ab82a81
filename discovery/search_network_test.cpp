// Whole searches in a network of namespaces that the test makes: print-server responders on
// the local segment answer the broadcasts, the one behind a router only once its segment's
// broadcast address is in the search INI, and a flood of replies leaves a bounded list.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <fstream>
#include <sstream>
#include <string>

#include "discovery/search_test_support.h"
#include "platform/text.h"
#include "testing/child_process.h"
#include "testing/print_server_responder.h"
#include "testing/private_namespaces.h"
#include "testing/search_network.h"
#include "testing/temp_dir.h"

namespace {

using namespace searchtest;

ResponderIdentity Identity(const char* name, const char* secondName, BYTE lastMac,
                           const char* address) {
  ResponderIdentity identity;
  identity.name = name;
  identity.secondName = secondName;
  identity.mac[5] = lastMac;
  inet_pton(AF_INET, address, identity.address);
  return identity;
}

// A fresh search of the owner, as the dialogs start one.
void Search(HWND owner, DWORD flags) {
  SendMessageW(GetDlgItem(owner, kServerListId), LVM_DELETEALLITEMS, 0, 0);
  nsTovSrchCloseSock();
  nsTovSrchOpenSock(nullptr, owner, flags);
  nsTovSrchSendCmd(owner, flags);
}

std::string Describe(const std::vector<PrintServerInfo>& servers) {
  std::ostringstream out;
  for (const PrintServerInfo& s : servers) {
    out << Utf8FromWide(s.ip) << " " << Utf8FromWide(s.secondName) << "|"
        << Utf8FromWide(s.serverName) << " kind " << s.kind << " port " << s.port << " mac "
        << int(s.mac[5]) << "\n";
  }
  return out.str();
}

// The searching host's part, in the child: the network, three responders, three searches.
std::string SearchTheNetwork() {
  std::string error;
  SearchNetwork network;
  if (!EnterPrivateNetwork(&error) || !BuildSearchNetwork(&network, &error)) {
    return "setup failed: " + error;
  }
  PrintServerResponder a, b, c;
  ResponderBehaviour onlyStandard;
  onlyStandard.answerExtended = false;
  if (!a.Start(Identity("Server A of floor 3", "ps-a", 1, kLocalServerA), {}, network.localA,
               &error) ||
      !b.Start(Identity("Server B", "", 2, kLocalServerB), onlyStandard, network.localB, &error) ||
      !c.Start(Identity("Remote", "ps-remote", 3, kRemoteServer), {}, network.remote, &error)) {
    return "setup failed: " + error;
  }
  TempDir temp;
  std::string ini = temp.file("ZULMON.INI");
  TovSrchAppIniFilename(WideFromUtf8(ini).c_str());
  Heard heard;
  HWND owner = CreateSearchOwner(&heard);
  std::ostringstream out;

  // The local segment answers; the remote host hears nothing.
  Search(owner, kPrintServerSearchFlags);
  bool found = PumpMessages(
      [&] {
        auto servers = ListedServers(owner);
        int extended = 0;
        for (auto& s : servers) extended += s.kind == kKnownFromExtended;
        return servers.size() == 2 && extended == 1 && a.StandardRequests() == 1 &&
               b.StandardRequests() == 1;
      },
      30000);
  out << "local found=" << found << "\n" << Describe(ListedServers(owner));
  out << "requests a=" << a.StandardRequests() << "/" << a.ExtendedRequests()
      << " b=" << b.StandardRequests() << "/" << b.ExtendedRequests()
      << " remote=" << c.StandardRequests() << "/" << c.ExtendedRequests() << "\n";

  // With the remote segment's broadcast address in the list it answers too.
  std::ofstream(ini) << "[UserDefined]\nUDPCount=1\nUDP00=0a3e00ff\n";
  Search(owner, kPrintServerSearchFlags);
  found = PumpMessages(
      [&] {
        auto servers = ListedServers(owner);
        int extended = 0;
        for (auto& s : servers) extended += s.kind == kKnownFromExtended;
        return servers.size() == 3 && extended == 2 && b.StandardRequests() == 2 &&
               c.StandardRequests() == 1;
      },
      30000);
  out << "with broadcast found=" << found << "\n" << Describe(ListedServers(owner));
  out << "requests a=" << a.StandardRequests() << "/" << a.ExtendedRequests()
      << " b=" << b.StandardRequests() << "/" << b.ExtendedRequests()
      << " remote=" << c.StandardRequests() << "/" << c.ExtendedRequests() << "\n";

  // The mail-address browse's flags: the extended request only.
  Search(owner, kMailBrowseFlags);
  found = PumpMessages(
      [&] {
        return a.ExtendedRequests() == 3 && b.ExtendedRequests() == 3 &&
               c.ExtendedRequests() == 2 && ListedServers(owner).size() == 2;
      },
      30000);
  out << "extended only found=" << found << " requests a=" << a.StandardRequests() << "/"
      << a.ExtendedRequests() << " b=" << b.StandardRequests() << "/" << b.ExtendedRequests()
      << "\n";
  nsTovSrchCloseSock();
  DestroyWindow(owner);
  return out.str();
}

TEST(SearchNetwork, LocalServersAnswerAndTheRemoteOneOnceItsBroadcastIsListed) {
  ChildOutcome outcome = RunInChild(SearchTheNetwork, 120000);
  ASSERT_TRUE(outcome.ended);
  EXPECT_EQ(outcome.status, 0);
  // Rows sorted by IP address; A's standard and extended replies are one row of kind 2 with
  // its second name, B answers only the standard request, the port is the servers' 1063.
  // Each search sends the extended request, then the standard one, to every address.
  EXPECT_EQ(outcome.output,
            "local found=1\n"
            "10.61.0.2 ps-a|Server A of flo kind 2 port 1063 mac 1\n"
            "10.61.0.3 |Server B kind 1 port 1063 mac 2\n"
            "requests a=1/1 b=1/1 remote=0/0\n"
            "with broadcast found=1\n"
            "10.61.0.2 ps-a|Server A of flo kind 2 port 1063 mac 1\n"
            "10.61.0.3 |Server B kind 1 port 1063 mac 2\n"
            "10.62.0.2 ps-remote|Remote kind 2 port 1063 mac 3\n"
            "requests a=2/2 b=2/2 remote=1/1\n"
            "extended only found=1 requests a=2/3 b=2/3\n");
}

std::string FloodTheSearch() {
  std::string error;
  SearchNetwork network;
  if (!EnterPrivateNetwork(&error) || !BuildSearchNetwork(&network, &error)) {
    return "setup failed: " + error;
  }
  PrintServerResponder flooder;
  ResponderBehaviour flood;
  flood.flood = 300;
  flood.answerStandard = false;
  if (!flooder.Start(Identity("Flood", "f", 1, kLocalServerA), flood, network.localA, &error)) {
    return "setup failed: " + error;
  }
  TempDir temp;
  TovSrchAppIniFilename(WideFromUtf8(temp.file("ZULMON.INI")).c_str());
  Heard heard;
  HWND owner = CreateSearchOwner(&heard);
  // Each request brings a flood of new servers; requests go on (a bounded number of times)
  // until more replies were heard than the list may keep.
  Search(owner, kMailBrowseFlags);
  for (int round = 0; round < 16 && heard.kinds.size() < 1200; ++round) {
    size_t before = heard.kinds.size();
    PumpMessages([&] { return heard.kinds.size() >= before + 150; }, 15000);
    nsTovSrchSendCmd(owner, kMailBrowseFlags);
  }
  bool heardMost = heard.kinds.size() >= 1200;
  int rows = CountRows(owner);
  nsTovSrchCloseSock();
  DestroyWindow(owner);
  return "heard=" + std::to_string(heardMost) + " rows=" + std::to_string(rows);
}

TEST(SearchNetwork, AFloodOfRepliesLeavesABoundedList) {
  ChildOutcome outcome = RunInChild(FloodTheSearch, 120000);
  ASSERT_TRUE(outcome.ended);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.output, "heard=1 rows=" + std::to_string(kMaxServerRows));
}

}  // namespace
