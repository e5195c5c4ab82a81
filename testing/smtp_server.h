// A real SMTP peer for tests: aiosmtpd (Debian's python3-aiosmtpd) on loopback, storing
// what it takes, offering STARTTLS on a certificate made for the test (127.0.0.1 and
// localhost) and AUTH when asked.
#pragma once

#include <sys/types.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/win_types.h"
#include "testing/background_program.h"

struct SmtpServerOptions {
  bool tls = true;                  // offer STARTTLS with a certificate for 127.0.0.1/localhost
  std::string user;                 // when set: AUTH required (after STARTTLS), with password
  std::string password;             // bytes as the server compares them
  std::vector<std::string> refuse;  // recipients answered with 550
  bool implicitTls = false;         // TLS from the first byte instead of STARTTLS
  bool noEhlo = false;              // EHLO answered with 502: HELO only
};

// A message as Python's email package decodes it.
struct DecodedMail {
  std::map<std::string, std::string> fields;  // From, To, Subject, attachment-type, ...
  std::string attachment;
  std::string text;
};

class SmtpServer {
 public:
  // Makes the certificate in folder and starts the server on a free loopback port; ok() is
  // false when the server never listened.
  SmtpServer(const std::string& folder, const SmtpServerOptions& options);
  ~SmtpServer();
  SmtpServer(const SmtpServer&) = delete;
  SmtpServer& operator=(const SmtpServer&) = delete;

  bool ok() const { return port_ != 0; }
  WORD port() const { return port_; }
  const std::string& certificate() const { return certificate_; }
  // The messages stored so far, in order.
  size_t Count() const;
  // The envelope recipients of message n (from 1), one per line.
  std::string Recipients(size_t n) const;
  // Decodes message n (from 1); false when it cannot.
  bool Decode(size_t n, DecodedMail* mail) const;
  // Joins the message/partial parts first to first + count - 1 and decodes the message;
  // false when they do not make one (fields["error"] says why).
  bool DecodeJoined(size_t first, size_t count, DecodedMail* mail) const;
  std::string MessagePath(size_t n) const;
  std::string log() const;

 private:
  std::string folder_;
  std::string mailDir_;
  std::string certificate_;
  std::unique_ptr<BackgroundProgram> program_;
  WORD port_ = 0;
};

// The Python interpreter of the system that has aiosmtpd (Debian's).
inline constexpr char kSystemPython[] = "/usr/bin/python3";
