// A TCP client connection: getaddrinfo, a connect bounded in time, timed blocking I/O.
#include "platform/tcp_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Connects a non-blocking socket within the time; back to blocking afterwards.
int ConnectWithin(const addrinfo* address, DWORD timeoutMs, int* error) {
  int fd = socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                  address->ai_protocol);
  if (fd < 0) {
    *error = errno;
    return -1;
  }
  if (connect(fd, address->ai_addr, address->ai_addrlen) != 0) {
    if (errno != EINPROGRESS) {
      *error = errno;
      close(fd);
      return -1;
    }
    pollfd waiting{fd, POLLOUT, 0};
    int ready;
    do {
      ready = poll(&waiting, 1, int(timeoutMs));
    } while (ready < 0 && errno == EINTR);
    int result = 0;
    socklen_t length = sizeof(result);
    if (ready == 0) {
      result = ETIMEDOUT;
    } else if (ready < 0 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &result, &length) != 0) {
      result = errno;
    }
    if (result != 0) {
      *error = result;
      close(fd);
      return -1;
    }
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  timeval limit{time_t(timeoutMs / 1000), suseconds_t((timeoutMs % 1000) * 1000)};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
  return fd;
}

}  // namespace

void IgnoreBrokenPipeSignal() {
  signal(SIGPIPE, SIG_IGN);
}

TcpClient::~TcpClient() {
  Close();
}

bool TcpClient::Connect(const std::string& host, WORD port, DWORD timeoutMs, std::string* problem) {
  Close();
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  int resolved = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  if (resolved != 0) {
    *problem = std::string("cannot resolve the name: ") + gai_strerror(resolved);
    return false;
  }
  int error = ECONNREFUSED;
  for (const addrinfo* address = found; address && fd_ < 0; address = address->ai_next) {
    fd_ = ConnectWithin(address, timeoutMs, &error);
  }
  freeaddrinfo(found);
  if (fd_ < 0) *problem = std::strerror(error);
  return fd_ >= 0;
}

std::string TcpClient::LocalAddressLiteral() const {
  sockaddr_storage local{};
  socklen_t length = sizeof(local);
  char text[INET6_ADDRSTRLEN] = "127.0.0.1";
  if (fd_ >= 0 && getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length) == 0) {
    if (local.ss_family == AF_INET6) {
      inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&local)->sin6_addr, text, sizeof(text));
      return std::string("[IPv6:") + text + "]";
    }
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&local)->sin_addr, text, sizeof(text));
  }
  return std::string("[") + text + "]";
}

long TcpClient::Receive(void* buffer, size_t size) {
  for (;;) {
    ssize_t got = recv(fd_, buffer, size, 0);
    if (got < 0 && errno == EINTR) continue;
    return long(got);
  }
}

bool TcpClient::SendAll(const void* data, size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t put = send(fd_, bytes, size, MSG_NOSIGNAL);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes += put;
    size -= size_t(put);
  }
  return true;
}

void TcpClient::Close(bool abort) {
  if (fd_ < 0) return;
  if (abort) {
    linger reset{1, 0};
    setsockopt(fd_, SOL_SOCKET, SO_LINGER, &reset, sizeof(reset));
  }
  close(fd_);
  fd_ = -1;
}
