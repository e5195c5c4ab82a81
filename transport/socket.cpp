// The socket layer: connecting, sending and receiving in polled slices, and closing.
#include "transport/socket.h"

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>

#include "core/job_pipeline.h"
#include "core/port_list.h"
#include "platform/clock.h"

namespace {

const SocketCalls gSystemSocketCalls = {::connect, ::send, ::recv, ::getaddrinfo, ::poll};
std::atomic<const SocketCalls*> gpSocketCalls{nullptr};

const SocketCalls& Calls() {
  const SocketCalls* calls = gpSocketCalls.load(std::memory_order_acquire);
  return calls ? *calls : gSystemSocketCalls;
}

// Records errno as the thread's socket error and returns it.
int SetErrorFromErrno() {
  int error = WsaErrorFromErrno(errno);
  WSASetLastError(error);
  return error;
}

// Waits up to the given clock time for the events. A socket in error or hung up counts as
// ready (as select reports it), so that the next send or receive fetches the error.
bool WaitForSocket(SOCKET socket, short events, DWORD milliseconds) {
  if (socket < 0) {
    WSASetLastError(WSAENOTSOCK);
    return false;
  }
  using Steady = std::chrono::steady_clock;
  DWORD real = ScaleWaitToReal(milliseconds);
  Steady::time_point deadline = Steady::now() + std::chrono::milliseconds(real);
  // The first wait is the whole time; one that a signal cut short goes on for what is left,
  // rounded up, so that no wait ends before its time.
  int timeout = real == INFINITE ? -1 : int(std::min<DWORD>(real, INT_MAX));
  for (;;) {
    pollfd entry{socket, events, 0};
    int ready = Calls().poll(&entry, 1, timeout);
    if (ready > 0) {
      if (entry.revents & POLLNVAL) {
        WSASetLastError(WSAENOTSOCK);
        return false;
      }
      WSASetLastError(0);
      return true;
    }
    if (ready == 0) {
      WSASetLastError(0);
      return false;
    }
    if (errno != EINTR) {
      SetErrorFromErrno();
      return false;
    }
    if (real != INFINITE) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Steady::now());
      timeout = int(std::clamp<int64_t>(left.count(), 0, INT_MAX));
    }
  }
}

bool IsJobStopping(IniPort* port, DWORD flags) {
  return (flags & SOCKET_CHECK_JOB_STOP) != 0 && ChkJobStop(port);
}

bool HasTimedOut(const IniPort* port, DWORD since) {
  return port->timeout != NO_TIMEOUT && GetTickCount() - since >= port->timeout;
}

// The next readiness wait: a 15-second slice, cut to what is left of the port's time-out
// (counted from since), and to a second while a job being deleted is to stop the operation
// (the job-check thread's poll is then seen soon after it comes).
DWORD WaitSlice(const IniPort* port, DWORD since, DWORD flags) {
  DWORD slice = kSocketWaitSlice;
  if (flags & SOCKET_CHECK_JOB_STOP) slice = std::min(slice, kJobStopLook);
  if (port->timeout != NO_TIMEOUT) {
    DWORD elapsed = GetTickCount() - since;
    slice = std::min(slice, elapsed >= port->timeout ? 0 : port->timeout - elapsed);
  }
  return slice;
}

}  // namespace

const SocketCalls& GetSystemSocketCalls() {
  return gSystemSocketCalls;
}

void SetSocketCalls(const SocketCalls* calls) {
  gpSocketCalls.store(calls, std::memory_order_release);
}

BOOL ResolveHostAddress(const char* host, WORD port, SocketAddress* address) {
  *address = SocketAddress{};
  address->sin_family = kSocketFamily;
  address->sin_port = htons(port);
  if (inet_pton(kSocketFamily, host, &address->sin_addr) == 1) return TRUE;

  addrinfo hints{};
  hints.ai_family = kSocketFamily;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* result = nullptr;
  if (Calls().getaddrinfo(host, nullptr, &hints, &result) != 0 || result == nullptr) return FALSE;
  address->sin_addr = reinterpret_cast<const sockaddr_in*>(result->ai_addr)->sin_addr;
  freeaddrinfo(result);
  return TRUE;
}

