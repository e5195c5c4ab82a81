// ICMP echo sockets: raw when the process has the right, else the kernel's datagram kind.
#include "platform/icmp_socket.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/clock.h"

IcmpSocket::~IcmpSocket() {
  Close();
}

IcmpSocket::IcmpSocket(IcmpSocket&& other) noexcept
    : socket_(std::exchange(other.socket_, INVALID_SOCKET)),
      kind_(std::exchange(other.kind_, IcmpSocketKind::kNone)) {}

IcmpSocket& IcmpSocket::operator=(IcmpSocket&& other) noexcept {
  if (this != &other) {
    Close();
    socket_ = std::exchange(other.socket_, INVALID_SOCKET);
    kind_ = std::exchange(other.kind_, IcmpSocketKind::kNone);
  }
  return *this;
}

void IcmpSocket::Close() {
  if (socket_ != INVALID_SOCKET) close(socket_);
  socket_ = INVALID_SOCKET;
  kind_ = IcmpSocketKind::kNone;
}

bool IcmpSocket::Open() {
  Close();
  // A raw socket needs CAP_NET_RAW; the datagram kind needs the process's group in
  // net.ipv4.ping_group_range. The error reported is the datagram socket's.
  socket_ = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
  if (socket_ >= 0) {
    kind_ = IcmpSocketKind::kRaw;
    return true;
  }
  socket_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
  if (socket_ >= 0) {
    kind_ = IcmpSocketKind::kDatagram;
    return true;
  }
  SetSocketErrorFromErrno();
  socket_ = INVALID_SOCKET;
  return false;
}

bool IcmpSocket::SetSendTimeout(DWORD milliseconds) {
  DWORD real = ScaleWaitToReal(milliseconds);
  timeval timeout{time_t(real / 1000), suseconds_t((real % 1000) * 1000)};
  if (setsockopt(socket_, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout)) == 0) return true;
  SetSocketErrorFromErrno();
  return false;
}

bool IcmpSocket::SendTo(const void* data, size_t size, const SocketAddress& to) {
  ssize_t sent;
  do {
    sent = sendto(socket_, data, size, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to),
                  sizeof(to));
  } while (sent < 0 && errno == EINTR);
  if (sent == ssize_t(size)) return true;
  if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
    WSASetLastError(WSAETIMEDOUT);
  } else if (sent < 0) {
    SetSocketErrorFromErrno();
  } else {
    WSASetLastError(WSAEMSGSIZE);
  }
  return false;
}

int IcmpSocket::ReceiveFrom(void* buffer, size_t size, SocketAddress* from, DWORD milliseconds) {
  for (;;) {
    if (!CheckForRecv(socket_, milliseconds)) {
      if (WSAGetLastError() == 0) WSASetLastError(WSAETIMEDOUT);
      return -1;
    }
    socklen_t length = sizeof(*from);
    ssize_t received =
        recvfrom(socket_, buffer, size, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(from), &length);
    if (received >= 0) return int(received);
    // Readiness without a datagram (one taken away meanwhile) waits again.
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      SetSocketErrorFromErrno();
      return -1;
    }
  }
}

WORD IcmpSocket::DatagramIdentifier() const {
  if (kind_ != IcmpSocketKind::kDatagram) return 0;
  SocketAddress local{};
  socklen_t length = sizeof(local);
  if (getsockname(socket_, reinterpret_cast<sockaddr*>(&local), &length) != 0) return 0;
  return local.sin_port;  // network byte order, as the kernel writes it into the packets
}
