// Tests of the print-server search: the search INI and its limits, the requests, which
// datagrams count as replies, the IPX channel that this kernel lacks, the IPX sensing
// program's thread, and devices that the discovery library reports on its own thread. Whole
// searches in a network of namespaces are in search_network_test.cpp and
// dns_sd_network_test.cpp.
#include "discovery/search_protocol.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "discovery/search_test_support.h"
#include "platform/async_select.h"
#include "platform/text.h"
#include "testing/child_process.h"
#include "testing/print_server_responder.h"
#include "testing/private_namespaces.h"
#include "testing/search_network.h"
#include "testing/temp_dir.h"

namespace {

using namespace searchtest;

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream file(path);
  file << text;
}

class SearchIni : public ::testing::Test {
 protected:
  void SetUp() override {
    ini_ = temp_.file("ZULMON.INI");
    ASSERT_EQ(TovSrchAppIniFilename(WideFromUtf8(ini_).c_str()), 1);
  }
  TempDir temp_;
  std::string ini_;
};

TEST_F(SearchIni, EachFlagReadsItsListAndCountsAreCutToTheArrays) {
  std::string text = "[IPXNetWorks]\nNETCOUNT=200\n";
  for (int i = 0; i < 200; ++i) text += "Net" + std::to_string(i) + "=1\n";
  text += "Net00=abc\nNet01=zz\n[UserDefined]\nIPXCount=2\nIPX00=10\nIPX01=FFFF\n";
  text += "UDPCount=40\nUDP00=c0a801ff\nUDP01=zz\nUDP15=0a3e00ff\n";
  WriteText(ini_, text);

  nsTovSrchGetInifile(kSearchResetCounts);
  EXPECT_EQ(nNetworkNumber + nRegNetNumber + nRegBCastAddr, 0);

  nsTovSrchGetInifile(kSearchUserUdp);
  EXPECT_EQ(nRegBCastAddr, kMaxBroadcastAddresses);  // 40 cut to 16
  EXPECT_EQ(lRegBCastAddr[0], 0xc0a801ffu);
  EXPECT_EQ(lRegBCastAddr[1], 0u);  // no hexadecimal digit
  EXPECT_EQ(lRegBCastAddr[2], 0u);  // missing key
  EXPECT_EQ(lRegBCastAddr[15], 0x0a3e00ffu);
  EXPECT_EQ(nNetworkNumber, 0);  // not selected

  nsTovSrchGetInifile(kSearchSensedIpx | kSearchUserIpx);
  EXPECT_EQ(nNetworkNumber, kMaxSensedNetworks);  // 200 cut to 128
  EXPECT_EQ(lNetworkNumber[0], 0xabcu);
  EXPECT_EQ(lNetworkNumber[1], 0u);
  EXPECT_EQ(nRegNetNumber, 2);
  EXPECT_EQ(lRegNetNumber[1], 0xFFFFu);
  EXPECT_EQ(nRegBCastAddr, kMaxBroadcastAddresses);  // kept: not selected, not reset

  nsTovSrchGetInifile(kSearchResetCounts | kSearchUserIpx);
  EXPECT_EQ(nRegNetNumber, 2);
  EXPECT_EQ(nNetworkNumber + nRegBCastAddr, 0);

  // A negative count, and a missing file, read as empty lists.
  WriteText(ini_, "[UserDefined]\nUDPCount=-3\n");
  nsTovSrchGetInifile(kSearchUserUdp);
  EXPECT_EQ(nRegBCastAddr, 0);
  ASSERT_EQ(TovSrchAppIniFilename(WideFromUtf8(temp_.file("none.ini")).c_str()), 1);
  nsTovSrchGetInifile(kSearchUserUdp | kSearchSensedIpx);
  EXPECT_EQ(nRegBCastAddr + nNetworkNumber, 0);
}

