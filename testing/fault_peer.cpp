// Test servers on loopback that misbehave on purpose, each running on a thread of its own.
#include "testing/fault_peer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/clock.h"
#include "testing/sha256.h"

namespace {

using Steady = std::chrono::steady_clock;

// Plays a server that misbehaves as its PeerScript says. The constructor binds and listens, then
// one thread in Run polls the wake event, the listener and the sessions. Accept creates sessions,
// Serve sends pending output and reads as the kind demands, and Finish closes. Sessions belong to
// that thread alone, while connections_, stop_ and reading_ are shared with the test under mutex_.
// What a session receives is copied to its entry in connections_, and changed_ wakes a waiting
// test.
constexpr size_t kReadChunk = 65536;

PeerScript ScriptOf(PeerKind kind) {
  PeerScript script;
  script.kind = kind;
  return script;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, PeerEnd end) {
  switch (end) {
    case PeerEnd::kOpen:
      return out << "open";
    case PeerEnd::kEof:
      return out << "end of data";
    case PeerEnd::kError:
      return out << "error";
    case PeerEnd::kClosedByPeer:
      return out << "closed by the peer";
  }
  return out << int(end);
}

PeerScript SinkPeer() {
  return ScriptOf(PeerKind::kSink);
}

// Reads nothing until StartReading is called. A small receive buffer makes the client's sends
// stall after fewer bytes.
PeerScript NeverReadingPeer(int receiveBuffer, std::string greeting) {
  PeerScript script = ScriptOf(PeerKind::kNeverRead);
  script.receiveBuffer = receiveBuffer;
  script.greeting = std::move(greeting);
  return script;
}

// bytes is what a session may read per interval. After slowReads such budgets it reads without a
// limit; with slowReads 0 it stays slow.
PeerScript SlowPeer(size_t bytes, DWORD interval, size_t slowReads, int receiveBuffer) {
  PeerScript script = ScriptOf(PeerKind::kReadSlowly);
  script.bytes = bytes;
  script.interval = interval;
  script.slowReads = slowReads;
  script.receiveBuffer = receiveBuffer;
  return script;
}

PeerScript ClosingPeer(size_t afterBytes) {
  PeerScript script = ScriptOf(PeerKind::kCloseAfter);
  script.bytes = afterBytes;
  return script;
}

PeerScript ResettingPeer(size_t afterBytes) {
  PeerScript script = ScriptOf(PeerKind::kResetAfter);
  script.bytes = afterBytes;
  return script;
}

PeerScript RefusingPeer() {
  return ScriptOf(PeerKind::kRefuse);
}

PeerScript LpdPeer(std::vector<LpdStep> steps) {
  PeerScript script = ScriptOf(PeerKind::kLpd);
  script.lpd = std::move(steps);
  return script;
}

// One accepted connection, owned by the peer thread.
struct FaultPeer::Session {
  // Becomes -1 in Finish, which is how Run recognises a session to delete.
  int fd = -1;
  // Place in connections_. It stays valid because entries are added there and not removed.
  size_t index = 0;
  std::string out;  // bytes still to send to the client
  Sha256 digest;
  uint64_t bytes = 0;
  FILE* record = nullptr;
  // kReadSlowly: every interval the session may read another budget of bytes.
  uint64_t nextGrant = 0;  // clock tick of the next budget
  size_t budget = 0;       // bytes it may still read now
  size_t grants = 0;
  // kLpd
  size_t step = 0;
  std::string input;     // received, not yet taken by a step
  std::string lastLine;  // the last line read, for the count it announces
  // Bytes the current step has taken so far. A step may need several reads, and 0 means that it
  // has taken nothing yet.
  uint64_t stepBytes = 0;
};

FaultPeer::FaultPeer(PeerScript script) : script_(std::move(script)) {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listener_ < 0) return;
  int on = 1;
  setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  // Accepted sockets inherit the buffer size; set before listening so the window fits it.
  if (script_.receiveBuffer > 0) {
    setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &script_.receiveBuffer,
               sizeof(script_.receiveBuffer));
  }
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(script_.port);
  if (inet_pton(AF_INET, script_.address.c_str(), &local.sin_addr) != 1) return;
  if (bind(listener_, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0) return;
  // With port 0 in the script the system chooses a free one, so the real number is read back.
  socklen_t length = sizeof(local);
  getsockname(listener_, reinterpret_cast<sockaddr*>(&local), &length);
  port_ = ntohs(local.sin_port);
  // A refusing peer keeps the port bound, so that no one else takes it, but never listens.
  if (script_.kind == PeerKind::kRefuse) {
    ok_ = true;
    return;
  }
  if (listen(listener_, 64) != 0) return;
  wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_ < 0) return;
  ok_ = true;
  // Started last, since Run uses the listener and the wake event from its first round on.
  thread_ = std::thread([this] { Run(); });
}

