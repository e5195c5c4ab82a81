// Fetching a TLS printer's certificate through a blocking connection with time limits.
#include "host/printer_certificate.h"

#include <cstdlib>
#include <string>

#include "platform/system_info.h"
#include "platform/tcp_client.h"
#include "platform/text.h"

namespace {

constexpr DWORD kCheckTimeout = 30000;  // ms for the connection and each read and write
constexpr size_t kMaxTunnelReply = 8192;

std::string Narrow(const char16_t* field) {
  return Utf8FromWide(std::u16string(field));
}

// Where the connection goes first: the proxy the port uses, or the printer. False when the
// port names a proxy that can't be taken.
bool FirstHop(const IppPort& settings, std::string* host, WORD* port, bool* viaProxy) {
  *viaProxy = false;
  *host = Narrow(settings.serverHost);
  *port = WORD(settings.serverPort);
  std::string proxy;
  DWORD proxyPort = 0;
  if (settings.useProxy == kIppProxyConfigured) {
    proxy = Narrow(settings.proxyName);
    proxyPort = settings.proxyPort;
  } else if (settings.useProxy == kIppProxySystem) {
    DWORD enable = 0;
    std::u16string server;
    if (!GetUserProxySettings(&enable, &server) || !enable) return true;
    std::string text = Utf8FromWide(server);
    size_t colon = text.rfind(':');
    if (colon == std::string::npos) return false;
    proxy = text.substr(0, colon);
    proxyPort = DWORD(std::strtoul(text.c_str() + colon + 1, nullptr, 10));
  } else {
    return true;
  }
  if (proxy.size() > 2 && proxy.front() == '[' && proxy.back() == ']') {
    proxy = proxy.substr(1, proxy.size() - 2);
  }
  if (proxy.empty() || proxyPort == 0 || proxyPort > 0xFFFF) return false;
  *host = proxy;
  *port = WORD(proxyPort);
  *viaProxy = true;
  return true;
}

// The CONNECT exchange with the proxy, read a byte at a time so that nothing of the TLS
// stream is taken with it.
bool OpenTunnel(TcpClient* tcp, const IppPort& settings, std::string* problem) {
  std::string host = Narrow(settings.serverHost);
  if (host.find(':') != std::string::npos) host = "[" + host + "]";
  std::string target = host + ":" + std::to_string(settings.serverPort);
  std::string request = "CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n\r\n";
  if (!tcp->SendAll(request.data(), request.size())) {
    *problem = "the proxy took no request";
    return false;
  }
  std::string reply;
  while (reply.size() < kMaxTunnelReply &&
         (reply.size() < 4 || reply.compare(reply.size() - 4, 4, "\r\n\r\n") != 0)) {
    char c;
    if (tcp->Receive(&c, 1) != 1) {
      *problem = "the proxy did not answer";
      return false;
    }
    reply += c;
  }
  // "HTTP/1.1 200 ..."
  size_t blank = reply.find(' ');
  if (blank == std::string::npos || reply.size() < blank + 4 || reply[blank + 1] != '2') {
    *problem = "the proxy refused the tunnel: " + reply.substr(0, reply.find('\r'));
    return false;
  }
  return true;
}

}  // namespace

CertificateFetch FetchPrinterCertificate(const IppPort& settings, TlsPeerCertificate* peer,
                                         std::string* problem) {
  std::string host;
  WORD port = 0;
  bool viaProxy = false;
  if (!FirstHop(settings, &host, &port, &viaProxy)) {
    *problem = "the proxy setting can't be used";
    return CertificateFetch::kFailed;
  }
  TcpClient tcp;
  if (!tcp.Connect(host, port, kCheckTimeout, problem)) return CertificateFetch::kFailed;
  if (viaProxy && !OpenTunnel(&tcp, settings, problem)) return CertificateFetch::kFailed;
  const std::string printer = Narrow(settings.serverHost);
  TlsSession* tls = NewTlsSession(tcp.fd(), printer.c_str());
  if (!tls) {
    *problem = "TLS could not be set up";
    return CertificateFetch::kFailed;
  }
  // A blocking socket: the handshake ends in one step, or fails at the time limit.
  CertificateFetch result = CertificateFetch::kFetched;
  if (TlsHandshakeStep(tls) == TlsStep::kDone) {
    *peer = CheckTlsPeer(tls, "");
  } else if (TlsPeerAnsweredWithoutTls(tls)) {
    *problem =
        "the printer does not answer in TLS at this address (its URL may be ipp:// or "
        "http://)";
    result = CertificateFetch::kNotTls;
  } else {
    *problem = "the TLS handshake failed: " + TlsProblem(tls);
    result = CertificateFetch::kFailed;
  }
  const bool shaken = result == CertificateFetch::kFetched;
  FreeTlsSession(tls, shaken);
  tcp.Close(!shaken);
  return result;
}
