// What the benchmark's sinks share: a listener on loopback, and taking in a stream's bytes
// either discarded without a copy (spliced to /dev/null) or hashed, to check a delivery.
#pragma once

#include <cstdint>
#include <string>

#include "testing/sha256.h"

// A TCP listener on 127.0.0.1:port, or -1 with a message on standard error.
int ListenOnLoopback(int port);

// Takes in bytes from a socket. Discarding splices through a pipe to /dev/null, the cheapest
// way a receiver can take them; hashing reads them and adds them to a SHA-256 digest.
class Intake {
 public:
  explicit Intake(bool hash);
  ~Intake();
  Intake(const Intake&) = delete;
  Intake& operator=(const Intake&) = delete;

  bool ok() const { return null_ >= 0; }
  // Takes in up to limit bytes (or until the end of the stream). Returns the count taken,
  // which is short only at the end of the stream, or -1 on an error.
  int64_t Take(int socket, uint64_t limit);
  uint64_t bytes() const { return bytes_; }
  // "BYTES DIGEST", the digest "-" when discarding.
  std::string Result();

 private:
  bool hash_;
  int pipe_[2] = {-1, -1};
  int null_ = -1;
  Sha256 digest_;
  uint64_t bytes_ = 0;
};
