// TLS client sessions on OpenSSL: non-blocking steps, certificate verdicts, the socket table.
#include "platform/tls_session.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <climits>
#include <mutex>
#include <unordered_map>

struct TlsSession {
  SSL_CTX* context;
  SSL* ssl;
  bool answeredWithoutTls = false;
};

namespace {

// OpenSSL writes to the socket without MSG_NOSIGNAL: while a call of it runs, a peer that
// has gone away must not end the process with SIGPIPE. The signal is held back on the calling
// thread and one that came of the call is taken away before it is let through again.
class BrokenPipeGuard {
 public:
  BrokenPipeGuard() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    pendingBefore_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
  }
  ~BrokenPipeGuard() {
    sigset_t pending;
    if (!pendingBefore_ && sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
      const timespec none{};
      sigtimedwait(&pipe_, nullptr, &none);
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  BrokenPipeGuard(const BrokenPipeGuard&) = delete;
  BrokenPipeGuard& operator=(const BrokenPipeGuard&) = delete;

 private:
  sigset_t pipe_;
  sigset_t previous_;
  bool pendingBefore_ = false;
};

std::mutex gSessionsLock;
std::unordered_map<SOCKET, TlsSession*> gSessions;

bool IsAddress(const char* host) {
  unsigned char buffer[16];
  return inet_pton(AF_INET, host, buffer) == 1 || inet_pton(AF_INET6, host, buffer) == 1;
}

// What a failed call means: a readiness to wait for, the peer's end, or a failure.
TlsStep StepAfter(SSL* ssl, int result) {
  switch (SSL_get_error(ssl, result)) {
    case SSL_ERROR_WANT_READ:
      return TlsStep::kWantRecv;
    case SSL_ERROR_WANT_WRITE:
      return TlsStep::kWantSend;
    case SSL_ERROR_ZERO_RETURN:
      return TlsStep::kClosed;
    case SSL_ERROR_SYSCALL:
      // The connection ended without close_notify, or the socket failed.
      return ERR_peek_error() == 0 && errno == 0 ? TlsStep::kClosed : TlsStep::kFailed;
    case SSL_ERROR_SSL:
      // OpenSSL 3 reports an end of the connection without close_notify this way.
      return ERR_GET_REASON(ERR_peek_error()) == SSL_R_UNEXPECTED_EOF_WHILE_READING
                 ? TlsStep::kClosed
                 : TlsStep::kFailed;
    default:
      return TlsStep::kFailed;
  }
}

std::string HexPairs(const unsigned char* bytes, unsigned length, const char* separator) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (unsigned i = 0; i < length; ++i) {
    if (i > 0) text += separator;
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0xF];
  }
  return text;
}

}  // namespace

void SetTlsPeerName(SSL* ssl, const char* host) {
  // The certificate must name the server as it was given: a host name or an address.
  if (IsAddress(host)) {
    X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host);
  } else {
    SSL_set_tlsext_host_name(ssl, host);
    SSL_set1_host(ssl, host);
  }
}

