// ICMP echo sockets for the reachability test: a raw socket when the process may have one,
// else the kernel's ICMP datagram socket (allowed to the groups in net.ipv4.ping_group_range).
#pragma once

#include <cstddef>

#include "platform/socket_calls.h"

enum class IcmpSocketKind {
  kNone,
  // Receives every ICMP message of the host, each with its IP header in front.
  kRaw,
  // Receives only the answers to its own echo requests, without IP header. The kernel puts
  // the socket's own identifier into every request it sends and checks it in the answers.
  kDatagram,
};

// One ICMP socket, closed when the object goes. Not shared between threads.
class IcmpSocket {
 public:
  IcmpSocket() = default;
  ~IcmpSocket();
  IcmpSocket(IcmpSocket&& other) noexcept;
  IcmpSocket& operator=(IcmpSocket&& other) noexcept;
  IcmpSocket(const IcmpSocket&) = delete;
  IcmpSocket& operator=(const IcmpSocket&) = delete;

  // Opens a raw socket, else a datagram socket. False with the socket error set when the
  // process may have neither.
  bool Open();
  IcmpSocketKind kind() const { return kind_; }
  // The time a send may block, in clock milliseconds.
  bool SetSendTimeout(DWORD milliseconds);
  // Sends one ICMP message. False with the socket error set; WSAETIMEDOUT when the send
  // time-out passed.
  bool SendTo(const void* data, size_t size, const SocketAddress& to);
  // Waits up to the clock time for one datagram and takes it: its length, or -1 with the
  // socket error set (WSAETIMEDOUT when none came in time).
  int ReceiveFrom(void* buffer, size_t size, SocketAddress* from, DWORD milliseconds);
  // The identifier of a datagram socket's requests, as it stands in the packets; known after
  // the first send. 0 for a raw socket or before the first send.
  WORD DatagramIdentifier() const;

 private:
  void Close();
  SOCKET socket_ = INVALID_SOCKET;
  IcmpSocketKind kind_ = IcmpSocketKind::kNone;
};
