// Searches that find printers by DNS-SD: real avahi-daemons on print-server hosts of the
// search network announce printers with avahi-publish, and the searching host's daemon is
// the discovery library's peer. Without a daemon the search goes on over UDP alone.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "discovery/discovery_library.h"
#include "discovery/search_test_support.h"
#include "platform/text.h"
#include "testing/avahi_daemon.h"
#include "testing/child_process.h"
#include "testing/poll_until.h"
#include "testing/print_server_responder.h"
#include "testing/private_namespaces.h"
#include "testing/run_program.h"
#include "testing/search_network.h"
#include "testing/temp_dir.h"

namespace {

using namespace searchtest;

std::string MacText(const BYTE mac[6]) {
  char text[18];
  std::snprintf(text, sizeof(text), "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3],
                mac[4], mac[5]);
  return text;
}

// The MAC address of an interface in the namespace at path (empty: this one), as ip shows it.
std::string InterfaceMac(const std::string& path, const std::string& interface) {
  std::vector<std::string> arguments = {"--net=" + path, "ip", "-br", "link", "show", interface};
  ProgramResult shown = RunProgram("/usr/bin/nsenter", arguments);
  std::istringstream words(shown.out);
  std::string name, state, mac;
  words >> name >> state >> mac;
  return mac;
}

// Whether this host's neighbour table holds the address with that MAC address.
bool NeighbourKnows(const char* address, const std::string& mac) {
  ProgramResult shown =
      RunProgram("/usr/sbin/ip", {"neigh", "show", address, "dev", kSearchHostInterface});
  return !mac.empty() && shown.out.find("lladdr " + mac) != std::string::npos;
}

// A datagram to the discard port, so that the kernel looks the host's MAC address up.
void Touch(const char* address) {
  int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(9);
  inet_pton(AF_INET, address, &to.sin_addr);
  sendto(s, "x", 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
  close(s);
}

void Search(HWND owner, DWORD flags) {
  SendMessageW(GetDlgItem(owner, kServerListId), LVM_DELETEALLITEMS, 0, 0);
  nsTovSrchCloseSock();
  nsTovSrchOpenSock(nullptr, owner, flags);
  nsTovSrchSendCmd(owner, flags);
}

bool HasRows(HWND owner, size_t count) {
  return ListedServers(owner).size() == count;
}

// The rows: address, second name, kind, port and MAC, with the MAC addresses of hosts A and B
// written as "A" and "B", and another locally administered one as "derived".
std::string Describe(HWND owner, const std::string& macOfA, const std::string& macOfB) {
  std::ostringstream out;
  for (const PrintServerInfo& s : ListedServers(owner)) {
    std::string mac = MacText(s.mac);
    if (mac == macOfA)
      mac = "A";
    else if (mac == macOfB)
      mac = "B";
    else if ((s.mac[0] & 0x03) == 0x02)
      mac = "derived";
    out << Utf8FromWide(s.ip) << " " << Utf8FromWide(s.secondName) << " kind " << s.kind << " port "
        << s.port << " mac " << mac << "\n";
  }
  return out.str();
}

std::atomic<int> gFirstChannel{0}, gSecondChannel{0};
LONG CountFirst(DWORD, DWORD, const DiscoveredDevice*, HWND, DWORD, DWORD) {
  ++gFirstChannel;
  return 0;
}
LONG CountSecond(DWORD, DWORD, const DiscoveredDevice*, HWND, DWORD, DWORD) {
  ++gSecondChannel;
  return 0;
}

std::string FindPrinters() {
  std::string error;
  SearchNetwork network;
  if (!UseFilesOnlyResolver(&error) || !EnterPrivateNetwork(&error) ||
      !BuildSearchNetwork(&network, &error)) {
    return "setup failed: " + error;
  }
  const DiscoveryListFunctions* library = GetDiscoveryList();
  if (!library) return "setup failed: no discovery library";
  library->InitalizeList();
  TempDir temp;
  TovSrchAppIniFilename(WideFromUtf8(temp.file("ZULMON.INI")).c_str());
  Heard heard;
  HWND owner = CreateSearchOwner(&heard);
  std::ostringstream out;

  // The searching host's bus, the one the library reaches (read once a process); while no
  // avahi-daemon serves on it the library's channel stays closed, and UDP still finds.
  AvahiDaemon daemonHere("", kSearchHostInterface, "dnssd-search");
  setenv("DBUS_SYSTEM_BUS_ADDRESS", daemonHere.busAddress().c_str(), 1);
  {
    PrintServerResponder responder;
    ResponderIdentity identity;
    identity.name = "Udp server";
    identity.secondName = "udp";
    identity.mac[5] = 9;
    inet_pton(AF_INET, kLocalServerA, identity.address);
    if (!responder.Start(identity, {}, network.localA, &error)) return "setup failed: " + error;
    Search(owner, kPrintServerSearchFlags);
    bool closed = library->SendDiscoverMFP(owner, nullptr) == kChannelFailure;
    bool found = PumpMessages([&] { return HasRows(owner, 1); }, 30000);
    out << "no daemon: channel closed=" << closed << " found=" << found << "\n"
        << Describe(owner, "", "");
    nsTovSrchCloseSock();
  }

  // Printer A (two services of one device, its MAC address in the neighbour table), printer
  // B (no ARP, so its MAC address stays unknown), and the searching host's daemon.
  std::string pathA = NamespacePath(network.localA), pathB = NamespacePath(network.localB);
  if (std::system(("nsenter --net=" + pathB + " /usr/sbin/ip link set " + kLocalServerBInterface +
                   " arp off")
                      .c_str()) != 0) {
    return "setup failed: arp off";
  }
  AvahiDaemon daemonA(pathA, kLocalServerAInterface, "dnssd-printer-a");
  AvahiDaemon daemonB(pathB, kLocalServerBInterface, "dnssd-printer-b");
  if (!daemonA.Start() || !daemonB.Start() || !daemonHere.Start()) {
    return "setup failed: avahi-daemon\n" + daemonA.Log() + daemonB.Log() + daemonHere.Log();
  }
  if (!daemonA.Publish("Lab printer of floor three", "_ipp._tcp", 631) ||
      !daemonA.Publish("Lab printer of floor three", "_printer._tcp", 515) ||
      !daemonB.Publish("Printer B", "_pdl-datastream._tcp", 9100)) {
    return "setup failed: avahi-publish\n" + daemonA.Log() + daemonB.Log();
  }
  std::string macOfA = InterfaceMac(pathA, kLocalServerAInterface);
  std::string macOfB = InterfaceMac(pathB, kLocalServerBInterface);
  Touch(kLocalServerA);
  if (!PollUntil([&] { return NeighbourKnows(kLocalServerA, macOfA); }, std::chrono::seconds(30))) {
    return "setup failed: A's MAC address " + macOfA + " not in the neighbour table";
  }
  // The searching host's daemon has resolved all three services, so that every search below
  // hears of them all at once.
  if (!PollUntil([&] { return daemonHere.ResolvedServices().size() == 3; },
                 std::chrono::seconds(60))) {
    return "setup failed: the services did not reach the searching host";
  }

  // Two searches, each fresh: both printers reach the list, once each, the same way.
  for (int round = 1; round <= 2; ++round) {
    int devicesBefore = heard.devices;
    Search(owner, kPrintServerSearchFlags);
    bool found = PumpMessages([&] { return HasRows(owner, 2); }, 60000);
    out << "search " << round << ": found=" << found << " reports=" << heard.devices - devicesBefore
        << "\n"
        << Describe(owner, macOfA, macOfB);
  }
  BYTE macA[6];
  sscanf(macOfA.c_str(), "%hhx:%hhx:%hhx:%hhx:%hhx:%hhx", &macA[0], &macA[1], &macA[2], &macA[3],
         &macA[4], &macA[5]);
  out << "A in the device list=" << bool(library->FindFromKeyList(macA)) << "\n";
  nsTovSrchCloseSock();

  // Straight through the library: once a channel is closed, its callback hears nothing more,
  // while the next channel reports both devices again.
  library->SetASyncEventMFP(owner, kEventsByCallback, CountFirst);
  library->OpenSockMFP(owner);
  library->SendDiscoverMFP(owner, nullptr);
  bool first = PollUntil([] { return gFirstChannel >= 2; }, std::chrono::seconds(60));
  // A's second service has long been resolved by the time the daemon has listed them all.
  daemonHere.ResolvedServices();
  library->CloseSockMFP();
  int atClose = gFirstChannel;
  library->SetASyncEventMFP(owner, kEventsByCallback, CountSecond);
  library->OpenSockMFP(owner);
  library->SendDiscoverMFP(owner, nullptr);
  bool second = PollUntil([] { return gSecondChannel >= 2; }, std::chrono::seconds(60));
  library->CloseSockMFP();
  out << "channels: first=" << first << " second=" << second << " reports " << atClose << "/"
      << gFirstChannel << "/" << gSecondChannel << "\n";
  DestroyWindow(owner);
  return out.str();
}

TEST(DnsSdNetwork, PrintersAnnouncedByAvahiReachTheSearchList) {
  ASSERT_EQ(geteuid(), 0u) << "run as root: network namespaces of its own need it";
  ChildOutcome outcome = RunInChild(FindPrinters, 280000);
  ASSERT_TRUE(outcome.ended) << outcome.output;
  EXPECT_EQ(outcome.status, 0);
  // Rows sorted by address. A's name is cut to the record's 16 bytes and then to the list's
  // 15 characters; its port is that of whichever of its services answered first.
  std::string output = outcome.output;
  for (const char* port : {"port 631 ", "port 515 "}) {
    std::string row = std::string("Lab printer of  kind 2 ") + port;
    for (size_t at; (at = output.find(row)) != std::string::npos;) {
      output.replace(at + row.size() - 9, 9, "port A ");
    }
  }
  EXPECT_EQ(output,
            "no daemon: channel closed=1 found=1\n"
            "10.61.0.2 udp kind 2 port 1063 mac 00:80:92:00:00:09\n"
            "search 1: found=1 reports=2\n"
            "10.61.0.2 Lab printer of  kind 2 port A mac A\n"
            "10.61.0.3 Printer B kind 2 port 9100 mac derived\n"
            "search 2: found=1 reports=2\n"
            "10.61.0.2 Lab printer of  kind 2 port A mac A\n"
            "10.61.0.3 Printer B kind 2 port 9100 mac derived\n"
            "A in the device list=1\n"
            "channels: first=1 second=1 reports 2/2/2\n");
}

}  // namespace
