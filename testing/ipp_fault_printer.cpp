// An IPP printer of our own on loopback: HTTP/1.1 requests with Content-Length or chunked
// bodies, IPP/1.0 replies to Get-Printer-Attributes and Print-Job (RFC 8010, RFC 8011).
#include "testing/ipp_fault_printer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

namespace {

constexpr unsigned kPrintJob = 0x0002;
constexpr unsigned kGetPrinterAttributes = 0x000B;
// A small receive buffer, so that a body held unread soon stops its sender.
constexpr int kReceiveBuffer = 4096;

// Big-endian, as IPP wants its 16-bit numbers: 300 becomes 0x01 0x2C. Higher bits are dropped, so
// Integer and Reply split 32-bit values into two calls.
std::string Word(unsigned value) {
  return {char((value >> 8) & 0xFF), char(value & 0xFF)};
}
std::string Attribute(int tag, const std::string& name, const std::string& value) {
  return std::string(1, char(tag)) + Word(unsigned(name.size())) + name +
         Word(unsigned(value.size())) + value;
}
std::string Integer(int tag, const std::string& name, uint32_t value) {
  return Attribute(tag, name, Word(value >> 16) + Word(value & 0xFFFF));
}

// The length of the IPP message at the start of body (up to its end-of-attributes tag), or 0
// while it is not complete.
size_t MessageLength(const std::string& body) {
  // The first 8 bytes are the fixed header, so a nonzero result also guarantees that bytes 2 to 7,
  // the operation and request id, can be read.
  size_t at = 8;
  while (at < body.size()) {
    auto tag = static_cast<unsigned char>(body[at++]);
    if (tag == 0x03) return at;
    // Tags below 0x10 only open an attribute group; no name or value follows them.
    if (tag < 0x10) continue;
    // Steps over the name, then the value, each behind a 2-byte length. A 3-byte name and a 2-byte
    // value advance by 2+3 and 2+2, so 9 bytes after the tag.
    for (int part = 0; part < 2; ++part) {
      if (at + 2 > body.size()) return 0;
      size_t length = size_t(static_cast<unsigned char>(body[at])) << 8 |
                      static_cast<unsigned char>(body[at + 1]);
      // This may land past the end of body when the value is still arriving; the loop then ends
      // and the result is 0.
      at += 2 + length;
    }
  }
  return 0;
}

// Buffered reads from a connection that stop when the printer stops.
class Reader {
 public:
  Reader(int connection, int wake) : connection_(connection), wake_(wake) {}

  bool Line(std::string* line) {
    for (;;) {
      // Searches the whole buffer again after each Fill, so a "\r\n" split between two reads is
      // still found.
      size_t end = in_.find("\r\n");
      if (end != std::string::npos) {
        *line = in_.substr(0, end);
        in_.erase(0, end + 2);
        return true;
      }
      if (!Fill()) return false;
    }
  }
  bool Exact(size_t count, std::string* out) {
    while (in_.size() < count) {
      if (!Fill()) return false;
    }
    out->append(in_, 0, count);
    in_.erase(0, count);
    return true;
  }
  // At most count bytes, at least one.
  bool Some(size_t count, std::string* out) {
    // Hands out whatever is buffered before reading more, which lets ReadRequest look at the
    // message while most of the body is still unsent.
    if (in_.empty() && !Fill()) return false;
    size_t taken = in_.size() < count ? in_.size() : count;
    out->append(in_, 0, taken);
    in_.erase(0, taken);
    return true;
  }

 private:
  // Blocks until the connection has data or the wake pipe is readable, and adds one read to in_.
  // End of stream, an error and a stopping printer all return false.
  bool Fill() {
    pollfd entries[2] = {{connection_, POLLIN, 0}, {wake_, POLLIN, 0}};
    for (;;) {
      int ready = poll(entries, 2, -1);
      if (ready < 0 && errno == EINTR) continue;
      // The wake pipe is tested before reading, so a client that keeps sending cannot delay the
      // stop.
      if (ready < 0 || entries[1].revents) return false;
      char piece[65536];
      ssize_t got = read(connection_, piece, sizeof(piece));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      in_.append(piece, size_t(got));
      return true;
    }
  }

  int connection_;
  int wake_;
  std::string in_;
};

}  // namespace

// Starts one acceptor thread, which gives each connection its own session thread. A session reads
// one request, answers it and records it in requests_; mutex_ guards what they share with the
// test's calls, and changed_ announces new requests, released jobs and the stop. The acceptor
// starts last, once the port is known and listener_ is set; after an earlier failure no thread
// runs.
IppFaultPrinter::IppFaultPrinter() {
  if (pipe2(wake_, O_CLOEXEC) != 0) return;
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) return;
  int one = 1;
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      listen(listener, 64) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(listener);
    return;
  }
  port_ = ntohs(address.sin_port);
  listener_ = listener;
  acceptor_ = std::thread([this] { Accept(); });
}

