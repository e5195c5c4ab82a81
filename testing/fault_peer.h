// Test servers on loopback that misbehave on purpose: they accept and never read, read
// slowly, close or reset after some bytes, refuse, record everything, or play an LPD script.
#pragma once

#include <netinet/in.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/win_types.h"

// One step of an LPD-like exchange: what the peer reads, then the reply it sends.
enum class LpdRead {
  kLine,       // up to and including "\n"
  kAnnounced,  // the count announced by the last line (after its first byte), then one end byte
  kToEnd,      // everything until the client ends its data; the reply answers that end
};
constexpr int kLpdNoReply = -1;  // send nothing
constexpr int kLpdClose = -2;    // close the connection instead of replying
constexpr int kLpdReset = -3;    // reset the connection instead of replying

struct LpdStep {
  LpdRead read;
  int reply;  // the byte to send (0-255), or one of the kLpd values above
};

// What the peer does with each connection it accepts.
enum class PeerKind {
  kSink,        // reads everything until the client closes
  kNeverRead,   // accepts and reads nothing until StartReading (then a sink)
  kReadSlowly,  // reads bytes each interval (clock ms); a sink after slowReads intervals
  kCloseAfter,  // reads bytes, then closes
  kResetAfter,  // reads bytes, then resets (SO_LINGER 0)
  kLpd,         // runs the lpd script, then reads to the end
  kRefuse,      // a bound port that does not listen: connections are refused
};

struct PeerScript {
  PeerKind kind = PeerKind::kSink;
  size_t bytes = 0;          // kReadSlowly: per interval; kCloseAfter, kResetAfter: before closing
  DWORD interval = 0;        // kReadSlowly: clock ms between budgets of bytes
  size_t slowReads = 0;      // kReadSlowly: intervals before turning into a sink (0: never)
  std::string greeting;      // sent to the client at accept
  std::vector<LpdStep> lpd;  // kLpd
  bool keepData = true;      // keep the received bytes in memory
  std::string recordFolder;  // when set, connection i is also written to <folder>/conn<i>
  int receiveBuffer = 0;     // SO_RCVBUF of the accepted sockets (0: the system's, growing)
  std::string address = "127.0.0.1";
  WORD port = 0;            // 0: an ephemeral port
  int lifetimeMs = 180000;  // real time after which the peer closes everything and ends
};

// Scripts of the usual kinds; adjust the other fields afterwards.
PeerScript SinkPeer();
PeerScript NeverReadingPeer(int receiveBuffer = 0, std::string greeting = "");
PeerScript SlowPeer(size_t bytes, DWORD interval, size_t slowReads = 0, int receiveBuffer = 0);
PeerScript ClosingPeer(size_t afterBytes);
PeerScript ResettingPeer(size_t afterBytes);
PeerScript RefusingPeer();
PeerScript LpdPeer(std::vector<LpdStep> steps);

// How a connection ended, seen from the peer.
enum class PeerEnd { kOpen, kEof, kError, kClosedByPeer };
std::ostream& operator<<(std::ostream& out, PeerEnd end);

struct PeerConnection {
  uint64_t bytes = 0;  // received
  std::string data;    // received bytes (when keepData)
  std::string sha256;  // of the received bytes (so far, while open)
  PeerEnd end = PeerEnd::kOpen;
  int error = 0;                   // errno of the read that ended it (kError)
  std::vector<std::string> parts;  // kLpd: the bytes read in each step (and any rest)
};

class FaultPeer {
 public:
  explicit FaultPeer(PeerScript script);
  ~FaultPeer();
  FaultPeer(const FaultPeer&) = delete;
  FaultPeer& operator=(const FaultPeer&) = delete;

  bool ok() const { return ok_; }
  WORD port() const { return port_; }
  sockaddr_in address() const;

  // A copy of the connections accepted so far, in accept order.
  std::vector<PeerConnection> Connections();
  // Waits (at most timeoutMs real ms) until check holds for the connections; true if it did.
  bool WaitFor(const std::function<bool(const std::vector<PeerConnection>&)>& check,
               int timeoutMs = 60000);
  bool WaitForConnections(size_t count, int timeoutMs = 60000);
  // Waits until connection index has ended (or timeoutMs passed) and returns it.
  PeerConnection WaitForEnd(size_t index, int timeoutMs = 60000);
  // kNeverRead: from now on read like a sink.
  void StartReading();

 private:
  struct Session;
  void Run();
  void Wake();
  void Accept();
  void Serve(Session& session, short revents);
  size_t ReadInto(Session& session, size_t limit);
  bool ReadsFreely(const Session& session) const;
  void RunLpd(Session& session);
  void Finish(Session& session, PeerEnd end, int error, bool reset);

  PeerScript script_;
  int listener_ = -1;
  int wake_ = -1;
  WORD port_ = 0;
  bool ok_ = false;
  std::thread thread_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<PeerConnection> connections_;  // guarded by mutex_
  bool stop_ = false;                        // guarded by mutex_
  bool reading_ = false;                     // guarded by mutex_

  std::vector<Session*> sessions_;  // the peer thread's own
};
