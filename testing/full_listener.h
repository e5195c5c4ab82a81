// A listener on loopback whose accept queue is full: the system drops further handshakes, so
// that a connect to it hangs for minutes.
#pragma once

#include <netinet/in.h>

#include <vector>

#include "platform/win_types.h"

class FullListener {
 public:
  FullListener();
  ~FullListener();
  FullListener(const FullListener&) = delete;
  FullListener& operator=(const FullListener&) = delete;

  bool ok() const { return ok_; }
  const sockaddr_in& address() const { return address_; }
  WORD port() const;
  // True when a connection to the listener waits for its handshake (SYN_SENT), as
  // /proc/net/tcp shows it.
  bool HasHangingConnect() const;

 private:
  int listener_ = -1;
  sockaddr_in address_{};
  std::vector<int> clients_;
  bool ok_ = false;
};