// Stops the threads before closing the descriptors they use. Sessions waiting in a held job wake
// through changed_, those blocked in poll through the pipe.
IppFaultPrinter::~IppFaultPrinter() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock, so a session that has just tested its wait condition cannot miss the
    // notification.
    stopping_ = true;
    changed_.notify_all();
  }
  // Nobody reads this byte, so the pipe stays readable and one write wakes the acceptor and every
  // session.
  if (wake_[1] >= 0) (void)!write(wake_[1], "x", 1);
  // The acceptor goes first because it adds to sessions_; after this join the list no longer
  // changes.
  if (acceptor_.joinable()) acceptor_.join();
  for (std::thread& session : sessions_) session.join();
  for (int connection : connections_) close(connection);
  if (listener_ >= 0) close(listener_);
  for (int end : wake_) {
    if (end >= 0) close(end);
  }
}

std::string IppFaultPrinter::uri() const {
  return "ipp://127.0.0.1:" + std::to_string(port_) + "/ipp/print";
}

void IppFaultPrinter::SetState(const IppFaultState& state) {
  std::lock_guard lock(mutex_);
  state_ = state;
}

// Compared with the entire header value, scheme included. An empty string turns the check off.
void IppFaultPrinter::RequireAuthorization(const std::string& authorization) {
  std::lock_guard lock(mutex_);
  authorization_ = authorization;
}

void IppFaultPrinter::HoldJobs() {
  std::lock_guard lock(mutex_);
  hold_ = true;
}

// Lets all waiting jobs continue, and later ones pass without waiting until HoldJobs is called
// again.
void IppFaultPrinter::Release() {
  std::lock_guard lock(mutex_);
  hold_ = false;
  changed_.notify_all();
}

std::vector<IppFaultRequest> IppFaultPrinter::Requests() {
  std::lock_guard lock(mutex_);
  return requests_;
}

// Counts refused queries too, since Serve records them like the others.
size_t IppFaultPrinter::StateQueries() {
  std::lock_guard lock(mutex_);
  size_t count = 0;
  for (const IppFaultRequest& request : requests_) {
    if (request.operation == kGetPrinterAttributes) ++count;
  }
  return count;
}

bool IppFaultPrinter::JobHeld() {
  std::lock_guard lock(mutex_);
  return heldJobs_ > 0;
}

// Runs check with mutex_ held, so it should use only its argument and not call back into the
// printer. The deadline is fixed once, so wakeups for other changes do not extend the wait.
bool IppFaultPrinter::WaitFor(const std::function<bool(const std::vector<IppFaultRequest>&)>& check,
                              int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  std::unique_lock lock(mutex_);
  while (!check(requests_)) {
    // One last check, as a request may have been recorded just as the time ran out.
    if (changed_.wait_until(lock, deadline) == std::cv_status::timeout) return check(requests_);
  }
  return true;
}

void IppFaultPrinter::Accept() {
  // Accepted connections inherit the small receive buffer.
  setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &kReceiveBuffer, sizeof(kReceiveBuffer));
  for (;;) {
    pollfd entries[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    int ready = poll(entries, 2, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || entries[1].revents) return;
    int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    std::lock_guard lock(mutex_);
    // Kept open until the destructor, which is the only place that closes it, after the session
    // has been joined.
    connections_.push_back(connection);
    sessions_.emplace_back([this, connection] { Serve(connection); });
  }
}

void IppFaultPrinter::Serve(int connection) {
  IppFaultRequest request;
  bool held = false;
  // A broken or incomplete request gets no reply and is not recorded.
  if (!ReadRequest(connection, &request, &held)) return;
  std::string http;
  {
    std::lock_guard lock(mutex_);
    // Decided only after the full request was read, so a refused job has still delivered its
    // document. It takes no job id, because Reply is not called for it.
    request.refused = !authorization_.empty() && request.authorization != authorization_;
    if (request.refused) {
      // RFC 9110 section 11.6.1, RFC 7617 section 2.
      http =
          "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"printer\"\r\n"
          "Content-Length: 0\r\nConnection: close\r\n\r\n";
    } else {
      std::string reply = Reply(request);
      http = "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: " +
             std::to_string(reply.size()) + "\r\nConnection: close\r\n\r\n" + reply;
    }
    // Recorded before the reply is sent: a client that has its answer can rely on the request
    // being in Requests().
    requests_.push_back(request);
    changed_.notify_all();
  }
  for (size_t at = 0; at < http.size();) {
    // MSG_NOSIGNAL turns a client that has gone away into an error here instead of a SIGPIPE that
    // would end the test process.
    ssize_t put = send(connection, http.data() + at, http.size() - at, MSG_NOSIGNAL);
    if (put <= 0) break;
    at += size_t(put);
  }
  // Ends the reply for the client, as "Connection: close" promised, while the descriptor itself
  // stays open.
  shutdown(connection, SHUT_WR);
}

