// TLS client sessions (OpenSSL) on connected non-blocking sockets: the handshake, reads and
// writes in steps that say which readiness to wait for, the peer's certificate and its
// SHA-256 fingerprint, and the sessions attached to their sockets.
#pragma once

#include <openssl/ssl.h>

#include <cstddef>
#include <string>

#include "platform/win_types.h"

struct TlsSession;

// The outcome of one step: finished, or to be repeated once the socket can receive or send,
// or failed (the peer closed the connection, or TLS or the socket failed).
enum class TlsStep { kDone, kWantRecv, kWantSend, kClosed, kFailed };

// A client session for a server reached as host (a name or an address), TLS 1.2 at least.
// The certificate is checked against the system's trusted certificates (OpenSSL's defaults,
// which honour SSL_CERT_FILE and SSL_CERT_DIR except in secure-execution mode) and must name
// host. Null when OpenSSL can't set it up.
TlsSession* NewTlsSession(SOCKET socket, const char* host);
// Frees the session. With notify a close_notify alert is offered once (never waited for);
// without, the peer sees no orderly end of the TLS stream.
void FreeTlsSession(TlsSession* session, bool notify);

TlsStep TlsHandshakeStep(TlsSession* session);
// After a failed handshake: whether the server answered in something other than TLS, as a
// server of plain HTTP does.
bool TlsPeerAnsweredWithoutTls(TlsSession* session);
// Writes from data (*done: the bytes taken, at most one record's worth at a time); a write
// that wants a readiness wait must be repeated with the same data.
TlsStep TlsWrite(TlsSession* session, const void* data, size_t length, size_t* done);
// Reads what is there (*got > 0 on kDone).
TlsStep TlsRead(TlsSession* session, void* buffer, size_t size, size_t* got);
// What OpenSSL said about the last failure, for messages.
std::string TlsProblem(TlsSession* session);

// The verdict on the peer's certificate after the handshake.
enum class TlsPeerVerdict {
  kTrusted,    // verified against the trusted certificates, and naming the host
  kAccepted,   // the very certificate whose fingerprint was accepted
  kUntrusted,  // not verified and no fingerprint accepted
  kChanged,    // a fingerprint was accepted, and this certificate is another one
  kExpired,    // outside its validity period (refused even when accepted)
};
struct TlsPeerCertificate {
  TlsPeerVerdict verdict = TlsPeerVerdict::kUntrusted;
  // "AB:CD:..." (32 pairs of upper-case hex digits), empty without a certificate.
  std::string fingerprint;
  // Why verification failed, in OpenSSL's words (empty when it did not).
  std::string problem;
};
// Judges the certificate the server presented. accepted is the fingerprint the user accepted
// in any of the forms ParseCertificateFingerprint takes, or empty.
TlsPeerCertificate CheckTlsPeer(TlsSession* session, const std::string& accepted);
// 64 upper-case hex digits for a fingerprint given with or without ":" (or blanks) between
// the pairs, in either case; empty when it is not a SHA-256 fingerprint.
std::string ParseCertificateFingerprint(const std::string& text);

// The certificate check of a session for a server reached as host: the host name (SNI and
// the name check) or the address. Shared by every TLS client of ours.
void SetTlsPeerName(SSL* ssl, const char* host);

// The sessions attached to their sockets, for the socket layer's reads and writes. A socket
// has at most one; Detach returns it (or null) and forgets it.
void AttachTlsSession(SOCKET socket, TlsSession* session);
TlsSession* FindTlsSession(SOCKET socket);
TlsSession* DetachTlsSession(SOCKET socket);
