// The reachability test: four ICMP echo requests, each waiting up to a second for its answer.
#include "discovery/ping.h"

#include <unistd.h>

#include <cstring>

#include "platform/clock.h"
#include "platform/icmp_socket.h"

namespace {

void PutWord(BYTE* packet, int offset, WORD value) {
  std::memcpy(packet + offset, &value, sizeof(value));
}

}  // namespace

WORD PingIdentifier() {
  return WORD(getpid() & 0xFFFF);
}

void fill_icmp_data(BYTE* packet, int size) {
  std::memset(packet, 0, size_t(size));
  packet[kIcmpType] = kIcmpEchoRequest;
  packet[kIcmpCode] = 0;
  PutWord(packet, kIcmpIdentifier, PingIdentifier());
  if (size > kIcmpData) std::memset(packet + kIcmpData, kIcmpFill, size_t(size - kIcmpData));
}

WORD checksum(const BYTE* data, int size) {
  // [rfc1071] 4.1: 16-bit words summed in 32 bits, the carries folded back in. Words are read
  // in the machine's order, so the result is stored in that order as well.
  uint32_t sum = 0;
  int i = 0;
  for (; i + 1 < size; i += 2) {
    WORD word;
    std::memcpy(&word, data + i, sizeof(word));
    sum += word;
  }
  if (i < size) {
    BYTE last[2] = {data[i], 0};
    WORD word;
    std::memcpy(&word, last, sizeof(word));
    sum += word;
  }
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return WORD(~sum);
}

void PrepareEchoAttempt(BYTE* packet, int size, WORD sequence, DWORD tickCount) {
  PutWord(packet, kIcmpChecksum, 0);
  std::memcpy(packet + kIcmpTickCount, &tickCount, sizeof(tickCount));
  PutWord(packet, kIcmpSequence, sequence);
  PutWord(packet, kIcmpChecksum, checksum(packet, size));
}

int IsEchoReply(const BYTE* icmp, int length, WORD identifier) {
  if (length < 8 || icmp[kIcmpType] != kIcmpEchoReply) return 0;
  WORD got;
  std::memcpy(&got, icmp + kIcmpIdentifier, sizeof(got));
  return got == identifier ? 1 : 0;
}

int decode_resp(const BYTE* buffer, int length, const SocketAddress* /*from*/) {
  if (length < 1) return 0;
  int headerLength = (buffer[0] & 0x0F) * 4;
  if (length < headerLength + 8) return 0;
  return IsEchoReply(buffer + headerLength, length - headerLength, PingIdentifier());
}

int SendPing(const char* host) {
  IcmpSocket socket;
  if (!socket.Open() || !socket.SetSendTimeout(kPingTimeout)) return 0;
  SocketAddress to;
  if (!host || !ResolveHostAddress(host, 0, &to)) return 0;

  BYTE packet[kIcmpEchoSize];
  BYTE received[kIcmpReceiveSize];
  fill_icmp_data(packet, kIcmpEchoSize);
  for (WORD sequence = 0; sequence < kPingAttempts; ++sequence) {
    PrepareEchoAttempt(packet, kIcmpEchoSize, sequence, GetTickCount());
    if (!socket.SendTo(packet, sizeof(packet), to)) {
      if (WSAGetLastError() == WSAETIMEDOUT) continue;
      return 0;
    }
    // The attempt's second: datagrams that are no answer from the host to this process
    // (other processes' replies, and on a raw socket every ICMP message of the host, our own
    // requests to a local address among them) are passed over within it.
    uint64_t deadline = GetTickCount64() + kPingTimeout;
    for (uint64_t now = GetTickCount64(); now < deadline; now = GetTickCount64()) {
      SocketAddress from{};
      int length = socket.ReceiveFrom(received, sizeof(received), &from, DWORD(deadline - now));
      if (length < 0) {
        if (WSAGetLastError() == WSAETIMEDOUT) break;
        return 0;
      }
      bool answered = socket.kind() == IcmpSocketKind::kRaw
                          ? decode_resp(received, length, &from)
                          : IsEchoReply(received, length, socket.DatagramIdentifier());
      if (answered && from.sin_addr.s_addr == to.sin_addr.s_addr) return 1;
    }
  }
  return 0;
}