TlsSession* NewTlsSession(SOCKET socket, const char* host) {
  ERR_clear_error();
  SSL_CTX* context = SSL_CTX_new(TLS_client_method());
  if (!context) return nullptr;
  SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
  // The verdict is taken after the handshake (CheckTlsPeer), so that a printer's own
  // certificate can be shown and compared with the one accepted.
  SSL_CTX_set_verify(context, SSL_VERIFY_NONE, nullptr);
  SSL* ssl = nullptr;
  if (SSL_CTX_set_default_verify_paths(context) == 1) ssl = SSL_new(context);
  if (!ssl || SSL_set_fd(ssl, socket) != 1) {
    if (ssl) SSL_free(ssl);
    SSL_CTX_free(context);
    return nullptr;
  }
  SSL_set_mode(ssl, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  SetTlsPeerName(ssl, host);
  SSL_set_connect_state(ssl);
  return new TlsSession{context, ssl};
}

void FreeTlsSession(TlsSession* session, bool notify) {
  if (!session) return;
  ERR_clear_error();
  if (notify) {
    BrokenPipeGuard guard;
    SSL_shutdown(session->ssl);
  } else {
    // Nothing more goes out: no alert that would pass for an orderly end.
    SSL_set_quiet_shutdown(session->ssl, 1);
  }
  SSL_free(session->ssl);
  SSL_CTX_free(session->context);
  delete session;
}

TlsStep TlsHandshakeStep(TlsSession* session) {
  BrokenPipeGuard guard;
  ERR_clear_error();
  errno = 0;
  int result = SSL_do_handshake(session->ssl);
  if (result == 1) return TlsStep::kDone;
  TlsStep step = StepAfter(session->ssl, result);
  // A server that does not speak TLS answers the hello in plain text (an HTTP error, say),
  // which reads as a record of no version TLS knows. A TLS server of too old a version sends
  // an alert instead.
  const unsigned long error = ERR_peek_error();
  if (step == TlsStep::kFailed && ERR_GET_LIB(error) == ERR_LIB_SSL &&
      ERR_GET_REASON(error) == SSL_R_WRONG_VERSION_NUMBER) {
    session->answeredWithoutTls = true;
  }
  return step;
}

bool TlsPeerAnsweredWithoutTls(TlsSession* session) {
  return session->answeredWithoutTls;
}

TlsStep TlsWrite(TlsSession* session, const void* data, size_t length, size_t* done) {
  *done = 0;
  if (length == 0) return TlsStep::kDone;
  BrokenPipeGuard guard;
  ERR_clear_error();
  errno = 0;
  int result = SSL_write(session->ssl, data, length > INT_MAX ? INT_MAX : int(length));
  if (result > 0) {
    *done = size_t(result);
    return TlsStep::kDone;
  }
  return StepAfter(session->ssl, result);
}

TlsStep TlsRead(TlsSession* session, void* buffer, size_t size, size_t* got) {
  *got = 0;
  BrokenPipeGuard guard;
  ERR_clear_error();
  errno = 0;
  int result = SSL_read(session->ssl, buffer, size > INT_MAX ? INT_MAX : int(size));
  if (result > 0) {
    *got = size_t(result);
    return TlsStep::kDone;
  }
  return StepAfter(session->ssl, result);
}

std::string TlsProblem(TlsSession* session) {
  long verified = SSL_get_verify_result(session->ssl);
  unsigned long error = ERR_peek_last_error();
  char text[256] = "";
  if (error) ERR_error_string_n(error, text, sizeof(text));
  if (*text) return text;
  return verified != X509_V_OK ? X509_verify_cert_error_string(verified) : "TLS failed";
}

TlsPeerCertificate CheckTlsPeer(TlsSession* session, const std::string& accepted) {
  TlsPeerCertificate peer;
  X509* certificate = SSL_get0_peer_certificate(session->ssl);
  if (!certificate) {
    peer.problem = "the server presented no certificate";
    return peer;
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  if (X509_digest(certificate, EVP_sha256(), digest, &length) != 1) {
    peer.problem = "the certificate's fingerprint could not be computed";
    return peer;
  }
  peer.fingerprint = HexPairs(digest, length, ":");
  long verified = SSL_get_verify_result(session->ssl);
  if (verified != X509_V_OK) peer.problem = X509_verify_cert_error_string(verified);

  if (X509_cmp_current_time(X509_get0_notAfter(certificate)) <= 0 ||
      X509_cmp_current_time(X509_get0_notBefore(certificate)) >= 0) {
    peer.verdict = TlsPeerVerdict::kExpired;
    if (peer.problem.empty()) peer.problem = "the certificate is outside its validity period";
    return peer;
  }
  if (!accepted.empty()) {
    // An accepted fingerprint names exactly one certificate: no other is taken in its place,
    // a verified one neither.
    std::string wanted = ParseCertificateFingerprint(accepted);
    peer.verdict = !wanted.empty() && wanted == HexPairs(digest, length, "")
                       ? TlsPeerVerdict::kAccepted
                       : TlsPeerVerdict::kChanged;
    return peer;
  }
  peer.verdict = verified == X509_V_OK ? TlsPeerVerdict::kTrusted : TlsPeerVerdict::kUntrusted;
  return peer;
}

std::string ParseCertificateFingerprint(const std::string& text) {
  std::string digits;
  for (char c : text) {
    if (c == ':' || c == ' ') continue;
    if (c >= 'a' && c <= 'f') c = char(c - 'a' + 'A');
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return "";
    digits += c;
  }
  return digits.size() == 64 ? digits : "";
}

void AttachTlsSession(SOCKET socket, TlsSession* session) {
  std::lock_guard<std::mutex> lock(gSessionsLock);
  gSessions[socket] = session;
}

TlsSession* FindTlsSession(SOCKET socket) {
  std::lock_guard<std::mutex> lock(gSessionsLock);
  auto found = gSessions.find(socket);
  return found == gSessions.end() ? nullptr : found->second;
}

TlsSession* DetachTlsSession(SOCKET socket) {
  std::lock_guard<std::mutex> lock(gSessionsLock);
  auto found = gSessions.find(socket);
  if (found == gSessions.end()) return nullptr;
  TlsSession* session = found->second;
  gSessions.erase(found);
  return session;
}
