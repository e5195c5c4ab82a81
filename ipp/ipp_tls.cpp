// TLS connections of the IPP port: the proxy's CONNECT tunnel, the handshake and the verdict
// on the printer's certificate.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/spl_mem.h"
#include "ipp/ipp_port.h"
#include "ipp/ipp_request.h"
#include "ipp/ipp_response.h"
#include "platform/text.h"
#include "platform/tls_session.h"
#include "transport/socket.h"

namespace {

constexpr DWORD kTunnelRequestSize = 512;

// Asks the proxy for a tunnel to the printer (RFC 9110 section 9.3.6) and reads its answer:
// true on a 2xx reply with nothing behind it, as the printer speaks only after the client's
// first TLS message.
bool OpenTunnel(IniPort* port, SOCKET socket, const char* host) {
  const auto* ipp = static_cast<const IppPort*>(port->settings);
  if (!IsRequestLineText(host)) {
    port->errorCode = kIppErrorConnect;
    return false;
  }
  const char* open = std::strchr(host, ':') ? "[" : "";
  const char* close = *open ? "]" : "";
  char request[kTunnelRequestSize];
  int length = std::snprintf(request, sizeof(request),
                             "CONNECT %s%s%s:%u HTTP/1.1\r\nHost: %s%s%s:%u\r\n"
                             "User-Agent: ORV-IPPC\r\n\r\n",
                             open, host, close, unsigned(ipp->serverPort), open, host, close,
                             unsigned(ipp->serverPort));
  if (length <= 0 || DWORD(length) >= sizeof(request) ||
      !SendData(port, socket, reinterpret_cast<const BYTE*>(request), DWORD(length), nullptr,
                kSocketCheckJobStop)) {
    return false;
  }
  auto* buffer = static_cast<BYTE*>(AllocSplMem(kIppReceiveSize));
  if (!buffer) return false;
  ReplyReader reader{};
  DWORD size = 0;
  int header = 0;
  while (header == 0 && size < kIppReceiveSize) {
    DWORD got =
        RecvPacket(port, socket, buffer + size, kIppReceiveSize - size, kSocketCheckJobStop);
    if (got == 0) break;
    size += got;
    header = ReceiveHeader(buffer, &size, &reader);
  }
  FreeSplMem(buffer);
  if (header == 1 && reader.httpStatus >= 200 && reader.httpStatus <= 299 && size == 0) {
    return true;
  }
  if (header != 0 || port->errorCode == 0) port->errorCode = kIppErrorConnect;
  return false;
}

// The verdict on the certificate: true for a verified one or the one accepted.
bool TakeCertificate(IniPort* port, SOCKET socket) {
  auto* ipp = static_cast<IppPort*>(port->settings);
  TlsSession* tls = FindTlsSession(socket);
  if (!tls) {
    port->errorCode = kErrorCodeSocket;
    return false;
  }
  std::string accepted;
  for (size_t i = 0; i < std::size(ipp->certificateSha256) && ipp->certificateSha256[i]; ++i) {
    accepted += char(ipp->certificateSha256[i] < 0x80 ? ipp->certificateSha256[i] : '?');
  }
  TlsPeerCertificate peer = CheckTlsPeer(tls, accepted);
  if (peer.verdict == TlsPeerVerdict::kTrusted || peer.verdict == TlsPeerVerdict::kAccepted) {
    return true;
  }
  std::u16string shown(peer.fingerprint.begin(), peer.fingerprint.end());
  CopyWide(ipp->refusedCertificate, std::size(ipp->refusedCertificate), shown);
  port->errorCode =
      peer.verdict == TlsPeerVerdict::kChanged ? kIppErrorCertificateChanged : kIppErrorCertificate;
  return false;
}

}  // namespace

BOOL IppStartTls(IniPort* port, SOCKET socket, BOOL viaProxy) {
  const auto* ipp = static_cast<const IppPort*>(port->settings);
  char* host = IppNarrowText(ipp->serverHost);
  bool done = host && *host && (!viaProxy || OpenTunnel(port, socket, host));
  if (done && !StartTlsClient(port, socket, host, kSocketCheckJobStop)) {
    // A printer that answers in plain text will not answer otherwise next time.
    TlsSession* tls = FindTlsSession(socket);
    if (tls && TlsPeerAnsweredWithoutTls(tls)) port->errorCode = kIppErrorNotTls;
    done = false;
  }
  done = done && TakeCertificate(port, socket);
  FreeSplMem(host);
  return done ? TRUE : FALSE;
}