// Reads headers, then the body in pieces, testing after each piece whether the job must be held.
// Returns false when the stream ends early, the printer stops or the format does not fit.
bool IppFaultPrinter::ReadRequest(int connection, IppFaultRequest* request, bool* held) {
  Reader reader(connection, wake_[0]);
  std::string line;
  if (!reader.Line(&line) || line.rfind("POST ", 0) != 0) return false;
  size_t contentLength = 0;
  for (;;) {
    if (!reader.Line(&line)) return false;
    if (line.empty()) break;
    if (strncasecmp(line.c_str(), "Content-Length:", 15) == 0) {
      // strtoul skips the blanks after the colon; the Authorization branch instead includes one
      // space in its 15 characters.
      contentLength = std::strtoul(line.c_str() + 15, nullptr, 10);
    } else if (strncasecmp(line.c_str(), "Authorization: ", 15) == 0) {
      request->authorization = line.substr(15);
    } else if (strncasecmp(line.c_str(), "Transfer-Encoding:", 18) == 0 &&
               line.find("chunked") != std::string::npos) {
      request->chunked = true;
    }
  }

  std::string body;
  bool checked = false;
  // Once the IPP message is in: a Print-Job waits here while jobs are held.
  auto holdAfterMessage = [&] {
    // Called after each piece, but acts only once, on the first piece that completes the IPP
    // message.
    if (checked || MessageLength(body) == 0) return true;
    checked = true;
    if (((unsigned char)body[2] << 8 | (unsigned char)body[3]) != kPrintJob) return true;
    std::unique_lock lock(mutex_);
    if (!hold_) return true;
    *held = true;
    ++heldJobs_;
    // While this waits nobody reads the connection, so the small receive buffer fills and the
    // client's sending stalls. The wait gives up mutex_, so other sessions and Release can go on.
    changed_.wait(lock, [&] { return !hold_ || stopping_; });
    --heldJobs_;
    // A job woken by the destructor is abandoned rather than answered.
    return !stopping_;
  };
  if (request->chunked) {
    for (;;) {
      if (!reader.Line(&line)) return false;
      // The size is hexadecimal, so "1a" means 26 bytes; parsing stops at a chunk extension.
      size_t size = std::strtoul(line.c_str(), nullptr, 16);
      if (size == 0) {
        if (!reader.Line(&line)) return false;  // the empty trailer
        break;
      }
      request->chunks.push_back(size);
      // Chunk data is followed by its own "\r\n", which must read as an empty line; anything else
      // means the size was wrong.
      if (!reader.Exact(size, &body) || !reader.Line(&line) || !line.empty()) return false;
      if (!holdAfterMessage()) return false;
    }
  } else {
    while (body.size() < contentLength) {
      // Some rather than Exact, so that a job can be held before its document has been read. The
      // count keeps body from growing past contentLength.
      if (!reader.Some(contentLength - body.size(), &body)) return false;
      if (!holdAfterMessage()) return false;
    }
  }
  size_t message = MessageLength(body);
  if (message == 0) return false;
  request->operation = (unsigned char)body[2] << 8 | (unsigned char)body[3];
  request->requestId = uint32_t((unsigned char)body[4]) << 24 |
                       uint32_t((unsigned char)body[5]) << 16 |
                       uint32_t((unsigned char)body[6]) << 8 | (unsigned char)body[7];
  // Everything after the end tag is the document, empty when the request carried none.
  request->document = body.substr(message);
  return true;
}

// Called by Serve with mutex_ held, which protects state_ and nextJobId_.
std::string IppFaultPrinter::Reply(const IppFaultRequest& request) {
  unsigned status = 0;
  std::string attributes;
  if (request.operation == kGetPrinterAttributes) {
    attributes += "\x04" + Integer(0x23, "printer-state", uint32_t(state_.state));
    for (size_t i = 0; i < state_.reasons.size(); ++i) {
      // Only the first reason carries the name; an empty name marks a further value of the same
      // attribute. With no reasons the attribute is left out.
      attributes += Attribute(0x44, i == 0 ? "printer-state-reasons" : "", state_.reasons[i]);
    }
    attributes += Attribute(0x22, "printer-is-accepting-jobs",
                            std::string(1, state_.accepting ? '\x01' : '\x00'));
  } else if (request.operation == kPrintJob) {
    attributes += "\x02" + Integer(0x21, "job-id", nextJobId_++) + Integer(0x23, "job-state", 3);
  } else {
    status = 0x0501;  // server-error-operation-not-supported
  }
  // The explicit length 2 keeps the zero byte, which would otherwise end the string. The request
  // id is echoed so the client can match the reply.
  return std::string("\x01\x00", 2) + Word(status) + Word(request.requestId >> 16) +
         Word(request.requestId & 0xFFFF) + "\x01" +
         Attribute(0x47, "attributes-charset", "utf-8") +
         Attribute(0x48, "attributes-natural-language", "en") + attributes + "\x03";
}