FaultPeer::~FaultPeer() {
  {
    // The flag is set before the wake, so the woken loop finds it. The thread is joined before the
    // descriptors it polls are closed.
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  Wake();
  if (thread_.joinable()) thread_.join();
  if (wake_ >= 0) close(wake_);
  if (listener_ >= 0) close(listener_);
}

sockaddr_in FaultPeer::address() const {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port_);
  inet_pton(AF_INET, script_.address.c_str(), &address.sin_addr);
  return address;
}

std::vector<PeerConnection> FaultPeer::Connections() {
  std::lock_guard<std::mutex> lock(mutex_);
  return connections_;
}

bool FaultPeer::WaitFor(const std::function<bool(const std::vector<PeerConnection>&)>& check,
                        int timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  // check runs with mutex_ held, so it must not call Connections or another method that locks it.
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [&] { return check(connections_); });
}

bool FaultPeer::WaitForConnections(size_t count, int timeoutMs) {
  return WaitFor([count](const auto& all) { return all.size() >= count; }, timeoutMs);
}

PeerConnection FaultPeer::WaitForEnd(size_t index, int timeoutMs) {
  // The result of the wait is not needed: after a time-out the entry is returned as it stands, its
  // end still kOpen. An index that no connection has reached gives a default PeerConnection.
  WaitFor(
      [index](const auto& all) { return all.size() > index && all[index].end != PeerEnd::kOpen; },
      timeoutMs);
  std::lock_guard<std::mutex> lock(mutex_);
  return index < connections_.size() ? connections_[index] : PeerConnection{};
}

void FaultPeer::StartReading() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    reading_ = true;
  }
  // Run reads the flag once a round, so a sleeping poll has to be ended for it to take effect.
  Wake();
}

void FaultPeer::Wake() {
  if (wake_ < 0) return;
  // An eventfd takes an eight-byte count and adds it up, so several wakes before the next round
  // merge into one.
  uint64_t one = 1;
  [[maybe_unused]] ssize_t ignored = write(wake_, &one, sizeof(one));
}

void FaultPeer::Run() {
  Steady::time_point deadline = Steady::now() + std::chrono::milliseconds(script_.lifetimeMs);
  std::vector<pollfd> entries;
  for (;;) {
    bool reading;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stop_) break;
      reading = reading_;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now());
    // The lifetime ends the thread even if the test never stops the peer.
    if (left.count() <= 0) break;
    int timeout = int(std::min<int64_t>(left.count(), INT_MAX));

    // A session that neither reads now nor has output stays out of the poll, so that a
    // connection in error does not wake the loop while it is meant to be left alone.
    entries.assign({{wake_, POLLIN, 0}, {listener_, POLLIN, 0}});
    uint64_t tick = GetTickCount64();
    for (Session* session : sessions_) {
      short events = session->out.empty() ? 0 : POLLOUT;
      bool wantsRead = true;
      if (script_.kind == PeerKind::kNeverRead) wantsRead = reading;
      if (script_.kind == PeerKind::kReadSlowly && !ReadsFreely(*session)) {
        // A new budget comes only when the old one is spent and the interval is over, so unused
        // time does not pile up. With 100 bytes and an interval of 50, a session accepted at tick
        // 1000 may read 100 bytes from tick 1050 and the next 100 from tick 1100 at the earliest.
        if (session->budget == 0 && tick >= session->nextGrant) {
          session->budget = script_.bytes;
          session->nextGrant = tick + script_.interval;
          ++session->grants;
        }
        wantsRead = session->budget > 0;
        if (!wantsRead) {
          // The interval counts in ticks of GetTickCount64 but poll waits in real time, so the
          // remainder is converted before it may shorten the wait.
          timeout = std::min<int>(timeout, int(ScaleWaitToReal(DWORD(session->nextGrant - tick))));
        }
      }
      if (wantsRead) events |= POLLIN;
      // poll skips a negative descriptor. The entry is added all the same, so that session i is
      // always found at entry i + 2.
      entries.push_back({events ? session->fd : -1, events, 0});
    }

    // After an interrupted poll the revents are still zero, and the round passes without serving
    // anyone.
    if (poll(entries.data(), entries.size(), timeout) < 0 && errno != EINTR) break;
    if (entries[0].revents) {
      // Reading resets the counter; otherwise the event would stay readable and the loop would
      // spin.
      uint64_t count;
      [[maybe_unused]] ssize_t ignored = read(wake_, &count, sizeof(count));
    }
    // Accept appends sessions that had no entry in this poll, so the loop below stops at the count
    // taken before it.
    size_t existing = sessions_.size();
    if (entries[1].revents & POLLIN) Accept();
    for (size_t i = 0; i < existing; ++i) {
      if (entries[i + 2].revents && sessions_[i]->fd >= 0)
        Serve(*sessions_[i], entries[i + 2].revents);
    }
    // Drop the sessions that have ended.
    auto ended = std::remove_if(sessions_.begin(), sessions_.end(), [](Session* session) {
      if (session->fd >= 0) return false;
      // remove_if tests each element exactly once, so each ended session is deleted once. The
      // stale pointers left behind are erased without being followed.
      delete session;
      return true;
    });
    sessions_.erase(ended, sessions_.end());
  }

  // Stopped or out of time: close what is left.
  for (Session* session : sessions_) {
    Finish(*session, PeerEnd::kClosedByPeer, 0, false);
    delete session;
  }
  sessions_.clear();
}

