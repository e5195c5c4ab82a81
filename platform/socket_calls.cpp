// The system's sockets: the calls (replaceable by tests), addresses, readiness waits, and the
// options and states that connecting, closing and delivery need.
#include "platform/socket_calls.h"

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/sendfile.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>

#include "platform/clock.h"

namespace {

// Connects, resolves and waits through a table of calls that can be swapped, and makes the other
// socket calls directly. CurrentSocketCalls picks the installed table, or this one when none is
// set, anew for each call. The initializers follow the member order of SocketCalls. Failures go
// through WsaErrorFromErrno into the thread's last error.
const SocketCalls gSystemSocketCalls = {::connect,     ::send, ::recv,
                                        ::getaddrinfo, ::poll, ::sendfile};
std::atomic<const SocketCalls*> gpSocketCalls{nullptr};

// Waits up to the given clock time for the events. A socket in error or hung up counts as
// ready (as select reports it), so that the next send or receive fetches the error.
bool WaitForSocket(SOCKET socket, short events, DWORD milliseconds) {
  if (socket < 0) {
    WSASetLastError(WSAENOTSOCK);
    return false;
  }
  using Steady = std::chrono::steady_clock;
  // The caller's time is clock time, but poll and the steady clock measure real time, so it is
  // converted once at the start.
  DWORD real = ScaleWaitToReal(milliseconds);
  Steady::time_point deadline = Steady::now() + std::chrono::milliseconds(real);
  // The first wait is the whole time; one that a signal cut short goes on for what is left,
  // rounded up, so that no wait ends before its time.
  int timeout = real == INFINITE ? -1 : int(std::min<DWORD>(real, INT_MAX));
  for (;;) {
    pollfd entry{socket, events, 0};
    int ready = CurrentSocketCalls().poll(&entry, 1, timeout);
    if (ready > 0) {
      // For a descriptor that isn't open, poll reports an event and not a failure, so this case
      // has to be told apart from readiness.
      if (entry.revents & POLLNVAL) {
        WSASetLastError(WSAENOTSOCK);
        return false;
      }
      WSASetLastError(0);
      return true;
    }
    if (ready == 0) {
      // The error 0 lets a caller tell a timeout from a failed wait, since both return false.
      WSASetLastError(0);
      return false;
    }
    if (errno != EINTR) {
      SetSocketErrorFromErrno();
      return false;
    }
    if (real != INFINITE) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Steady::now());
      // With 0.4 ms left, the next wait is 1 ms. A deadline already passed gives 0, one last look;
      // a negative number would wait forever.
      timeout = int(std::clamp<int64_t>(left.count(), 0, INT_MAX));
    }
  }
}

}  // namespace

const SocketCalls& CurrentSocketCalls() {
  // Acquire pairs with the release in SetSocketCalls, so a thread that sees the new pointer also
  // sees the table's contents.
  const SocketCalls* calls = gpSocketCalls.load(std::memory_order_acquire);
  return calls ? *calls : gSystemSocketCalls;
}

int SetSocketErrorFromErrno() {
  int error = WsaErrorFromErrno(errno);
  WSASetLastError(error);
  return error;
}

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
  // A numeric address is tried first and needs no lookup.
  if (inet_pton(kSocketFamily, host, &address->sin_addr) == 1) return TRUE;

  addrinfo hints{};
  hints.ai_family = kSocketFamily;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* result = nullptr;
  if (CurrentSocketCalls().getaddrinfo(host, nullptr, &hints, &result) != 0 || result == nullptr)
    return FALSE;
  // The hints ask for IPv4 only, which makes this cast valid. The address is copied before the
  // list is freed.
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
  // The close-on-exec flag is set at creation, so a program started by another thread in between
  // can't inherit the socket.
  SOCKET created = socket(kSocketFamily, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  if (created < 0) {
    SetSocketErrorFromErrno();
    return INVALID_SOCKET;
  }
  return created;
}

bool CheckForSend(SOCKET socket, DWORD milliseconds) {
  return WaitForSocket(socket, POLLOUT, milliseconds);
}

bool CheckForRecv(SOCKET socket, DWORD milliseconds) {
  return WaitForSocket(socket, POLLIN, milliseconds);
}

BOOL BindSocket(SOCKET socket, const SocketAddress& local) {
  if (local.sin_port == 0) {
    int on = 1;
    // The result is ignored: without this option bind itself picks the port, which still works.
    setsockopt(socket, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &on, sizeof(on));
  }
  if (bind(socket, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0) {
    SetSocketErrorFromErrno();
    return FALSE;
  }
  return TRUE;
}

void AllowAddressReuse(SOCKET socket) {
  int on = 1;
  setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
}

BOOL SetSocketNonBlocking(SOCKET socket) {
  int on = 1;
  if (ioctl(socket, FIONBIO, &on) != 0) {
    SetSocketErrorFromErrno();
    return FALSE;
  }
  return TRUE;
}

int StartConnect(SOCKET socket, const SocketAddress& remote) {
  if (CurrentSocketCalls().connect(socket, reinterpret_cast<const sockaddr*>(&remote),
                                   sizeof(remote)) == 0)
    return 1;
  // An interrupted connect goes on in the background, so it counts as under way and is not started
  // again.
  if (errno == EINPROGRESS || errno == EINTR) return 0;
  SetSocketErrorFromErrno();
  return -1;
}

int TakeSocketError(SOCKET socket) {
  int error = 0;
  socklen_t length = sizeof(error);
  // Reading SO_ERROR also clears it, so a second call gives 0 unless a new error has come up.
  if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
  return WsaErrorFromErrno(error);
}

BOOL GetUnacknowledgedBytes(SOCKET socket, int* queued, bool* closed) {
  // A reset shows as the socket's error, or as a connection that has ended.
  int error = 0;
  socklen_t length = sizeof(error);
  tcp_info info{};
  socklen_t infoLength = sizeof(info);
  *queued = 0;
  if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0 ||
      getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &infoLength) != 0 ||
      ioctl(socket, SIOCOUTQ, queued) != 0) {
    // A pending socket error comes first; if there is none, one of the calls failed and errno
    // tells why.
    WSASetLastError(WsaErrorFromErrno(error != 0 ? error : errno));
    return FALSE;
  }
  *closed = info.tcpi_state == TCP_CLOSE;
  return TRUE;
}

BOOL ShutDownSending(SOCKET socket) {
  if (shutdown(socket, SHUT_WR) == 0) return TRUE;
  SetSocketErrorFromErrno();
  return FALSE;
}

void PrepareResetOnClose(SOCKET socket) {
  shutdown(socket, SHUT_RD);
  linger reset{1, 0};
  setsockopt(socket, SOL_SOCKET, SO_LINGER, &reset, sizeof(reset));
}

BOOL CloseSocket(SOCKET socket) {
  // On Linux the descriptor is released even when close reports an interruption, so a failed close
  // must not be repeated: the number may already belong to another file.
  if (close(socket) == 0) return TRUE;
  SetSocketErrorFromErrno();
  return FALSE;
}