TEST_F(SearchIni, PathsOfMoreThan259CharactersAreRefused) {
  std::u16string longest(259, u'a'), tooLong(260, u'b');
  EXPECT_EQ(TovSrchAppIniFilename(longest.c_str()), 1);
  EXPECT_EQ(std::u16string(szAppIniFilename), longest);
  EXPECT_EQ(TovSrchAppIniFilename(tooLong.c_str()), 0);
  EXPECT_EQ(TovSrchAppIniFilename(nullptr), 0);
  EXPECT_EQ(std::u16string(szAppIniFilename), longest);
}

TEST(SearchRequest, StandardAndExtendedRequestBytes) {
  std::memset(preset_sendbuff_ex, 0x55, sizeof(preset_sendbuff_ex));
  nsPresetSearchCommand(kSearchUseUdp);
  const BYTE standard[4] = {0x00, 0x04, 0x95, 0x06};
  EXPECT_EQ(std::memcmp(preset_sendbuff, standard, 4), 0);
  for (int i = 4; i < kSearchRequestSize; ++i) ASSERT_EQ(preset_sendbuff[i], 0) << i;
  EXPECT_EQ(preset_sendbuff_ex[0], 0x55);  // not asked for: left alone
  nsPresetSearchCommand(kPrintServerSearchFlags);
  const BYTE extended[4] = {0x00, 0x25, 0x95, 0x06};
  EXPECT_EQ(std::memcmp(preset_sendbuff_ex, extended, 4), 0);
  for (int i = 4; i < kSearchRequestSize; ++i) ASSERT_EQ(preset_sendbuff_ex[i], 0) << i;
}

// A datagram of the given length with the header words given.
std::vector<BYTE> Datagram(size_t length, BYTE code, BYTE mark1, BYTE mark2) {
  std::vector<BYTE> datagram(length, 0);
  if (length > 1) datagram[1] = code;
  if (length > 2) datagram[2] = mark1;
  if (length > 3) datagram[3] = mark2;
  return datagram;
}

TEST(SearchReplies, OnlyExactLengthsWithCodeAndMarkAreReplies) {
  // The search's own UDP socket, owned by a window of this thread; datagrams come over the
  // loopback interface from a sender of the test.
  TempDir temp;
  TovSrchAppIniFilename(WideFromUtf8(temp.file("ZULMON.INI")).c_str());
  Heard heard;
  HWND owner = CreateSearchOwner(&heard);
  ASSERT_NE(owner, nullptr);
  ASSERT_EQ(nsTovSrchOpenSock(nullptr, owner, kSearchUseUdp), 1);
  sockaddr_in to{};
  socklen_t length = sizeof(to);
  ASSERT_EQ(getsockname(udp_sock, reinterpret_cast<sockaddr*>(&to), &length), 0);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);

  struct Case {
    const char* name;
    std::vector<BYTE> datagram;
    int kind;
  } cases[] = {
      {"standard", Datagram(72, 0x02, 0x95, 0x06), kStandardReply},
      {"extended", Datagram(512, 0x02, 0x95, 0x06), kExtendedReply},
      {"71 bytes", Datagram(71, 0x02, 0x95, 0x06), kNoReply},
      {"73 bytes", Datagram(73, 0x02, 0x95, 0x06), kNoReply},
      {"511 bytes", Datagram(511, 0x02, 0x95, 0x06), kNoReply},
      {"513 bytes", Datagram(513, 0x02, 0x95, 0x06), kNoReply},
      {"1400 bytes", Datagram(1400, 0x02, 0x95, 0x06), kNoReply},
      {"mark 9507", Datagram(512, 0x02, 0x95, 0x07), kNoReply},
      {"mark 0695", Datagram(72, 0x02, 0x06, 0x95), kNoReply},
      {"code 3", Datagram(72, 0x03, 0x95, 0x06), kNoReply},
      {"a request", Datagram(88, 0x04, 0x95, 0x06), kNoReply},
      {"empty", {}, kNoReply},
      {"3 bytes", Datagram(3, 0x02, 0x95, 0x06), kNoReply},
  };
  std::vector<BYTE> highCode = Datagram(72, 0x02, 0x95, 0x06);
  highCode[0] = 0x01;  // code 0x0102

  int sender = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  std::vector<int> expected;
  for (const Case& c : cases) {
    ASSERT_EQ(sendto(sender, c.datagram.data(), c.datagram.size(), 0,
                     reinterpret_cast<sockaddr*>(&to), sizeof(to)),
              ssize_t(c.datagram.size()))
        << c.name;
    expected.push_back(c.kind);
  }
  sendto(sender, highCode.data(), highCode.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
  expected.push_back(kNoReply);
  close(sender);
  EXPECT_TRUE(PumpMessages([&] { return heard.kinds.size() >= expected.size(); }, 20000));
  EXPECT_EQ(heard.kinds, expected);

  // A socket that is not the search's, or an event with an error, is not read.
  BYTE buffer[kReplyBufferSize];
  EXPECT_EQ(
      nsTovSrchMsgAsync(owner, udp_sock + 1000, WSAMAKESELECTREPLY(FD_READ, 0), buffer, nullptr),
      kNoReply);
  EXPECT_EQ(nsTovSrchMsgAsync(owner, udp_sock, WSAMAKESELECTREPLY(FD_READ, 10050), buffer, nullptr),
            kNoReply);
  nsTovSrchCloseSock();
  EXPECT_EQ(udp_sock, INVALID_SOCKET);
  DestroyWindow(owner);
}