void FaultPeer::Accept() {
  for (;;) {
    // The listener does not block, so the loop takes all the waiting connections and leaves when
    // there are no more.
    int fd = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    auto* session = new Session;
    session->fd = fd;
    session->out = script_.greeting;
    // A slow session starts without a budget and reads nothing during its first interval.
    session->nextGrant = GetTickCount64() + script_.interval;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      session->index = connections_.size();
      connections_.emplace_back();
      // The digest of no bytes, so that a connection that sends nothing still has a value to
      // compare.
      connections_.back().sha256 = Sha256().Finish();
    }
    if (!script_.recordFolder.empty()) {
      std::string path = script_.recordFolder + "/conn" + std::to_string(session->index);
      session->record = std::fopen(path.c_str(), "wb");
    }
    // Listed before it is served, because Serve may already finish it, and Run deletes just what
    // it finds in the list.
    sessions_.push_back(session);
    changed_.notify_all();
    // A peer that closes after 0 bytes does so as soon as its greeting is out.
    Serve(*session, 0);
  }
}

void FaultPeer::Serve(Session& session, short revents) {
  // Output first: greetings and acknowledgements.
  while (!session.out.empty()) {
    // Without MSG_NOSIGNAL, sending to a client that has gone would raise SIGPIPE and could end
    // the whole test process.
    ssize_t sent =
        send(session.fd, session.out.data(), session.out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0) {
      // The socket's buffer is full. The rest stays in out, for which Run asks for POLLOUT.
      if (errno == EAGAIN || errno == EWOULDBLOCK) break;
      Finish(session, PeerEnd::kError, errno, false);
      return;
    }
    session.out.erase(0, size_t(sent));
  }

  // poll reports errors and hang-ups unasked. They count as readable because the receive is what
  // turns them into an error or an end of data.
  bool readable = (revents & (POLLIN | POLLERR | POLLHUP)) != 0;
  switch (script_.kind) {
    case PeerKind::kSink:
    case PeerKind::kNeverRead:
      if (readable) ReadInto(session, SIZE_MAX);
      break;
    case PeerKind::kReadSlowly:
      if (readable && ReadsFreely(session)) {
        ReadInto(session, SIZE_MAX);
      } else if (readable && session.budget > 0) {
        session.budget -= ReadInto(session, session.budget);
      }
      break;
    case PeerKind::kCloseAfter:
    case PeerKind::kResetAfter:
      if (readable && session.bytes < script_.bytes) {
        // Never reads past the limit: with 10 bytes asked for and 6 received, at most 4 more are
        // taken.
        ReadInto(session, size_t(script_.bytes - session.bytes));
      }
      // The receive may have finished the session already, hence the check of fd. Waiting for out
      // to empty lets the greeting go out in full.
      if (session.fd >= 0 && session.bytes >= script_.bytes && session.out.empty()) {
        Finish(session, PeerEnd::kClosedByPeer, 0, script_.kind == PeerKind::kResetAfter);
      }
      break;
    case PeerKind::kLpd:
      if (readable) {
        ReadInto(session, SIZE_MAX);
        if (session.fd >= 0) RunLpd(session);
      }
      break;
    case PeerKind::kRefuse:
      break;
  }
}

bool FaultPeer::ReadsFreely(const Session& session) const {
  // The last budget must be used up as well: with slowReads 3, the free reading begins once the
  // third budget is spent.
  return script_.slowReads && session.grants >= script_.slowReads && session.budget == 0;
}

