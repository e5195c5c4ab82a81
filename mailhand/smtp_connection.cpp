// The SMTP connection: TCP and TLS, bounded reply reading, buffered writing.
#include "mailhand/smtp_connection.h"

#include <openssl/err.h>

#include "platform/tls_session.h"

namespace {

constexpr size_t kMaxReplyLine = 4096;  // far above the 512 of RFC 5321 4.5.3.1.5
constexpr size_t kMaxReplyLines = 200;
constexpr size_t kOutputBatch = 64 * 1024;

std::string OpenSslProblem(const char* what) {
  unsigned long error = ERR_get_error();
  char text[256] = "";
  if (error) ERR_error_string_n(error, text, sizeof(text));
  ERR_clear_error();
  return std::string(what) + (error ? std::string(": ") + text : "");
}

}  // namespace

SmtpConnection::~SmtpConnection() {
  Close(false);
}

bool SmtpConnection::Connect(const std::string& host, std::string* problem) {
  return tcp_.Connect(host, settings_.port, settings_.timeoutSeconds * 1000, problem);
}

bool SmtpConnection::StartTls(const std::string& host, std::string* problem) {
  if (!input_.empty()) {
    *problem = "the server sent data ahead of the TLS handshake";
    return false;
  }
  context_ = SSL_CTX_new(TLS_client_method());
  if (!context_) {
    *problem = OpenSslProblem("cannot set up TLS");
    return false;
  }
  SSL_CTX_set_min_proto_version(context_, TLS1_2_VERSION);
  if (settings_.verify) {
    bool loaded = settings_.caFile.empty() ? SSL_CTX_set_default_verify_paths(context_) == 1
                                           : SSL_CTX_load_verify_locations(
                                                 context_, settings_.caFile.c_str(), nullptr) == 1;
    if (!loaded) {
      *problem = OpenSslProblem("cannot load the trusted certificates");
      return false;
    }
    SSL_CTX_set_verify(context_, SSL_VERIFY_PEER, nullptr);
  }
  ssl_ = SSL_new(context_);
  if (!ssl_ || SSL_set_fd(ssl_, tcp_.fd()) != 1) {
    *problem = OpenSslProblem("cannot set up TLS");
    return false;
  }
  SetTlsPeerName(ssl_, host.c_str());
  if (SSL_connect(ssl_) != 1) {
    long verified = SSL_get_verify_result(ssl_);
    *problem = verified != X509_V_OK ? std::string("the server's certificate was refused: ") +
                                           X509_verify_cert_error_string(verified)
                                     : OpenSslProblem("the TLS handshake failed");
    SSL_free(ssl_);
    ssl_ = nullptr;
    return false;
  }
  return true;
}

bool SmtpConnection::Fill() {
  char chunk[4096];
  long got = ssl_ ? SSL_read(ssl_, chunk, int(sizeof(chunk))) : tcp_.Receive(chunk, sizeof(chunk));
  if (got <= 0) return false;
  input_.append(chunk, size_t(got));
  return true;
}

SmtpReply SmtpConnection::ReadReply() {
  SmtpReply reply;
  for (;;) {
    size_t end = input_.find("\r\n");
    while (end == std::string::npos) {
      if (input_.size() > kMaxReplyLine || !Fill()) return {};
      end = input_.find("\r\n");
    }
    std::string line = input_.substr(0, end);
    input_.erase(0, end + 2);
    // "ddd" then "-" (more lines follow), " " or nothing (the last line).
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (line.size() < 3 || line.size() > kMaxReplyLine || !digit(line[0]) || !digit(line[1]) ||
        !digit(line[2]) || (line.size() > 3 && line[3] != '-' && line[3] != ' ')) {
      return {};
    }
    int code = std::stoi(line.substr(0, 3));
    if (reply.code != 0 && code != reply.code) return {};
    reply.code = code;
    reply.lines.push_back(line.size() > 4 ? line.substr(4) : "");
    if (line.size() == 3 || line[3] == ' ') return reply;
    if (reply.lines.size() >= kMaxReplyLines) return {};
  }
}

bool SmtpConnection::SendRaw(const char* data, size_t size) {
  if (!ssl_) return tcp_.SendAll(data, size);
  while (size > 0) {
    int put = SSL_write(ssl_, data, int(std::min<size_t>(size, 1 << 20)));
    if (put <= 0) return false;
    data += put;
    size -= size_t(put);
  }
  return true;
}

bool SmtpConnection::Write(std::string_view data) {
  output_.append(data);
  return output_.size() < kOutputBatch || Flush();
}

bool SmtpConnection::Flush() {
  bool sent = SendRaw(output_.data(), output_.size());
  output_.clear();
  return sent;
}

SmtpReply SmtpConnection::Command(const std::string& line) {
  if (!Write(line) || !Write("\r\n") || !Flush()) return {};
  return ReadReply();
}

void SmtpConnection::Close(bool abort) {
  if (ssl_) {
    if (!abort) SSL_shutdown(ssl_);
    SSL_free(ssl_);
    ssl_ = nullptr;
  }
  if (context_) {
    SSL_CTX_free(context_);
    context_ = nullptr;
  }
  tcp_.Close(abort);
  input_.clear();
  output_.clear();
}
