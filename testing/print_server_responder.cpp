// The print-server responder of the tests.
#include "testing/print_server_responder.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

void PutText(std::vector<BYTE>& datagram, size_t offset, size_t size, const std::string& text) {
  std::memcpy(datagram.data() + offset, text.data(), std::min(size, text.size()));
}

void PutHeader(std::vector<BYTE>& datagram) {
  datagram[0] = 0x00;
  datagram[1] = 0x02;
  datagram[2] = 0x95;
  datagram[3] = 0x06;
}

}  // namespace

std::vector<BYTE> StandardReplyOf(const ResponderIdentity& identity) {
  std::vector<BYTE> datagram(72, 0);
  PutHeader(datagram);
  PutText(datagram, 36, 20, identity.name);
  std::memcpy(datagram.data() + 56, identity.mac, 6);
  std::memcpy(datagram.data() + 66, identity.address, 4);
  return datagram;
}

std::vector<BYTE> ExtendedReplyOf(const ResponderIdentity& identity) {
  std::vector<BYTE> datagram(512, 0);
  PutHeader(datagram);
  PutText(datagram, 4, 64, identity.name);
  std::memcpy(datagram.data() + 68, identity.mac, 6);
  std::memcpy(datagram.data() + 74, identity.address, 4);
  PutText(datagram, 78, 17, identity.secondName);
  datagram[95] = identity.mailPrinting ? 1 : 0;
  for (int i = 0; i < 3; ++i) {
    datagram[size_t(96 + i)] = identity.mailValid[i] ? 1 : 0;
    PutText(datagram, size_t(128 + 128 * i), 128, identity.mail[i]);
  }
  return datagram;
}

bool PrintServerResponder::Start(const ResponderIdentity& identity,
                                 const ResponderBehaviour& behaviour, int netns, std::string* error,
                                 unsigned short port) {
  identity_ = identity;
  behaviour_ = behaviour;
  int home = -1;
  if (netns >= 0) {
    home = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    if (home < 0 || setns(netns, CLONE_NEWNET) != 0) {
      *error = std::string("entering the responder's namespace: ") + std::strerror(errno);
      if (home >= 0) close(home);
      return false;
    }
  }
  socket_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(port);
  bool bound =
      socket_ >= 0 && bind(socket_, reinterpret_cast<sockaddr*>(&local), sizeof(local)) == 0;
  if (!bound) *error = std::string("binding the responder: ") + std::strerror(errno);
  if (home >= 0) {
    if (setns(home, CLONE_NEWNET) != 0 && bound) {
      *error = "back to the test's namespace";
      bound = false;
    }
    close(home);
  }
  if (!bound || pipe2(stop_, O_CLOEXEC) != 0) {
    if (socket_ >= 0) close(socket_);
    socket_ = -1;
    return false;
  }
  thread_ = std::thread([this] { Serve(); });
  return true;
}

void PrintServerResponder::Stop() {
  if (!thread_.joinable()) return;
  char byte = 0;
  ssize_t written = write(stop_[1], &byte, 1);
  (void)written;
  thread_.join();
  close(stop_[0]);
  close(stop_[1]);
  close(socket_);
  socket_ = -1;
}

void PrintServerResponder::Serve() {
  for (;;) {
    pollfd entries[2] = {{stop_[0], POLLIN, 0}, {socket_, POLLIN, 0}};
    if (poll(entries, 2, -1) < 0 && errno != EINTR) return;
    if (entries[0].revents) return;
    if (!(entries[1].revents & POLLIN)) continue;
    BYTE request[600];
    sockaddr_in from{};
    socklen_t fromLength = sizeof(from);
    ssize_t length = recvfrom(socket_, request, sizeof(request), 0,
                              reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (length < 0) continue;
    bool marked = length == 88 && request[2] == 0x95 && request[3] == 0x06 && request[0] == 0;
    bool standard = marked && request[1] == 0x04;
    bool extended = marked && request[1] == 0x25;
    if (!standard && !extended) {
      ++other_;
      continue;
    }
    ++(standard ? standard_ : extended_);
    auto send = [&](const std::vector<BYTE>& datagram) {
      sendto(socket_, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&from),
             fromLength);
    };
    for (const auto& datagram : behaviour_.before) send(datagram);
    if (standard && behaviour_.answerStandard) {
      std::vector<BYTE> reply = StandardReplyOf(identity_);
      for (int i = 0; i < behaviour_.copies; ++i) send(reply);
    }
    if (extended && behaviour_.answerExtended) {
      std::vector<BYTE> reply = ExtendedReplyOf(identity_);
      for (int i = 0; i < behaviour_.copies; ++i) send(reply);
      ResponderIdentity flooding = identity_;
      for (int n = 0; n < behaviour_.flood; ++n) {
        int i = floodNext_++;
        flooding.mac[3] = BYTE(i >> 16);
        flooding.mac[4] = BYTE(i >> 8);
        flooding.mac[5] = BYTE(i);
        flooding.mac[0] = 0x02;  // locally administered: never one of a real server
        send(ExtendedReplyOf(flooding));
        // Paced a little, so that the flood tests the list and not the socket's buffer.
        if (i % 32 == 31) usleep(2000);
      }
    }
  }
}
