// A listener on loopback whose accept queue is full.
#include "testing/full_listener.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

FullListener::FullListener() {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  address_.sin_family = AF_INET;
  address_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address_);
  ok_ = listener_ >= 0 &&
        bind(listener_, reinterpret_cast<sockaddr*>(&address_), sizeof(address_)) == 0 &&
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address_), &length) == 0 &&
        listen(listener_, 0) == 0;
  // With a backlog of 0 one waiting connection fills the queue; a second makes sure.
  for (int i = 0; ok_ && i < 2; ++i) {
    int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    connect(client, reinterpret_cast<sockaddr*>(&address_), sizeof(address_));
    clients_.push_back(client);
  }
}

FullListener::~FullListener() {
  for (int client : clients_) close(client);
  if (listener_ >= 0) close(listener_);
}

WORD FullListener::port() const {
  return ntohs(address_.sin_port);
}

bool FullListener::HasHangingConnect() const {
  char remote[32];
  std::snprintf(remote, sizeof(remote), "0100007F:%04X", unsigned(port()));
  std::ifstream table("/proc/net/tcp");
  std::string line;
  int hanging = 0;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, peer, state;
    fields >> slot >> local >> peer >> state;
    if (peer == remote && state == "02") ++hanging;
  }
  // The second of the listener's own clients waits too.
  return hanging > 1;
}
