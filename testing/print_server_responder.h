// A print server of the search protocol for tests: answers the standard and the extended
// request on UDP port 1063 with a configurable identity, and can send malformed, foreign,
// duplicate and flooding datagrams with its replies.
#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/win_types.h"

struct ResponderIdentity {
  std::string name;        // server name
  std::string secondName;  // extended replies only
  BYTE mac[6] = {0x00, 0x80, 0x92, 0x00, 0x00, 0x01};
  BYTE address[4] = {0, 0, 0, 0};  // the IPv4 address the reply names
  bool mailPrinting = false;
  bool mailValid[3] = {false, false, false};
  std::string mail[3];
};

struct ResponderBehaviour {
  bool answerStandard = true;
  bool answerExtended = true;
  int copies = 1;  // each reply sent this many times
  // Datagrams sent before the replies, for each request.
  std::vector<std::vector<BYTE>> before;
  // Extended replies for each request, their MAC addresses (locally administered) counted
  // up from one request to the next.
  int flood = 0;
};

// The 72-byte standard and 512-byte extended replies of the identity. Texts longer than
// their fields fill them without a terminator.
std::vector<BYTE> StandardReplyOf(const ResponderIdentity& identity);
std::vector<BYTE> ExtendedReplyOf(const ResponderIdentity& identity);

class PrintServerResponder {
 public:
  PrintServerResponder() = default;
  ~PrintServerResponder() { Stop(); }
  PrintServerResponder(const PrintServerResponder&) = delete;
  PrintServerResponder& operator=(const PrintServerResponder&) = delete;

  // Binds UDP port `port` on any address of the network namespace `netns` (a descriptor of
  // /proc/.../ns/net; -1: this thread's), then answers on a thread of its own until Stop.
  // Must be called from a thread that may switch namespaces (setns) and back.
  bool Start(const ResponderIdentity& identity, const ResponderBehaviour& behaviour, int netns,
             std::string* error, unsigned short port = 1063);
  void Stop();
  int StandardRequests() const { return standard_; }
  int ExtendedRequests() const { return extended_; }
  int OtherDatagrams() const { return other_; }

 private:
  void Serve();
  ResponderIdentity identity_;
  ResponderBehaviour behaviour_;
  int socket_ = -1;
  int stop_[2] = {-1, -1};
  std::thread thread_;
  std::atomic<int> standard_{0}, extended_{0}, other_{0};
  int floodNext_ = 0;
};