// One receive of at most limit bytes; records them. Returns the count (0 when nothing was
// waiting or the connection has ended).
size_t FaultPeer::ReadInto(Session& session, size_t limit) {
  char buffer[kReadChunk];
  ssize_t got = recv(session.fd, buffer, std::min(limit, sizeof(buffer)), MSG_DONTWAIT);
  if (got < 0) {
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      Finish(session, PeerEnd::kError, errno, false);
    }
    return 0;
  }
  if (got == 0) {
    // The end of a step that reads to the end is answered as the step says.
    int reply = kLpdClose;
    // A client that has shut down just its sending side can still receive this reply. Any other
    // end of data closes without one.
    if (script_.kind == PeerKind::kLpd && session.step < script_.lpd.size() &&
        script_.lpd[session.step].read == LpdRead::kToEnd) {
      reply = script_.lpd[session.step].reply;
    }
    if (reply >= 0) {
      char byte = char(reply);
      send(session.fd, &byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    Finish(session, PeerEnd::kEof, 0, reply == kLpdReset);
    return 0;
  }
  session.bytes += uint64_t(got);
  session.digest.Update(buffer, size_t(got));
  if (session.record) std::fwrite(buffer, 1, size_t(got), session.record);
  if (script_.kind == PeerKind::kLpd) session.input.append(buffer, size_t(got));
  {
    std::lock_guard<std::mutex> lock(mutex_);
    PeerConnection& connection = connections_[session.index];
    connection.bytes = session.bytes;
    if (script_.keepData) connection.data.append(buffer, size_t(got));
    // Finish is applied to a copy, so the running digest can take further bytes.
    connection.sha256 = Sha256(session.digest).Finish();
  }
  changed_.notify_all();
  return size_t(got);
}

// Hands the received input to the steps of the script, replying after each completed step.
void FaultPeer::RunLpd(Session& session) {
  auto appendPart = [&](size_t step, std::string_view bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto& parts = connections_[session.index].parts;
    if (parts.size() <= step) parts.resize(step + 1);
    parts[step].append(bytes);
  };

  // With the input used up but steps left, the next step is still entered once: it takes nothing,
  // gets an empty part and leaves the loop.
  while (!session.input.empty() || session.step < script_.lpd.size()) {
    if (session.step >= script_.lpd.size()) {
      // Past the script: whatever else arrives is kept as one more part.
      appendPart(script_.lpd.size(), session.input);
      session.input.clear();
      break;
    }
    const LpdStep& step = script_.lpd[session.step];
    bool complete = false;
    if (step.read == LpdRead::kLine) {
      // The line is kept whole for a following kAnnounced step.
      if (session.stepBytes == 0) session.lastLine.clear();
      size_t end = session.input.find('\n');
      // Takes the line with its newline, or all there is if the newline has not come yet; the next
      // read then continues the same line.
      size_t take = end == std::string::npos ? session.input.size() : end + 1;
      appendPart(session.step, std::string_view(session.input).substr(0, take));
      session.lastLine.append(session.input, 0, take);
      session.input.erase(0, take);
      session.stepBytes += take;
      complete = end != std::string::npos;
    } else if (step.read == LpdRead::kAnnounced) {
      // The count follows the command byte of the last line; one end byte comes after it.
      const char* count = session.lastLine.c_str() + (session.lastLine.empty() ? 0 : 1);
      // strtoull stops at the first character that is no digit. A line of a command byte, 125, a
      // blank and a name gives 125, so 126 bytes are wanted.
      uint64_t wanted = std::strtoull(count, nullptr, 10) + 1;
      // Takes no more than the step still lacks; what follows in the input belongs to the next
      // step.
      size_t take = size_t(std::min<uint64_t>(wanted - session.stepBytes, session.input.size()));
      appendPart(session.step, std::string_view(session.input).substr(0, take));
      session.input.erase(0, take);
      session.stepBytes += take;
      complete = session.stepBytes >= wanted;
    } else {
      appendPart(session.step, session.input);
      session.input.clear();
      break;  // until the client closes
    }
    if (!complete) break;

    // The step is closed before the reply goes out, so the next input starts a fresh one.
    session.stepBytes = 0;
    ++session.step;
    if (step.reply == kLpdClose || step.reply == kLpdReset) {
      Finish(session, PeerEnd::kClosedByPeer, 0, step.reply == kLpdReset);
      return;
    }
    if (step.reply >= 0) {
      session.out.push_back(char(step.reply));
      // With revents 0, Serve just sends and neither reads nor comes back here. A failed send
      // finishes the session, which the next line checks.
      Serve(session, 0);
      if (session.fd < 0) return;
    }
  }
}

void FaultPeer::Finish(Session& session, PeerEnd end, int error, bool reset) {
  // A repeated call changes nothing, so the first end recorded is the one that stays.
  if (session.fd < 0) return;
  if (reset) {
    // Lingering for zero seconds makes close drop unsent data and send a reset instead of an
    // orderly end.
    linger now{1, 0};
    setsockopt(session.fd, SOL_SOCKET, SO_LINGER, &now, sizeof(now));
  }
  close(session.fd);
  session.fd = -1;
  // Closed before the end is published, so that a test woken by it finds the file written out.
  if (session.record) std::fclose(session.record);
  session.record = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    PeerConnection& connection = connections_[session.index];
    connection.end = end;
    connection.error = error;
  }
  changed_.notify_all();
}
