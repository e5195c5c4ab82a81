// A TLS server of our own on loopback in front of a plain one: every TLS connection it takes
// is relayed to a port on 127.0.0.1, and presents the certificate set when it came, so that a
// test can change the certificate between jobs.
#pragma once

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/win_types.h"
#include "testing/test_certificates.h"

class TlsFront {
 public:
  // Listens on 127.0.0.1 on an ephemeral port; ok() is false when it could not.
  explicit TlsFront(WORD backendPort);
  // Closes every connection and waits for its threads.
  ~TlsFront();
  TlsFront(const TlsFront&) = delete;
  TlsFront& operator=(const TlsFront&) = delete;

  bool ok() const { return listener_ >= 0; }
  WORD port() const { return port_; }
  void SetCertificate(const TestCertificate& certificate);
  // How many TLS handshakes were completed.
  size_t Handshakes();
  // How many clients ended their TLS stream with close_notify, and how many cut it off
  // without (a reset, or an end of the connection without the alert).
  size_t OrderlyEnds();
  size_t CutEnds();

 private:
  void Accept();
  void Relay(int client);
  void CountEnd(bool orderly);

  WORD backend_;
  int listener_ = -1;
  int wake_[2] = {-1, -1};
  WORD port_ = 0;
  std::thread acceptor_;
  std::mutex mutex_;
  TestCertificate certificate_;
  size_t handshakes_ = 0;
  size_t orderlyEnds_ = 0;
  size_t cutEnds_ = 0;
  std::vector<std::thread> sessions_;
};
