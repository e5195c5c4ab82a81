// A web server of plain HTTP for tests: Python's http.server on loopback, serving an empty
// folder. It answers whatever it is sent with HTTP, a TLS hello with an HTTP error.
#pragma once

#include <sys/types.h>

#include "platform/win_types.h"
#include "testing/temp_dir.h"

class PlainHttpServer {
 public:
  // Starts it on a free loopback port and waits until it listens. ok() is false when it is
  // missing or did not come up.
  PlainHttpServer();
  // Stops it.
  ~PlainHttpServer();
  PlainHttpServer(const PlainHttpServer&) = delete;
  PlainHttpServer& operator=(const PlainHttpServer&) = delete;

  bool ok() const { return port_ != 0; }
  WORD port() const { return port_; }

 private:
  TempDir dir_;
  pid_t pid_ = -1;
  WORD port_ = 0;
};
