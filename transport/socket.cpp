// The socket layer: connecting, sending and receiving in polled slices, and closing.
#include "transport/socket.h"

#include <algorithm>
#include <climits>

#include "core/job_pipeline.h"
#include "core/port_list.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/tls_session.h"

namespace {

bool IsJobStopping(IniPort* port, DWORD flags) {
  return (flags & kSocketCheckJobStop) != 0 && ChkJobStop(port);
}

bool HasTimedOut(const IniPort* port, DWORD since) {
  return port->timeout != kNoTimeout && GetTickCount() - since >= port->timeout;
}

// The next readiness wait: a 15-second slice, cut to what is left of the port's time-out
// (counted from since), and to a second while a job being deleted is to stop the operation
// (the job-check thread's poll is then seen soon after it comes).
DWORD WaitSlice(const IniPort* port, DWORD since, DWORD flags) {
  DWORD slice = kSocketWaitSlice;
  if (flags & kSocketCheckJobStop) slice = std::min(slice, kJobStopLook);
  if (port->timeout != kNoTimeout) {
    DWORD elapsed = GetTickCount() - since;
    slice = std::min(slice, elapsed >= port->timeout ? 0 : port->timeout - elapsed);
  }
  return slice;
}

// Waits for the readiness a TLS step asked for: false with the error code when the socket
// failed or the time-out (counted from since) has run out, also while bytes trickle in too
// slowly to make a record.
bool WaitForStep(IniPort* port, SOCKET socket, TlsStep step, DWORD since, DWORD flags) {
  DWORD slice = WaitSlice(port, since, flags);
  bool ready =
      step == TlsStep::kWantSend ? CheckForSend(socket, slice) : CheckForRecv(socket, slice);
  int error = WSAGetLastError();
  if (!ready && error != 0 && error != WSAEWOULDBLOCK) {
    port->errorCode = kErrorCodeSocket;
    return false;
  }
  if (HasTimedOut(port, since)) {
    port->errorCode = kErrorCodeTimeout;
    return false;
  }
  return true;
}

// A TLS step that ended the stream: the peer's end (socket error 0) or a failure.
void TakeTlsEnd(IniPort* port, TlsStep step) {
  WSASetLastError(step == TlsStep::kClosed ? 0 : WSAECONNRESET);
  port->errorCode = kErrorCodeSocket;
}

BOOL SendTlsPacket(IniPort* port, TlsSession* tls, SOCKET socket, const BYTE* data, DWORD length,
                   DWORD* count, DWORD flags) {
  DWORD lastProgress = GetTickCount();
  DWORD remaining = length;
  while (!IsJobStopping(port, flags)) {
    size_t done = 0;
    TlsStep step = TlsWrite(tls, data, remaining, &done);
    if (step == TlsStep::kDone) {
      *count += DWORD(done);
      if (done >= remaining) return TRUE;
      data += done;
      remaining -= DWORD(done);
      lastProgress = GetTickCount();
      continue;
    }
    if (step == TlsStep::kClosed || step == TlsStep::kFailed) {
      TakeTlsEnd(port, step);
      return FALSE;
    }
    if (!WaitForStep(port, socket, step, lastProgress, flags)) return FALSE;
  }
  return FALSE;
}

// A file's bytes over TLS: read here piece by piece and sent as records.
BOOL SendTlsFromFile(IniPort* port, TlsSession* tls, SOCKET socket, const SendSource& source,
                     DWORD length, DWORD* count, DWORD flags) {
  BYTE buffer[kSocketPieceSize];
  for (DWORD done = 0; done < length;) {
    DWORD got = 0;
    if (!ReadFileAt(source.file, source.offset + done, buffer,
                    std::min(length - done, kSocketPieceSize), &got) ||
        got == 0) {
      WSASetLastError(WSAEINVAL);
      port->errorCode = kErrorCodeSocket;
      return FALSE;
    }
    if (!SendTlsPacket(port, tls, socket, buffer, got, count, flags)) return FALSE;
    done += got;
  }
  return TRUE;
}

DWORD RecvTlsPacket(IniPort* port, TlsSession* tls, SOCKET socket, BYTE* buffer, DWORD size,
                    DWORD flags) {
  DWORD start = GetTickCount();
  while (!IsJobStopping(port, flags)) {
    // The session may hold decrypted bytes already: it is asked before any wait.
    size_t got = 0;
    TlsStep step = TlsRead(tls, buffer, size, &got);
    if (step == TlsStep::kDone) return DWORD(got);
    if (step == TlsStep::kClosed || step == TlsStep::kFailed) {
      TakeTlsEnd(port, step);
      return 0;
    }
    if (!WaitForStep(port, socket, step, start, flags)) return 0;
  }
  return 0;
}

}  // namespace

