// The system's sockets under the port kinds: socket error numbers and the thread's last
// error, the calls themselves (which tests may replace), addresses, readiness waits, and the
// few options and states that connecting, closing and delivery need.
#pragma once

#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>

#include "platform/win_types.h"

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

// The address type of the sockets. Every socket is IPv4 TCP; this is the one place that knows.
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
  // Sends count bytes of a file from *offset (advanced by what was sent), with no copy through
  // this process; sendfile's contract.
  ssize_t (*sendfile)(int socket, int file, off_t* offset, size_t count);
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

// The table in use: the system's calls unless a test installed its own.
const SocketCalls& CurrentSocketCalls();
// Records errno as the thread's socket error and returns that error.
int SetSocketErrorFromErrno();

// True when the socket becomes writable (readable) within the given clock time. A socket that
// has failed counts as ready, so that the next send or receive reports the error.
bool CheckForSend(SOCKET socket, DWORD milliseconds);
bool CheckForRecv(SOCKET socket, DWORD milliseconds);

// Binds the socket to local; with port 0 the port is picked only at connect time, when the
// destination is known. FALSE with the socket error set.
BOOL BindSocket(SOCKET socket, const SocketAddress& local);
// Lets the socket bind a local address whose last connection still waits out its TIME_WAIT.
void AllowAddressReuse(SOCKET socket);
// Switches the socket to non-blocking mode. FALSE with the socket error set.
BOOL SetSocketNonBlocking(SOCKET socket);
// Starts connecting a non-blocking socket: 1 when connected at once, 0 while the connection
// is under way (wait for writability, then TakeSocketError), -1 on failure with the error set.
int StartConnect(SOCKET socket, const SocketAddress& remote);
// The socket's pending error as a socket error number (0: none), taken from the socket.
int TakeSocketError(SOCKET socket);
// How many bytes sent on the socket the peer has not acknowledged yet, and whether the
// connection has been closed. FALSE with the socket error set when the socket has failed or
// its state can't be read.
BOOL GetUnacknowledgedBytes(SOCKET socket, int* queued, bool* closed);
// Shuts the sending direction down (the peer sees the end of the data). FALSE with the error.
BOOL ShutDownSending(SOCKET socket);
// Makes the close reset the connection: the receiving side is shut down and the linger time
// set to 0. The sending side is left alone, so that no end of data goes ahead of the reset.
void PrepareResetOnClose(SOCKET socket);
// Closes the socket. FALSE with the socket error set.
BOOL CloseSocket(SOCKET socket);