SocketAddress AnyLocalAddress(WORD port) {
  SocketAddress address{};
  address.sin_family = kSocketFamily;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(port);
  return address;
}

SOCKET CreateTcpSocket() {
  SOCKET created = socket(kSocketFamily, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  if (created < 0) {
    SetErrorFromErrno();
    return INVALID_SOCKET;
  }
  return created;
}

BOOL ConnectServer(SOCKET socket, const SocketAddress* local, const SocketAddress* remote,
                   IniPort* port) {
  if (local) {
    // With port 0 the system picks the port at connect time, when it knows the destination,
    // rather than reserving one for the bind alone.
    if (local->sin_port == 0) {
      int on = 1;
      setsockopt(socket, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &on, sizeof(on));
    }
    if (bind(socket, reinterpret_cast<const sockaddr*>(local), sizeof(*local)) != 0) {
      SetErrorFromErrno();
      return FALSE;
    }
  }

  // Non-blocking from the start: the connection is waited for in slices, so that a job being
  // deleted stops a connect that hangs (a peer that drops the handshake is given up by the
  // system only after its retries, minutes later).
  int on = 1;
  if (ioctl(socket, FIONBIO, &on) != 0) {
    SetErrorFromErrno();
    return FALSE;
  }
  if (port && ChkJobStop(port)) {
    WSASetLastError(WSAEINTR);
    return FALSE;
  }
  if (Calls().connect(socket, reinterpret_cast<const sockaddr*>(remote), sizeof(*remote)) == 0)
    return TRUE;
  if (errno != EINPROGRESS && errno != EINTR) {
    SetErrorFromErrno();
    return FALSE;
  }
  const DWORD slice = port ? kJobStopLook : kSocketWaitSlice;
  while (!CheckForSend(socket, slice)) {
    if (WSAGetLastError() != 0) return FALSE;
    if (port && ChkJobStop(port)) {
      WSASetLastError(WSAEINTR);
      return FALSE;
    }
  }
  int error = 0;
  socklen_t length = sizeof(error);
  if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
  if (error != 0) {
    WSASetLastError(WsaErrorFromErrno(error));
    return FALSE;
  }
  return TRUE;
}

BOOL DisconnectServer(IniPort* port, SOCKET* socket, BOOL abort) {
  if (*socket == INVALID_SOCKET) return TRUE;

  // The job-check thread reads bit 0x020 and the socket: the whole close is under the lock.
  SplSemLock lock;
  port->status &= ~PP_TRANSFER;
  SOCKET closing = *socket;
  if (abort) {
    // A linger time of 0 makes the close reset the connection. Only the receiving side is
    // shut down first: shutting down the sending side would send an end of data ahead of
    // the reset whenever nothing is queued, and the printer would take the cut job as whole.
    shutdown(closing, SHUT_RD);
    linger reset{1, 0};
    setsockopt(closing, SOL_SOCKET, SO_LINGER, &reset, sizeof(reset));
  } else {
    // Read away what the peer has sent, so that the close ends the connection normally
    // instead of resetting it over unread data.
    DWORD start = GetTickCount();
    shutdown(closing, SHUT_WR);
    BYTE discard[256];
    while (Calls().recv(closing, discard, sizeof(discard), MSG_DONTWAIT) > 0 &&
           !HasTimedOut(port, start)) {
    }
  }
  BOOL closed = TRUE;
  if (close(closing) != 0) {
    SetErrorFromErrno();
    closed = FALSE;
  }
  *socket = INVALID_SOCKET;
  return closed;
}

BOOL SendEndOfData(IniPort* port, SOCKET socket) {
  if (shutdown(socket, SHUT_WR) == 0) return TRUE;
  SetErrorFromErrno();
  port->errorCode = ERROR_CODE_SOCKET;
  return FALSE;
}

BOOL SendPacket(IniPort* port, SOCKET socket, const BYTE* data, DWORD length, DWORD* sent,
                DWORD flags) {
  DWORD localSent = 0;
  DWORD* count = sent ? sent : &localSent;
  DWORD lastProgress = GetTickCount();
  DWORD remaining = length;

  while (!IsJobStopping(port, flags)) {
    // The send comes first: a socket with room takes the bytes at once, and only a socket
    // that took less than all of them is waited on.
    ssize_t done = Calls().send(socket, data, remaining, MSG_NOSIGNAL);
    if (done < 0) {
      if (SetErrorFromErrno() != WSAEWOULDBLOCK) {
        port->errorCode = ERROR_CODE_SOCKET;
        return FALSE;
      }
      done = 0;
    }
    *count += DWORD(done);
    if (DWORD(done) >= remaining) return TRUE;
    if (done > 0) {
      data += done;
      remaining -= DWORD(done);
      lastProgress = GetTickCount();
    }
    if (!CheckForSend(socket, WaitSlice(port, lastProgress, flags))) {
      int error = WSAGetLastError();
      if (error != 0 && error != WSAEWOULDBLOCK) {
        port->errorCode = ERROR_CODE_SOCKET;
        return FALSE;
      }
    }
    if (HasTimedOut(port, lastProgress)) {
      port->errorCode = ERROR_CODE_TIMEOUT;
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
    // A reset shows as the socket's error, or as a connection that has ended.
    int error = 0;
    socklen_t length = sizeof(error);
    tcp_info info{};
    socklen_t infoLength = sizeof(info);
    int queued = 0;
    if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0 ||
        getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &infoLength) != 0 ||
        ioctl(socket, SIOCOUTQ, &queued) != 0) {
      WSASetLastError(WsaErrorFromErrno(error != 0 ? error : errno));
      port->errorCode = ERROR_CODE_SOCKET;
      return FALSE;
    }
    // Sent and not yet acknowledged, or not yet sent.
    if (queued == 0) return TRUE;
    if (info.tcpi_state == TCP_CLOSE) {
      WSASetLastError(WSAECONNRESET);
      port->errorCode = ERROR_CODE_SOCKET;
      return FALSE;
    }
    if (queued < unacknowledged) {
      unacknowledged = queued;
      lastProgress = GetTickCount();
    }
    if (HasTimedOut(port, lastProgress)) {
      port->errorCode = ERROR_CODE_TIMEOUT;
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
        ssize_t got = Calls().recv(socket, discard, sizeof(discard), MSG_DONTWAIT);
        if (got > 0) continue;
        if (got == 0) peerClosed = true;
        if (got < 0 && SetErrorFromErrno() != WSAEWOULDBLOCK) {
          port->errorCode = ERROR_CODE_SOCKET;
          return FALSE;
        }
        break;
      }
    }
    pause = std::min(pause * 2, kDeliveryPoll);
  }
  return FALSE;
}

