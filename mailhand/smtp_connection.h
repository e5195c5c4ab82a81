// A connection to an SMTP server: TCP, TLS on top when asked (OpenSSL), replies read as
// whole multi-line answers (RFC 5321 4.2) and output buffered.
#pragma once

#include <openssl/ssl.h>

#include <string>
#include <vector>

#include "mailhand/program_settings.h"
#include "platform/tcp_client.h"

struct SmtpReply {
  int code = 0;                    // 0 when no reply could be read
  std::vector<std::string> lines;  // the texts after the code, one per line
};

class SmtpConnection {
 public:
  explicit SmtpConnection(const ProgramSettings& settings) : settings_(settings) {}
  ~SmtpConnection();
  SmtpConnection(const SmtpConnection&) = delete;
  SmtpConnection& operator=(const SmtpConnection&) = delete;

  bool Connect(const std::string& host, std::string* problem);
  // The TLS handshake, with the server's certificate checked against host unless the
  // settings turn that off. Requires nothing buffered from before (a reply sent ahead of
  // the handshake is refused, so that no plain text passes for protected).
  bool StartTls(const std::string& host, std::string* problem);
  bool secure() const { return ssl_ != nullptr; }
  std::string LocalAddressLiteral() const { return tcp_.LocalAddressLiteral(); }

  // Reads one reply; code 0 when the connection broke, timed out or sent no reply.
  SmtpReply ReadReply();
  // Queues bytes; sends once enough are queued.
  bool Write(std::string_view data);
  bool Flush();
  // A command line (CR LF added) sent at once, and its reply.
  SmtpReply Command(const std::string& line);
  // Closes; with abort the server sees a reset, never an orderly end after a partial message.
  void Close(bool abort);

 private:
  bool Fill();
  bool SendRaw(const char* data, size_t size);

  ProgramSettings settings_;
  TcpClient tcp_;
  SSL_CTX* context_ = nullptr;
  SSL* ssl_ = nullptr;
  std::string input_;
  std::string output_;
};
