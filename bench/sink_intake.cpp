// The benchmark sinks' listener and intake: splicing to /dev/null, or hashing.
#include "bench/sink_intake.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

namespace {

// One round of Take moves at most this many bytes (1,048,576); the hashing buffer and the
// requested pipe size both follow it.
constexpr size_t kChunk = 1 << 20;

}  // namespace

int ListenOnLoopback(int port) {
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int on = 1;
  // Set before bind, so that a new run can take the port while connections of the last one linger
  // in TIME_WAIT.
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(uint16_t(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      listen(listener, 8) != 0) {
    std::perror("listen");
    if (listener >= 0) close(listener);
    return -1;
  }
  return listener;
}

Intake::Intake(bool hash) : hash_(hash) {
  // When the pipe cannot be made, null_ stays -1 and ok() reports it. Hashing needs no pipe, but
  // it opens /dev/null too, because ok() tests null_ in both modes.
  if (!hash_ && pipe2(pipe_, O_CLOEXEC) != 0) return;
  if (!hash_) fcntl(pipe_[1], F_SETPIPE_SZ, int(kChunk));
  null_ = open("/dev/null", O_WRONLY | O_CLOEXEC);
}

Intake::~Intake() {
  for (int fd : {pipe_[0], pipe_[1], null_}) {
    if (fd >= 0) close(fd);
  }
}

int64_t Intake::Take(int socket, uint64_t limit) {
  static thread_local std::unique_ptr<unsigned char[]> buffer(new unsigned char[kChunk]);
  uint64_t taken = 0;
  while (taken < limit) {
    const size_t want = size_t(std::min<uint64_t>(limit - taken, kChunk));
    ssize_t got;
    if (hash_) {
      got = recv(socket, buffer.get(), want, 0);
      if (got > 0) digest_.Update(buffer.get(), size_t(got));
    } else {
      got = splice(socket, nullptr, pipe_[1], nullptr, want, SPLICE_F_MOVE);
      // Empties the pipe before the next round, since leftover bytes would use up its room and
      // could block the splice from the socket. With got at 0 or -1 the loop does not run.
      for (ssize_t left = got; left > 0;) {
        ssize_t moved = splice(pipe_[0], nullptr, null_, nullptr, size_t(left), SPLICE_F_MOVE);
        if (moved <= 0) return -1;
        left -= moved;
      }
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    taken += uint64_t(got);
  }
  // An error returns before this line, so bytes_ grows only by calls that ended normally.
  bytes_ += taken;
  return int64_t(taken);
}

std::string Intake::Result() {
  return std::to_string(bytes_) + " " + (hash_ ? digest_.Finish() : std::string("-"));
}
