// The connections of an IPP port: to the printer, or to the proxy it goes through.
#include "core/port_list.h"
#include "core/spl_mem.h"
#include "ipp/ipp_port.h"
#include "ipp/ipp_request.h"
#include "ipp/ipp_response.h"
#include "platform/clock.h"
#include "transport/socket.h"

namespace {

constexpr int kConnectAttempts = 10;
constexpr DWORD kAddressInUseWait = 1000;  // ms
constexpr DWORD kErrorCodeIppSocket = 1;

}  // namespace

// A job's own connection closes directly and loses the transfer bit; for another connection the
// bit is kept.
BOOL IppCloseSocket(IniPort* port, SOCKET* socket, BOOL abort, BOOL ownedByJob) {
  if (ownedByJob) return DisconnectServer(port, socket, abort);
  // The close clears the data-transfer bit, which belongs to the job connection.
  SplSemLock lock;
  // Saved and put back under one lock, so no other thread that takes the lock sees the bit missing
  // in between.
  DWORD transfer = port->status & kPortTransfer;
  BOOL closed = DisconnectServer(port, socket, abort);
  port->status |= transfer;
  return closed;
}

// On TRUE, *socket is connected and, for a secure port, has passed the TLS handshake and
// certificate check. ownedByJob only decides how failed sockets are closed.
BOOL IppSocketOpen(IniPort* port, SOCKET* socket, BOOL ownedByJob) {
  auto* ipp = static_cast<IppPort*>(port->settings);
  const char16_t* host = ipp->serverHost;
  DWORD number = ipp->serverPort;
  const bool viaProxy = ipp->useProxy == kIppProxyConfigured ||
                        (ipp->useProxy == kIppProxySystem && IppGetProxyFromIE(ipp));
  if (viaProxy) {
    host = ipp->proxyName;
    number = ipp->proxyPort;
  }

  char* name = IppNarrowText(host);
  SocketAddress remote{};
  // The range check comes before the cast to WORD, which would turn 65616 into 80.
  bool resolved = name && *name && number > 0 && number <= 0xFFFF &&
                  ResolveHostAddress(name, WORD(number), &remote);
  FreeSplMem(name);
  if (!resolved) {
    IppCloseSocket(port, socket, FALSE, ownedByJob);
    return FALSE;
  }
  SocketAddress local = AnyLocalAddress(0);

  for (int attempt = 1; attempt <= kConnectAttempts; ++attempt) {
    *socket = CreateTcpSocket();
    if (*socket == INVALID_SOCKET) {
      port->errorCode = kErrorCodeIppSocket;
      return FALSE;
    }
    if (ConnectServer(*socket, &local, &remote)) {
      // Through a proxy, IppStartTls first asks for a tunnel to the printer. A failure here is not
      // retried.
      if (!ipp->secure || IppStartTls(port, *socket, viaProxy ? TRUE : FALSE)) return TRUE;
      // Nothing of a request went out yet: a plain close.
      IppCloseSocket(port, socket, FALSE, ownedByJob);
      return FALSE;
    }
    // Read before the close, which could overwrite the thread's last error.
    int error = WSAGetLastError();
    IppCloseSocket(port, socket, FALSE, ownedByJob);
    if (error != WSAEADDRINUSE) {
      port->errorCode = kIppErrorConnect;
      return FALSE;
    }
    // No wait follows the last attempt, so ten attempts sleep nine times, about 9 s.
    if (attempt < kConnectAttempts) Sleep(kAddressInUseWait);
  }
  return FALSE;
}
