// The socket layer shared by the network port kinds: connecting, sending and receiving with
// time-outs and the job-stop check, and closing. The system's half is platform/socket_calls.h.
#pragma once

#include <cstdint>

#include "core/port.h"
#include "platform/socket_calls.h"

// Error codes left in IniPort::errorCode by this layer.
constexpr DWORD kErrorCodeSocket = 2;
constexpr DWORD kErrorCodeTimeout = 3;

// Flags of the send and receive operations: stop when the job is being deleted.
constexpr DWORD kSocketCheckJobStop = 0x1;

constexpr DWORD kSocketPieceSize = 16384;
constexpr DWORD kSocketWaitSlice = 15000;  // ms
constexpr DWORD kJobStopLook = 1000;       // ms between looks at a job that may be deleted
// The end of a job looks at what the peer has acknowledged after 1 ms, then after twice as long
// each time, at most 100 ms apart.
constexpr DWORD kDeliveryFirstPoll = 1;  // ms
constexpr DWORD kDeliveryPoll = 100;     // ms

// Binds to local (when not null), switches the socket to non-blocking mode and connects to
// remote, waiting for the outcome in slices; with a port, a job of the port being deleted
// ends the wait (error WSAEINTR). On failure the socket is left open and the error is set.
BOOL ConnectServer(SOCKET socket, const SocketAddress* local, const SocketAddress* remote,
                   IniPort* port = nullptr);
// Closes *socket gracefully (end of data sent, what has arrived read away) or by abort (a
// reset, never preceded by an end of data) and sets it to INVALID_SOCKET; clears status
// bit 0x020 of the port. An invalid socket gives TRUE at once and changes nothing. Takes
// SpoolerSection for the whole close.
BOOL DisconnectServer(IniPort* port, SOCKET* socket, BOOL abort);
// Where the bytes of a send come from: memory, or a range of an open file, which the system
// sends from the file itself (over TLS they are read into this process first).
struct SendSource {
  const BYTE* data = nullptr;  // the bytes; null for a file
  int file = -1;
  uint64_t offset = 0;  // of the file's bytes
  // The same source count bytes further on.
  SendSource After(DWORD count) const {
    return data ? SendSource{data + count} : SendSource{nullptr, file, offset + count};
  }
};

// 1 when all length bytes were sent, else 0 with the port's error code set (2 socket error,
// 3 time-out) or, for a job being deleted, left as it was. *sent (when not null) grows by
// the bytes sent and is never reset here. A file that ends before the range is a failure
// with code 2.
BOOL SendPacket(IniPort* port, SOCKET socket, const SendSource& source, DWORD length, DWORD* sent,
                DWORD flags);
inline BOOL SendPacket(IniPort* port, SOCKET socket, const BYTE* data, DWORD length, DWORD* sent,
                       DWORD flags) {
  return SendPacket(port, socket, SendSource{data}, length, sent, flags);
}
// Waits until the peer has acknowledged every byte sent on the socket, reading away what it
// sends meanwhile: 1 when it has, else 0 with the error code set (2 the connection failed or
// was reset, 3 no byte acknowledged within the port's time-out) or, for a job being deleted,
// left as it was. Bytes only queued here are not yet with the peer.
BOOL WaitForDelivery(IniPort* port, SOCKET socket, DWORD flags);
// SendPacket in pieces of at most 16384 bytes; 0 at the first failure.
BOOL SendData(IniPort* port, SOCKET socket, const SendSource& source, DWORD length, DWORD* sent,
              DWORD flags);
inline BOOL SendData(IniPort* port, SOCKET socket, const BYTE* data, DWORD length, DWORD* sent,
                     DWORD flags) {
  return SendData(port, socket, SendSource{data}, length, sent, flags);
}
// Ends the data sent on the socket (its sending direction is shut down) and keeps it open
// for what the peer answers. 0 with code 2 when that fails.
BOOL SendEndOfData(IniPort* port, SOCKET socket);
// The number of bytes received (at least 1), or 0 with the error code set as for SendPacket;
// a peer that has closed the connection gives 0 with code 2 and the socket error 0.
DWORD RecvPacket(IniPort* port, SOCKET socket, BYTE* buffer, DWORD size, DWORD flags);

// Makes a connected socket a TLS client's for a server reached as host: the handshake is
// waited for in slices as sends and receives are, with the port's time-out and the job-stop
// check. SendPacket and RecvPacket then go through the session, and DisconnectServer ends it,
// with close_notify when graceful and without when aborted. 0 with the error code set (2 the
// handshake failed, 3 time-out) or, for a job being deleted, left as it was.
BOOL StartTlsClient(IniPort* port, SOCKET socket, const char* host, DWORD flags);