BOOL StartTlsClient(IniPort* port, SOCKET socket, const char* host, DWORD flags) {
  TlsSession* tls = NewTlsSession(socket, host);
  if (!tls) {
    port->errorCode = kErrorCodeSocket;
    return FALSE;
  }
  AttachTlsSession(socket, tls);
  DWORD start = GetTickCount();
  while (!IsJobStopping(port, flags)) {
    TlsStep step = TlsHandshakeStep(tls);
    if (step == TlsStep::kDone) return TRUE;
    if (step == TlsStep::kClosed || step == TlsStep::kFailed) {
      TakeTlsEnd(port, step);
      return FALSE;
    }
    if (!WaitForStep(port, socket, step, start, flags)) return FALSE;
  }
  return FALSE;
}

BOOL ConnectServer(SOCKET socket, const SocketAddress* local, const SocketAddress* remote,
                   IniPort* port) {
  if (local && !BindSocket(socket, *local)) return FALSE;

  // Non-blocking from the start: the connection is waited for in slices, so that a job being
  // deleted stops a connect that hangs (a peer that drops the handshake is given up by the
  // system only after its retries, minutes later).
  if (!SetSocketNonBlocking(socket)) return FALSE;
  if (port && ChkJobStop(port)) {
    WSASetLastError(WSAEINTR);
    return FALSE;
  }
  int started = StartConnect(socket, *remote);
  if (started != 0) return started > 0 ? TRUE : FALSE;
  const DWORD slice = port ? kJobStopLook : kSocketWaitSlice;
  while (!CheckForSend(socket, slice)) {
    if (WSAGetLastError() != 0) return FALSE;
    if (port && ChkJobStop(port)) {
      WSASetLastError(WSAEINTR);
      return FALSE;
    }
  }
  int error = TakeSocketError(socket);
  if (error != 0) {
    WSASetLastError(error);
    return FALSE;
  }
  return TRUE;
}

BOOL DisconnectServer(IniPort* port, SOCKET* socket, BOOL abort) {
  if (*socket == INVALID_SOCKET) return TRUE;

  // The job-check thread reads bit 0x020 and the socket: the whole close is under the lock.
  SplSemLock lock;
  port->status &= ~kPortTransfer;
  SOCKET closing = *socket;
  FreeTlsSession(DetachTlsSession(closing), !abort);
  if (abort) {
    // A linger time of 0 makes the close reset the connection. Only the receiving side is
    // shut down first: shutting down the sending side would send an end of data ahead of
    // the reset whenever nothing is queued, and the printer would take the cut job as whole.
    PrepareResetOnClose(closing);
  } else {
    // Read away what the peer has sent, so that the close ends the connection normally
    // instead of resetting it over unread data.
    DWORD start = GetTickCount();
    ShutDownSending(closing);
    BYTE discard[256];
    while (CurrentSocketCalls().recv(closing, discard, sizeof(discard), MSG_DONTWAIT) > 0 &&
           !HasTimedOut(port, start)) {
    }
  }
  BOOL closed = CloseSocket(closing);
  *socket = INVALID_SOCKET;
  return closed;
}

BOOL SendEndOfData(IniPort* port, SOCKET socket) {
  if (ShutDownSending(socket)) return TRUE;
  port->errorCode = kErrorCodeSocket;
  return FALSE;
}

BOOL SendPacket(IniPort* port, SOCKET socket, const SendSource& source, DWORD length, DWORD* sent,
                DWORD flags) {
  DWORD localSent = 0;
  DWORD* count = sent ? sent : &localSent;
  if (TlsSession* tls = FindTlsSession(socket)) {
    if (source.data) return SendTlsPacket(port, tls, socket, source.data, length, count, flags);
    return SendTlsFromFile(port, tls, socket, source, length, count, flags);
  }
  DWORD lastProgress = GetTickCount();
  SendSource next = source;
  DWORD remaining = length;

  while (!IsJobStopping(port, flags)) {
    // The send comes first: a socket with room takes the bytes at once, and only a socket
    // that took less than all of them is waited on.
    ssize_t done;
    if (next.data) {
      done = CurrentSocketCalls().send(socket, next.data, remaining, MSG_NOSIGNAL);
    } else {
      off_t offset = off_t(next.offset);
      done = CurrentSocketCalls().sendfile(socket, next.file, &offset, remaining);
      if (done == 0) {
        // The file ended before the range: what is missing can't be sent.
        WSASetLastError(WSAEINVAL);
        port->errorCode = kErrorCodeSocket;
        return FALSE;
      }
    }
    if (done < 0) {
      if (SetSocketErrorFromErrno() != WSAEWOULDBLOCK) {
        port->errorCode = kErrorCodeSocket;
        return FALSE;
      }
      done = 0;
    }
    *count += DWORD(done);
    if (DWORD(done) >= remaining) return TRUE;
    if (done > 0) {
      next = next.After(DWORD(done));
      remaining -= DWORD(done);
      lastProgress = GetTickCount();
    }
    if (!CheckForSend(socket, WaitSlice(port, lastProgress, flags))) {
      int error = WSAGetLastError();
      if (error != 0 && error != WSAEWOULDBLOCK) {
        port->errorCode = kErrorCodeSocket;
        return FALSE;
      }
    }
    if (HasTimedOut(port, lastProgress)) {
      port->errorCode = kErrorCodeTimeout;
      return FALSE;
    }
  }
  // The job is being deleted: stop without an error code of our own.
  return FALSE;
}