BOOL SendData(IniPort* port, SOCKET socket, const BYTE* data, DWORD length, DWORD* sent,
              DWORD flags) {
  while (length > 0) {
    DWORD piece = std::min(length, kSocketPieceSize);
    if (!SendPacket(port, socket, data, piece, sent, flags)) return FALSE;
    data += piece;
    length -= piece;
  }
  return TRUE;
}

DWORD RecvPacket(IniPort* port, SOCKET socket, BYTE* buffer, DWORD size, DWORD flags) {
  if (size == 0) return 0;
  // Nothing has arrived before the first data: the time-out runs from the start.
  DWORD start = GetTickCount();
  while (!IsJobStopping(port, flags)) {
    if (CheckForRecv(socket, WaitSlice(port, start, flags))) {
      ssize_t got = Calls().recv(socket, buffer, size, 0);
      if (got > 0) return DWORD(got);
      // 0 bytes: the peer has closed the connection, a failure like the others.
      if (got == 0 || SetErrorFromErrno() != WSAEWOULDBLOCK) {
        port->errorCode = ERROR_CODE_SOCKET;
        return 0;
      }
    } else {
      int error = WSAGetLastError();
      if (error != 0 && error != WSAEWOULDBLOCK) {
        port->errorCode = ERROR_CODE_SOCKET;
        return 0;
      }
    }
    if (HasTimedOut(port, start)) {
      port->errorCode = ERROR_CODE_TIMEOUT;
      return 0;
    }
  }
  return 0;
}

bool CheckForSend(SOCKET socket, DWORD milliseconds) {
  return WaitForSocket(socket, POLLOUT, milliseconds);
}

bool CheckForRecv(SOCKET socket, DWORD milliseconds) {
  return WaitForSocket(socket, POLLIN, milliseconds);
}
