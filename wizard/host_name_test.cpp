// Tests of the dotted-address reader and of host names through the system's resolver (in a
// child process whose resolver reads /etc/hosts only, so that no name reaches DNS).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/socket_calls.h"
#include "platform/text.h"
#include "testing/child_process.h"
#include "testing/private_namespaces.h"
#include "wizard/field_checks.h"

namespace {

TEST(MyInetAddr, DottedAddresses) {
  struct Case {
    const char16_t* text;
    DWORD address;  // host byte order; all ones: not an address
  } cases[] = {
      {u"10.0.0.5", 0x0A000005},
      {u"192.168.001.1", 0xC0A80101},
      {u"0.0.0.0", 0},
      {u"255.255.255.254", 0xFFFFFFFE},
      {u"255.255.255.255", 0},  // accepted, told apart from the refusal
      {u"1.2.3", 0xFFFFFFFF},
      {u"1.2.3.256", 0xFFFFFFFF},
      {u"300.1.1.1", 0xFFFFFFFF},
      {u"1.2.3.4.5", 0xFFFFFFFF},
      {u"1.2.3.4.", 0xFFFFFFFF},
      {u"1..2.3", 0xFFFFFFFF},
      {u"1.2.3.4 ", 0xFFFFFFFF},
      {u"1.2.3.4a", 0xFFFFFFFF},
      {u"1.2.3.0x4", 0xFFFFFFFF},
      {u"+1.2.3.4", 0xFFFFFFFF},
      {u"1.2.3.0004", 0xFFFFFFFF},
      {u"printer", 0xFFFFFFFF},
      {u"", 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    DWORD expected = c.address == 0xFFFFFFFF ? 0xFFFFFFFF : htonl(c.address);
    EXPECT_EQ(my_inet_addr(c.text), expected) << Utf8FromWide(c.text);
  }
  EXPECT_EQ(my_inet_addr(nullptr), 0xFFFFFFFFu);
}

// The names the resolver was asked for.
std::vector<std::string> gAsked;
int CountingGetaddrinfo(const char* node, const char* service, const addrinfo* hints,
                        addrinfo** result) {
  gAsked.push_back(node ? node : "");
  return ::getaddrinfo(node, service, hints, result);
}

TEST(IsHostName, DottedAddressesAndNamesOfTheResolver) {
  ASSERT_EQ(geteuid(), 0u)
      << "run as root (setup and CI do): a resolver of its own (mount namespace) needs root";
  struct Case {
    const char* text;
    bool accepted;
    bool resolver;  // whether the text went to the resolver
  } cases[] = {
      {"10.0.0.5", true, false},
      {"0.0.0.0", true, false},
      {"255.255.255.255", false, false},  // no TCP connection can go to a broadcast address
      {"224.0.0.1", false, false},        // nor to a multicast group
      {"239.255.255.250", false, false},
      {"010.0.0.5", false, false},  // octal to the resolver, decimal here
      {"localhost", true, true},
      {"LOCALHOST", true, true},
      {"1.2.3", true, true},  // the resolver's short form of 1.2.0.3
      {"1.2.3.256", false, true},
      {"printer.example.invalid", false, true},
      {"no such host", false, true},
      {"::1", false, true},  // the ports reach IPv4 addresses only
      {"", false, false},
  };
  ChildOutcome outcome = RunInChild(
      [&] {
        std::string error;
        if (!UseFilesOnlyResolver(&error)) return "setup failed: " + error;
        SocketCalls calls = GetSystemSocketCalls();
        calls.getaddrinfo = CountingGetaddrinfo;
        SetSocketCalls(&calls);
        std::ostringstream out;
        for (const Case& c : cases) {
          gAsked.clear();
          BOOL accepted = IsHostName(WideFromUtf8(c.text).c_str());
          out << c.text << "|" << accepted << "|" << gAsked.size() << "\n";
        }
        SetSocketCalls(nullptr);
        return out.str();
      },
      60000);
  ASSERT_TRUE(outcome.ended);
  ASSERT_EQ(outcome.status, 0);
  ASSERT_EQ(outcome.output.find("setup failed"), std::string::npos) << outcome.output;
  std::istringstream lines(outcome.output);
  for (const Case& c : cases) {
    std::string line;
    ASSERT_TRUE(std::getline(lines, line)) << c.text;
    std::string expected =
        std::string(c.text) + "|" + (c.accepted ? "1" : "0") + "|" + (c.resolver ? "1" : "0");
    EXPECT_EQ(line, expected);
  }
}

}  // namespace