TEST(SearchChannels, IpxFailsCleanlyAndTheSearchGoesOnOverUdp) {
  TempDir temp;
  TovSrchAppIniFilename(WideFromUtf8(temp.file("ZULMON.INI")).c_str());
  Heard heard;
  HWND owner = CreateSearchOwner(&heard);
  EXPECT_EQ(nsOpenIpxSock(owner), 0);
  EXPECT_EQ(ipx_sock, INVALID_SOCKET);
  EXPECT_EQ(nsTovSrchOpenSock(nullptr, owner, kSearchUseUdp | kSearchUseIpx), 1);
  EXPECT_TRUE(bUseUdp && bUseIpx);
  EXPECT_NE(udp_sock, INVALID_SOCKET);
  EXPECT_EQ(ipx_sock, INVALID_SOCKET);
  EXPECT_EQ(nsSendIpxSearch(owner), 0);  // every IPX send fails, nothing breaks
  nsTovSrchCloseSock();
  EXPECT_EQ(udp_sock, INVALID_SOCKET);
  DestroyWindow(owner);
}

// The library reports devices on a thread of its own. The reporting thread never waits on
// the window's (which may be waiting for that thread to end); the device reaches the list on
// the window's thread, and one still waiting at the close is lost with the search.
TEST(SearchChannels, DevicesReportedOnAnotherThreadReachTheListOnTheWindowsThread) {
  Heard heard;
  HWND owner = CreateSearchOwner(&heard);
  auto device = [](BYTE last) {
    DiscoveredDevice d{};
    std::memcpy(d.name, "Lab printer of f", 16);  // no terminator
    const BYTE mac[6] = {0x02, 0x11, 0x22, 0x33, 0x44, last};
    std::memcpy(d.mac, mac, 6);
    const BYTE address[4] = {10, 61, 0, last};
    std::memcpy(d.address, address, 4);
    return d;
  };
  const DWORD from = DWORD(AF_INET) | DWORD(htons(631)) << 16;
  DiscoveredDevice first = device(2), late = device(3), here = device(4);

  // This thread serves no messages until the reporter has ended.
  std::thread([&] { Recieved(kDeviceFoundEvent, 0, &first, owner, 0, from); }).join();
  EXPECT_EQ(CountRows(owner), 0);
  ASSERT_TRUE(PumpMessages([&] { return CountRows(owner) == 1; }, 30000));
  std::vector<PrintServerInfo> servers = ListedServers(owner);
  ASSERT_EQ(servers.size(), 1u);
  EXPECT_EQ(Utf8FromWide(servers[0].ip), "10.61.0.2");
  EXPECT_EQ(Utf8FromWide(servers[0].secondName), "Lab printer of ");
  EXPECT_EQ(servers[0].port, 631);
  EXPECT_EQ(servers[0].kind, kKnownFromExtended);
  EXPECT_EQ(std::memcmp(servers[0].mac, first.mac, 6), 0);

  std::thread([&] { Recieved(kDeviceFoundEvent, 0, &late, owner, 0, from); }).join();
  nsTovSrchCloseSock();
  // On the window's own thread a device goes in at once.
  Recieved(kDeviceFoundEvent, 0, &here, owner, 0, from);
  EXPECT_EQ(CountRows(owner), 2);
  // The late device's message comes and brings nothing.
  ASSERT_TRUE(PumpMessages([&] { return heard.deviceMessages == 2; }, 30000));
  EXPECT_EQ(heard.devices, 1);
  servers = ListedServers(owner);
  ASSERT_EQ(servers.size(), 2u);
  for (const PrintServerInfo& s : servers) EXPECT_NE(s.mac[5], late.mac[5]);
  DestroyWindow(owner);
}

