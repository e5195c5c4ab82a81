// Tests of the reachability test: the echo request's bytes and checksum, which answers count,
// and pings to this machine and to a silent host in a network namespace of the test's own.
#include "discovery/ping.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testing/child_process.h"
#include "testing/private_namespaces.h"

namespace {

WORD WordAt(const BYTE* packet, int offset) {
  WORD value;
  std::memcpy(&value, packet + offset, sizeof(value));
  return value;
}

TEST(Ping, ChecksumOfRfc1071) {
  // [rfc1071] 3: the words 0001 f203 f4f5 f6f7 sum to ddf2, so the checksum is 220d.
  const BYTE data[] = {0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7};
  WORD sum = checksum(data, sizeof(data));
  BYTE stored[2];
  std::memcpy(stored, &sum, sizeof(sum));
  EXPECT_EQ(stored[0], 0x22);
  EXPECT_EQ(stored[1], 0x0d);
  // An odd last byte counts as the high byte of a word padded with zero.
  const BYTE odd[] = {0x00, 0x01, 0xf2};
  sum = checksum(odd, sizeof(odd));
  std::memcpy(stored, &sum, sizeof(sum));
  EXPECT_EQ(stored[0], BYTE(~0xf2));
  EXPECT_EQ(stored[1], BYTE(~0x01));
}

TEST(Ping, EchoRequestOfEachAttemptSumsToZero) {
  BYTE packet[kIcmpEchoSize];
  fill_icmp_data(packet, kIcmpEchoSize);
  struct Case {
    WORD sequence;
    DWORD tick;
  } cases[] = {{0, 0}, {1, 0x12345678}, {2, 0xFFFFFFFF}, {3, 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sequence);
    PrepareEchoAttempt(packet, kIcmpEchoSize, c.sequence, c.tick);
    EXPECT_EQ(packet[kIcmpType], 8);
    EXPECT_EQ(packet[kIcmpCode], 0);
    EXPECT_EQ(WordAt(packet, kIcmpIdentifier), WORD(getpid()));
    EXPECT_EQ(WordAt(packet, kIcmpSequence), c.sequence);
    DWORD tick;
    std::memcpy(&tick, packet + kIcmpTickCount, sizeof(tick));
    EXPECT_EQ(tick, c.tick);
    for (int i = kIcmpData; i < kIcmpEchoSize; ++i) ASSERT_EQ(packet[i], 'E') << i;
    EXPECT_EQ(checksum(packet, kIcmpEchoSize), 0);  // as the receiver verifies it
  }
}

// An IP header of the given length (options zero) and an ICMP message after it.
std::vector<BYTE> Datagram(int headerLength, BYTE type, WORD identifier, int icmpLength = 8) {
  std::vector<BYTE> datagram(size_t(headerLength + icmpLength), 0);
  datagram[0] = BYTE(0x40 | (headerLength / 4));
  datagram[size_t(headerLength)] = type;
  std::memcpy(datagram.data() + headerLength + kIcmpIdentifier, &identifier, sizeof(identifier));
  return datagram;
}

TEST(Ping, OnlyAnEchoReplyToThisProcessCounts) {
  WORD own = PingIdentifier();
  struct Case {
    const char* name;
    std::vector<BYTE> datagram;
    int length;  // -1: the whole datagram
    int counts;
  } cases[] = {
      {"reply", Datagram(20, 0, own), -1, 1},
      {"reply after IP options", Datagram(24, 0, own), -1, 1},
      {"reply with data", Datagram(20, 0, own, 44), -1, 1},
      {"another process's reply", Datagram(20, 0, WORD(own + 1)), -1, 0},
      {"an echo request", Datagram(20, 8, own), -1, 0},
      {"destination unreachable", Datagram(20, 3, own), -1, 0},
      {"shorter than header and 8 bytes", Datagram(20, 0, own), 27, 0},
      {"options longer than the datagram", Datagram(60, 0, own), 40, 0},
      {"empty", Datagram(20, 0, own), 0, 0},
  };
  SocketAddress from{};
  for (const Case& c : cases) {
    int length = c.length < 0 ? int(c.datagram.size()) : c.length;
    EXPECT_EQ(decode_resp(c.datagram.data(), length, &from), c.counts) << c.name;
  }
}

// Whether this process may open an ICMP socket of either kind.
bool MayPing() {
  for (int type : {SOCK_RAW, SOCK_DGRAM}) {
    int s = socket(AF_INET, type | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (s >= 0) {
      close(s);
      return true;
    }
  }
  return false;
}

// This machine answers; a process that may open neither a raw ICMP socket nor an ICMP
// datagram socket (its group not in net.ipv4.ping_group_range) is told the test failed.
TEST(Ping, ThisMachineAnswers) {
  const int answered = MayPing() ? 1 : 0;
  EXPECT_EQ(SendPing("127.0.0.1"), answered);
  EXPECT_EQ(SendPing("localhost"), answered);
  EXPECT_EQ(SendPing("host name"), 0);  // neither a name nor an address
  EXPECT_EQ(SendPing(""), 0);
}

// In a child process with a network of its own: ICMP datagram sockets allowed to the groups
// from..to, then every right given up (the user and group nobody). What SendPing to this
// machine answered, after the raw socket's refusal.
std::string PingWithoutRights(unsigned from, unsigned to) {
  std::string error;
  if (!EnterPrivateNetwork(&error) || !SetPingGroupRange(from, to, &error)) {
    return "setup failed: " + error;
  }
  constexpr uid_t kNobody = 65534;
  if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) {
    return std::string("setup failed: giving up the rights: ") + std::strerror(errno);
  }
  int raw = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
  if (raw >= 0) {
    close(raw);
    return "setup failed: a raw socket without rights";
  }
  return "result=" + std::to_string(SendPing("127.0.0.1"));
}

TEST(Ping, WithoutRightsThroughTheDatagramSocketWhereTheSystemAllowsIt) {
  ASSERT_EQ(geteuid(), 0u)
      << "run as root (setup and CI do): a network namespace of its own needs root";
  struct Case {
    unsigned from, to;
    const char* result;
  } cases[] = {
      {0, 2147483647, "result=1"},  // every group, nobody's among them
      {1, 0, "result=0"},           // no group: the system's default, no ICMP socket at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " " + std::to_string(c.to));
    ChildOutcome outcome = RunInChild([&] { return PingWithoutRights(c.from, c.to); }, 60000);
    ASSERT_TRUE(outcome.ended);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.output, c.result);
  }
}