BOOL WaitForDelivery(IniPort* port, SOCKET socket, DWORD flags) {
  DWORD lastProgress = GetTickCount();
  int unacknowledged = INT_MAX;
  bool peerClosed = false;
  // The first looks come soon, as a printer that reads along empties the queue within
  // moments of the last send; they grow apart for one that takes longer.
  DWORD pause = kDeliveryFirstPoll;
  while (!IsJobStopping(port, flags)) {
    // Sent and not yet acknowledged, or not yet sent; a reset shows as a failed socket or
    // as a connection that has ended.
    int queued = 0;
    bool closed = false;
    if (!GetUnacknowledgedBytes(socket, &queued, &closed)) {
      port->errorCode = kErrorCodeSocket;
      return FALSE;
    }
    if (queued == 0) return TRUE;
    if (closed) {
      WSASetLastError(WSAECONNRESET);
      port->errorCode = kErrorCodeSocket;
      return FALSE;
    }
    if (queued < unacknowledged) {
      unacknowledged = queued;
      lastProgress = GetTickCount();
    }
    if (HasTimedOut(port, lastProgress)) {
      port->errorCode = kErrorCodeTimeout;
      return FALSE;
    }
    // What the printer sends meanwhile is read away. After its end of data there is nothing
    // more to wait for on the socket, only the time.
    if (peerClosed) {
      Sleep(pause);
    } else if (CheckForRecv(socket, pause)) {
      // A bounded number of reads, so that a talkative printer can't hold off the next look.
      BYTE discard[4096];
      for (int read = 0; read < 64; ++read) {
        ssize_t got = CurrentSocketCalls().recv(socket, discard, sizeof(discard), MSG_DONTWAIT);
        if (got > 0) continue;
        if (got == 0) peerClosed = true;
        if (got < 0 && SetSocketErrorFromErrno() != WSAEWOULDBLOCK) {
          port->errorCode = kErrorCodeSocket;
          return FALSE;
        }
        break;
      }
    }
    pause = std::min(pause * 2, kDeliveryPoll);
  }
  return FALSE;
}

BOOL SendData(IniPort* port, SOCKET socket, const SendSource& source, DWORD length, DWORD* sent,
              DWORD flags) {
  SendSource next = source;
  while (length > 0) {
    DWORD piece = std::min(length, kSocketPieceSize);
    if (!SendPacket(port, socket, next, piece, sent, flags)) return FALSE;
    next = next.After(piece);
    length -= piece;
  }
  return TRUE;
}

DWORD RecvPacket(IniPort* port, SOCKET socket, BYTE* buffer, DWORD size, DWORD flags) {
  if (size == 0) return 0;
  if (TlsSession* tls = FindTlsSession(socket)) {
    return RecvTlsPacket(port, tls, socket, buffer, size, flags);
  }
  // Nothing has arrived before the first data: the time-out runs from the start.
  DWORD start = GetTickCount();
  while (!IsJobStopping(port, flags)) {
    if (CheckForRecv(socket, WaitSlice(port, start, flags))) {
      ssize_t got = CurrentSocketCalls().recv(socket, buffer, size, 0);
      if (got > 0) return DWORD(got);
      // 0 bytes: the peer has closed the connection, a failure like the others.
      if (got == 0 || SetSocketErrorFromErrno() != WSAEWOULDBLOCK) {
        port->errorCode = kErrorCodeSocket;
        return 0;
      }
    } else {
      int error = WSAGetLastError();
      if (error != 0 && error != WSAEWOULDBLOCK) {
        port->errorCode = kErrorCodeSocket;
        return 0;
      }
    }
    if (HasTimedOut(port, start)) {
      port->errorCode = kErrorCodeTimeout;
      return 0;
    }
  }
  return 0;
}