TEST(SearchChannels, SensingProgramRunsWithTheIniPathAndItsEndIsReported) {
  TempDir temp;
  std::string ini = temp.file("ZULMON.INI");
  std::string program = temp.file("lanscout.sh");
  WriteText(program,
            "#!/bin/sh\nprintf '[IPXNetWorks]\\nNETCOUNT=2\\nNet00=1234\\nNet01=beef\\n' > \"$1\"\n"
            "exit 7\n");
  chmod(program.c_str(), 0700);
  TovSrchAppIniFilename(WideFromUtf8(ini).c_str());
  std::u16string path = WideFromUtf8(program);
  std::memcpy(szLanScoutPathname, path.c_str(), (path.size() + 1) * sizeof(char16_t));
  Heard heard;
  HWND owner = CreateSearchOwner(&heard);
  nsTovSrchGetInifile(kSearchResetCounts);
  nsTovSrchOpenSock(nullptr, owner, kSearchSensedIpx | kSearchUseIpx);
  EXPECT_TRUE(PumpMessages([&] { return heard.lanScoutEnds == 1; }, 20000));
  EXPECT_EQ(heard.lanScoutCode, 7);
  EXPECT_EQ(nNetworkNumber, 2);
  EXPECT_EQ(lNetworkNumber[1], 0xbeefu);
  nsTovSrchCloseSock();
  std::memcpy(szLanScoutPathname, u"LANSCOUT.EXE", sizeof(u"LANSCOUT.EXE"));
  DestroyWindow(owner);
}

TEST(SearchChannels, OurSensingProgramFindsNoIpxNetwork) {
  const char* bin = std::getenv("HARBRANE_BIN");
  ASSERT_TRUE(bin && *bin) << "HARBRANE_BIN is not set";
  TempDir temp;
  std::string ini = temp.file("ZULMON.INI");
  WriteText(ini, "[IPXNetWorks]\nNETCOUNT=2\nNet00=1234\nNet01=beef\n[UserDefined]\nUDPCount=0\n");
  TovSrchAppIniFilename(WideFromUtf8(ini).c_str());
  std::u16string path = WideFromUtf8(std::string(bin) + "/Lanscout");
  std::memcpy(szLanScoutPathname, path.c_str(), (path.size() + 1) * sizeof(char16_t));
  Heard heard;
  HWND owner = CreateSearchOwner(&heard);
  nsTovSrchOpenSock(nullptr, owner, kSearchSensedIpx | kSearchUseIpx | kSearchResetCounts);
  EXPECT_TRUE(PumpMessages([&] { return heard.lanScoutEnds == 1; }, 20000));
  EXPECT_EQ(heard.lanScoutCode, 0);
  EXPECT_EQ(nNetworkNumber, 0);
  std::ifstream file(ini);
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "[IPXNetWorks]\nNETCOUNT=0\n[UserDefined]\nUDPCount=0\n");
  nsTovSrchCloseSock();
  std::memcpy(szLanScoutPathname, u"LANSCOUT.EXE", sizeof(u"LANSCOUT.EXE"));
  DestroyWindow(owner);
}

}  // namespace
