// The LPR connection: reserved source ports from the shared counter and the server's port.

#include <cstdlib>
#include <cstring>

#include "core/port_list.h"
#include "core/spl_mem.h"
#include "platform/clock.h"
#include "transport/lpr_internal.h"
#include "transport/socket.h"

namespace {

// The next reserved source port of all LPR ports. GUARDED_BY(SpoolerSection).
WORD uPortNo = kLprFirstSourcePort;

// The port number that a text holds (decimal digits only, 1-65535), or 0.
WORD ParsePortNumber(const char* text) {
  DWORD value = 0;
  for (size_t i = 0; text[i]; ++i) {
    if (text[i] < '0' || text[i] > '9' || i == 5) return 0;
    value = value * 10 + DWORD(text[i] - '0');
  }
  return value <= 65535 ? WORD(value) : 0;
}

}  // namespace

WORD TakeLprSourcePort() {
  SplSemLock lock;
  if (uPortNo > kLprLastSourcePort) uPortNo = kLprFirstSourcePort;
  return uPortNo++;
}

WORD GetLprSourcePortCounter() {
  SplSemLock lock;
  return uPortNo;
}

void SetLprSourcePortCounter(WORD value) {
  SplSemLock lock;
  uPortNo = value;
}

WORD GetLprServerPort() {
  // A value that is no port number reaches no daemon, rather than the standard one.
  if (const char* override = std::getenv("HARBRANE_LPD_PORT"); override && *override) {
    return ParsePortNumber(override);
  }
  servent entry{};
  servent* found = nullptr;
  char buffer[1024];
  if (getservbyname_r("printer", "tcp", &entry, buffer, sizeof(buffer), &found) == 0 && found)
    return ntohs(WORD(found->s_port));
  return kLprDefaultServerPort;
}

BOOL LprSocketOpen(IniPort* port) {
  const auto* lpr = static_cast<const LprPort*>(port->settings);
  char* host = LprWireText(lpr->hostName);
  if (!host) return FALSE;
  SocketAddress remote{};
  WORD serverPort = GetLprServerPort();
  BOOL resolved = serverPort && ResolveHostAddress(host, serverPort, &remote);
  FreeSplMem(host);
  if (!serverPort) port->errorCode = kErrorCodeLprConnect;
  if (!resolved) return FALSE;

  int lastAttempt = lpr->nonRfcPorts ? kLprNonRfcAttempt : kLprLastRfcAttempt;
  for (int attempt = 0; attempt <= lastAttempt; ++attempt) {
    WORD sourcePort = attempt == kLprNonRfcAttempt ? 0 : TakeLprSourcePort();
    SocketAddress local = AnyLocalAddress(sourcePort);

    port->socket = CreateTcpSocket();
    if (port->socket == INVALID_SOCKET) {
      port->errorCode = kErrorCodeSocketCreate;
      return FALSE;
    }
    // A source port whose last connection waits out its TIME_WAIT may be bound again; the
    // connect then tells whether the whole address pair is free.
    AllowAddressReuse(port->socket);
    if (ConnectServer(port->socket, &local, &remote, port)) return TRUE;

    // A connect whose address pair is still taken reports "address not available" here,
    // where the other sockets report "address in use": both mean try the next source port.
    int error = WSAGetLastError();
    bool inUse = error == WSAEADDRINUSE || error == WSAEADDRNOTAVAIL;
    BOOL closed = DisconnectServer(port, &port->socket, FALSE);
    if (!inUse || !closed) {
      if (!inUse) port->errorCode = kErrorCodeLprConnect;
      return FALSE;
    }
    if (attempt < lastAttempt) Sleep(kLprAddressInUseWait);
  }
  return FALSE;
}
