// A real HTTP proxy for tests: tinyproxy on loopback with a configuration of its own.
#pragma once

#include <sys/types.h>

#include <string>

#include "platform/win_types.h"
#include "testing/temp_dir.h"

class TinyProxy {
 public:
  // Starts tinyproxy in the foreground on a free loopback port, taking clients of 127.0.0.1
  // only, and waits until it listens. ok() is false when it is missing or did not come up.
  TinyProxy();
  // Stops it.
  ~TinyProxy();
  TinyProxy(const TinyProxy&) = delete;
  TinyProxy& operator=(const TinyProxy&) = delete;

  bool ok() const { return port_ != 0; }
  WORD port() const { return port_; }
  // "127.0.0.1:<port>"
  std::string address() const;
  // Its log: a "Request" line with the request line of each request it relayed.
  std::string Log() const;

 private:
  bool Start(WORD port);

  TempDir dir_;
  pid_t pid_ = -1;
  WORD port_ = 0;
};
