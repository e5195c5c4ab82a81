// A TCP client connection for programs that speak a line protocol: connect with a time
// limit, blocking reads and writes that give up after a time limit, an orderly or an
// aborting close.
#pragma once

#include <string>

#include "platform/win_types.h"

// A process whose peer may go away ignores SIGPIPE, so that a write fails instead.
void IgnoreBrokenPipeSignal();

class TcpClient {
 public:
  TcpClient() = default;
  ~TcpClient();
  TcpClient(const TcpClient&) = delete;
  TcpClient& operator=(const TcpClient&) = delete;

  // Resolves host (a name /etc/hosts or DNS answers, or an address) and connects to the
  // first address that answers within timeoutMs each. Reads and writes then wait at most
  // timeoutMs. False with *problem in a few words ("connection refused").
  bool Connect(const std::string& host, WORD port, DWORD timeoutMs, std::string* problem);
  bool connected() const { return fd_ >= 0; }
  // The descriptor, for a TLS layer on top.
  int fd() const { return fd_; }
  // The local address as an address literal ("[127.0.0.1]", "[IPv6:::1]").
  std::string LocalAddressLiteral() const;
  // Up to size bytes; 0 at the peer's end, -1 on an error or when the time limit passed.
  long Receive(void* buffer, size_t size);
  // Every byte, or false.
  bool SendAll(const void* data, size_t size);
  // Closes; with abort the peer sees a reset instead of an orderly end, so that nothing
  // sent so far is taken for a whole.
  void Close(bool abort = false);

 private:
  int fd_ = -1;
};