// What the silent host received: one line per echo request, "length sequence checksum-ok".
std::string DrainRequests(int listener) {
  std::ostringstream out;
  BYTE buffer[kIcmpReceiveSize];
  for (;;) {
    ssize_t length = recv(listener, buffer, sizeof(buffer), MSG_DONTWAIT);
    if (length <= 0) break;
    int header = (buffer[0] & 0x0F) * 4;
    const BYTE* icmp = buffer + header;
    int icmpLength = int(length) - header;
    if (icmpLength < 8 || icmp[kIcmpType] != kIcmpEchoRequest) continue;
    out << icmpLength << " " << WordAt(icmp, kIcmpSequence) << " "
        << (checksum(icmp, icmpLength) == 0 ? "ok" : "bad") << " "
        << (WordAt(icmp, kIcmpIdentifier) == PingIdentifier() ? "own" : "other") << "\n";
  }
  return out.str();
}

TEST(Ping, ASilentHostFailsAfterFourAttemptsOfASecond) {
  ASSERT_EQ(geteuid(), 0u)
      << "run as root (setup and CI do): network namespaces of its own need root";
  ChildOutcome outcome = RunInChild(
      [] {
        std::string error;
        int listener = -1;
        if (!EnterPrivateNetwork(&error) || !AddSilentTestHost(&listener, &error)) {
          return "setup failed: " + error;
        }
        auto start = std::chrono::steady_clock::now();
        int result = SendPing(kTestHostAddress);
        auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
        // The host's own address answers as a check that the network is up.
        int peer = SendPing(kTestHostPeer);
        std::string requests = DrainRequests(listener);
        close(listener);
        return "result=" + std::to_string(result) + "\nms=" + std::to_string(took.count()) +
               "\npeer=" + std::to_string(peer) + "\n" + requests;
      },
      120000);
  ASSERT_TRUE(outcome.ended);
  ASSERT_EQ(outcome.status, 0);
  ASSERT_EQ(outcome.output.find("setup failed"), std::string::npos) << outcome.output;
  std::istringstream lines(outcome.output);
  std::string result, took, peer;
  std::getline(lines, result);
  std::getline(lines, took);
  std::getline(lines, peer);
  EXPECT_EQ(result, "result=0");
  EXPECT_EQ(peer, "peer=1");
  long ms = std::stol(took.substr(3));
  EXPECT_GE(ms, 3500);   // four attempts, each waiting its second
  EXPECT_LT(ms, 60000);  // and no more than a bounded wait
  // The host got every request, each checksum verifying to zero.
  std::string requests((std::istreambuf_iterator<char>(lines)), std::istreambuf_iterator<char>());
  EXPECT_EQ(requests, "44 0 ok own\n44 1 ok own\n44 2 ok own\n44 3 ok own\n");
}

}  // namespace
