// The socket layer shared by the network port kinds: connect, send, receive, close.
#pragma once

#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>

#include "core/port.h"

// Socket error numbers as the port kinds test them (the numbers of Windows Sockets).
constexpr int WSAEINTR = 10004;
constexpr int WSAEBADF = 10009;
constexpr int WSAEACCES = 10013;
constexpr int WSAEFAULT = 10014;
constexpr int WSAEINVAL = 10022;
constexpr int WSAEMFILE = 10024;
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAEINPROGRESS = 10036;
constexpr int WSAEALREADY = 10037;
constexpr int WSAENOTSOCK = 10038;
constexpr int WSAEDESTADDRREQ = 10039;
constexpr int WSAEMSGSIZE = 10040;
constexpr int WSAEPROTOTYPE = 10041;
constexpr int WSAENOPROTOOPT = 10042;
constexpr int WSAEPROTONOSUPPORT = 10043;
constexpr int WSAESOCKTNOSUPPORT = 10044;
constexpr int WSAEOPNOTSUPP = 10045;
constexpr int WSAEPFNOSUPPORT = 10046;
constexpr int WSAEAFNOSUPPORT = 10047;
constexpr int WSAEADDRINUSE = 10048;
constexpr int WSAEADDRNOTAVAIL = 10049;
constexpr int WSAENETDOWN = 10050;
constexpr int WSAENETUNREACH = 10051;
constexpr int WSAENETRESET = 10052;
constexpr int WSAECONNABORTED = 10053;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAENOBUFS = 10055;
constexpr int WSAEISCONN = 10056;
constexpr int WSAENOTCONN = 10057;
constexpr int WSAESHUTDOWN = 10058;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAELOOP = 10062;
constexpr int WSAENAMETOOLONG = 10063;
constexpr int WSAEHOSTDOWN = 10064;
constexpr int WSAEHOSTUNREACH = 10065;
constexpr int WSASYSCALLFAILURE = 10107;

// Error codes left in IniPort::errorCode by this layer.
constexpr DWORD ERROR_CODE_SOCKET = 2;
constexpr DWORD ERROR_CODE_TIMEOUT = 3;

// Flags of the send and receive operations: stop when the job is being deleted.
constexpr DWORD SOCKET_CHECK_JOB_STOP = 0x1;

constexpr DWORD kSocketPieceSize = 16384;
constexpr DWORD kSocketWaitSlice = 15000;  // ms
constexpr DWORD kJobStopLook = 1000;  // ms between looks at a job that may be deleted
// The end of a job looks at what the peer has acknowledged after 1 ms, then after twice as long
// each time, at most 100 ms apart.
constexpr DWORD kDeliveryFirstPoll = 1;  // ms
constexpr DWORD kDeliveryPoll = 100;     // ms

// The address type of the layer. Every socket is IPv4 TCP; this is the one place that knows.
using SocketAddress = sockaddr_in;
constexpr int kSocketFamily = AF_INET;

// The calling thread's last socket error: set by every call of this layer that fails (mapped
// from errno with WsaErrorFromErrno), and to 0 by the readiness waits that succeed or time out.
int WSAGetLastError();
void WSASetLastError(int error);
// The socket error number for an errno value; 0 stays 0 and values without a counterpart give
// WSASYSCALLFAILURE.
int WsaErrorFromErrno(int errnoValue);

// The system calls under the layer. Tests install wrappers that count or inject faults.
struct SocketCalls {
  int (*connect)(int socket, const sockaddr* address, socklen_t length);
  ssize_t (*send)(int socket, const void* data, size_t length, int flags);
  ssize_t (*recv)(int socket, void* buffer, size_t length, int flags);
  int (*getaddrinfo)(const char* node, const char* service, const addrinfo* hints,
                     addrinfo** result);
  // The readiness waits.
  int (*poll)(pollfd* entries, nfds_t count, int milliseconds);
};
// The system's own calls.
const SocketCalls& GetSystemSocketCalls();
// Installs a table (null: the system's again). The table must stay valid while installed.
void SetSocketCalls(const SocketCalls* calls);

// The address of a host given as a dotted IPv4 address (used as it is) or a name (resolved,
// first address taken), with the port in network byte order. False when it can't be resolved.
BOOL ResolveHostAddress(const char* host, WORD port, SocketAddress* address);
// Any local address with the given port (0: chosen by the system).
SocketAddress AnyLocalAddress(WORD port);

// A new blocking TCP socket, or INVALID_SOCKET with the socket error set.
SOCKET CreateTcpSocket();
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
// 1 when all length bytes were sent, else 0 with the port's error code set (2 socket error,
// 3 time-out) or, for a job being deleted, left as it was. *sent (when not null) grows by
// the bytes sent and is never reset here.
BOOL SendPacket(IniPort* port, SOCKET socket, const BYTE* data, DWORD length, DWORD* sent,
                DWORD flags);
// Waits until the peer has acknowledged every byte sent on the socket, reading away what it
// sends meanwhile: 1 when it has, else 0 with the error code set (2 the connection failed or
// was reset, 3 no byte acknowledged within the port's time-out) or, for a job being deleted,
// left as it was. Bytes only queued here are not yet with the peer.
BOOL WaitForDelivery(IniPort* port, SOCKET socket, DWORD flags);
// SendPacket in pieces of at most 16384 bytes; 0 at the first failure.
BOOL SendData(IniPort* port, SOCKET socket, const BYTE* data, DWORD length, DWORD* sent,
              DWORD flags);
// Ends the data sent on the socket (its sending direction is shut down) and keeps it open
// for what the peer answers. 0 with code 2 when that fails.
BOOL SendEndOfData(IniPort* port, SOCKET socket);
// The number of bytes received (at least 1), or 0 with the error code set as for SendPacket;
// a peer that has closed the connection gives 0 with code 2 and the socket error 0.
DWORD RecvPacket(IniPort* port, SOCKET socket, BYTE* buffer, DWORD size, DWORD flags);
// True when the socket becomes writable (readable) within the given clock time. A socket that
// has failed counts as ready, so that the next send or receive reports the error.
bool CheckForSend(SOCKET socket, DWORD milliseconds);
bool CheckForRecv(SOCKET socket, DWORD milliseconds);
