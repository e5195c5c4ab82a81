// The reachability test: ICMP echo requests to a host, and whether any of them was answered.
#pragma once

#include "platform/socket_calls.h"

// The echo request: 8 bytes of ICMP header, the tick count at sending, then the letter E.
constexpr int kIcmpEchoSize = 44;
constexpr int kIcmpReceiveSize = 1024;
constexpr int kPingAttempts = 4;
// How long each attempt waits for its send and for an answer, in clock milliseconds.
constexpr DWORD kPingTimeout = 1000;

// Offsets of the echo message's fields.
constexpr int kIcmpType = 0;
constexpr int kIcmpCode = 1;
constexpr int kIcmpChecksum = 2;
constexpr int kIcmpIdentifier = 4;
constexpr int kIcmpSequence = 6;
constexpr int kIcmpTickCount = 8;
constexpr int kIcmpData = 12;
constexpr BYTE kIcmpEchoRequest = 8;
constexpr BYTE kIcmpEchoReply = 0;
constexpr BYTE kIcmpFill = 'E';

// 1 when at least one echo reply from the host came back within the four attempts, else 0
// (also when no ICMP socket can be had or the host is neither a known name nor a dotted
// address). host is 8-bit text. Blocks for up to about four seconds; returns at the first
// answer.
int SendPing(const char* host);

// Fills an echo request of size bytes (at least 12): type 8, code 0, checksum 0, the
// identifier of this process, sequence 0, tick count 0, and E in every byte from 12 on.
void fill_icmp_data(BYTE* packet, int size);
// The Internet checksum (RFC 1071) of size bytes: the one's complement of their one's
// complement sum in 16-bit words, an odd last byte padded with zero. Stored as it is into the
// checksum field (zero while computing), the message then sums to zero.
WORD checksum(const BYTE* data, int size);
// 1 when the datagram that a raw socket received (IP header first) is an echo reply to this
// process: long enough for its IP header and 8 bytes of ICMP, type 0, and this process's
// identifier. from is the sender's address.
int decode_resp(const BYTE* buffer, int length, const SocketAddress* from);

// The identifier of this process's echo requests: the low 16 bits of its process id, in the
// machine's byte order.
WORD PingIdentifier();
// Sets the fields that change for each attempt: checksum zeroed, tick count and sequence
// number (machine byte order) written, checksum computed over the size bytes.
void PrepareEchoAttempt(BYTE* packet, int size, WORD sequence, DWORD tickCount);
// 1 when the ICMP message (without IP header) is an echo reply with this identifier, as it
// stands in the packet.
int IsEchoReply(const BYTE* icmp, int length, WORD identifier);
