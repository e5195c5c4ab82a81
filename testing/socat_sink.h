// A real RAW peer for tests: socat listening on loopback and writing what it receives to a file.
#pragma once

#include <sys/types.h>

#include <string>

#include "platform/win_types.h"

class SocatSink {
 public:
  // Starts socat for one connection on an ephemeral loopback port, writing to path, and
  // waits until it listens. ok() is false when socat is missing or never listened.
  explicit SocatSink(std::string path);
  // Stops socat if it still runs.
  ~SocatSink();
  SocatSink(const SocatSink&) = delete;
  SocatSink& operator=(const SocatSink&) = delete;

  bool ok() const { return pid_ > 0 && port_ != 0; }
  WORD port() const { return port_; }
  const std::string& path() const { return path_; }
  // Waits (real time) for socat to end after its connection closed; its exit status, or -1
  // when it did not end in time.
  int Wait(int timeoutMs = 60000);
  // What socat said on its standard error (its -d -d -d log) up to now.
  const std::string& log() const { return log_; }

 private:
  bool Start(WORD port);
  void Stop();

  std::string path_;
  std::string log_;
  pid_t pid_ = -1;
  int pidFd_ = -1;
  int stderr_ = -1;
  WORD port_ = 0;
};

// True when socat can be run.
bool HaveSocat();
