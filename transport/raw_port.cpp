// The RAW port kind's job engine: connecting to the printer and streaming each block.
#include <cstring>

#include "core/job_pipeline.h"
#include "core/port_list.h"
#include "core/retry.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "transport/raw_port.h"
#include "transport/socket.h"

BOOL RawSocketOpen(IniPort* port) {
  const auto* raw = static_cast<const RawPort*>(port->settings);

  // The host as 8-bit text: a dotted address is taken as it is, a name is resolved.
  char host[sizeof(raw->hostName) * 2] = {};
  if (WideCharToMultiByte(CP_ACP, 0, raw->hostName, -1, host, int(sizeof(host)), nullptr,
                          nullptr) == 0) {
    return FALSE;
  }
  SocketAddress remote{};
  if (!ResolveHostAddress(host, raw->portNumber, &remote)) return FALSE;
  SocketAddress local = AnyLocalAddress(0);

  for (int attempt = 1; attempt <= kRawConnectAttempts; ++attempt) {
    port->socket = CreateTcpSocket();
    if (port->socket == INVALID_SOCKET) {
      port->errorCode = kErrorCodeRawSocket;
      return FALSE;
    }
    if (ConnectServer(port->socket, &local, &remote, port)) return TRUE;

    int error = WSAGetLastError();
    BOOL closed = DisconnectServer(port, &port->socket, FALSE);
    if (error != WSAEADDRINUSE) {
      port->errorCode = kErrorCodeRawConnect;
      return FALSE;
    }
    // Address in use: try again a little later, unless even the close failed.
    if (!closed) return FALSE;
    if (attempt < kRawConnectAttempts) Sleep(kRawConnectWait);
  }
  return FALSE;
}

BOOL RawWritePort(IniPort* port, const SendSource& source, DWORD length, DWORD* sent) {
  port->errorCode = 0;
  // The first byte of the job opens the connection. A connection that is still open (a
  // first block that timed out before any byte went out) is kept.
  if (port->bytesDelivered == 0 && port->socket == INVALID_SOCKET) {
    if (!RawSocketOpen(port)) {
      DisconnectServer(port, &port->socket, TRUE);
      return FALSE;
    }
    SplSemLock lock;
    port->status |= kPortTransfer;
  }

  DWORD count = 0;
  BOOL done = SendData(port, port->socket, source, length, &count, kSocketCheckJobStop);
  port->bytesDelivered += count;
  *sent = count;
  return done;
}

BOOL RawOut(IniPort* port, const BYTE* data, DWORD length, DWORD* written) {
  return RawOutFrom(port, SendSource{data}, length, written);
}

BOOL RawOutFrom(IniPort* port, const SendSource& source, DWORD length, DWORD* written) {
  DWORD offset = 0;
  for (;;) {
    DWORD sent = 0;
    if (RawWritePort(port, source.After(offset), length - offset, &sent)) break;

    if (ChkJobStopEx(port)) {
      DisconnectServer(port, &port->socket, TRUE);
      return FALSE;
    }
    {
      SplSemLock lock;
      port->status |= kPortError;
    }
    // Anything but a time-out ends direct delivery: the job goes out from the spool file at
    // the end, after the recovery has asked.
    if (port->errorCode != kErrorCodeTimeout) {
      if (port->errorCode == kErrorCodeSocket) port->errorCode = 0;
      DisconnectServer(port, &port->socket, TRUE);
      port->spooledMode = 1;
      return FALSE;
    }
    if (!ChkRetryFromError(port)) {
      // Part of the job is with the printer already: it must not take that part for the whole.
      SetJobW(port->printer, port->jobId, 0, nullptr, JOB_CONTROL_CANCEL);
      DisconnectServer(port, &port->socket, TRUE);
      return FALSE;
    }
    // Retry on the same connection with what the failed attempt did not send.
    offset += sent;
  }

  {
    SplSemLock lock;
    if (port->status & kPortError) port->status &= ~kPortError;
  }
  RetryDlgExit(port);
  *written = length;
  return TRUE;
}

BOOL RawEndData(IniPort* port) {
  if (port->socket == INVALID_SOCKET) return TRUE;
  // Sent is not printed: the job is the printer's once it has taken every byte. A printer that
  // resets or stops reading now fails the job, and its connection is aborted.
  const BOOL delivered = WaitForDelivery(port, port->socket, kSocketCheckJobStop);
  DisconnectServer(port, &port->socket, !delivered);
  return delivered;
}
