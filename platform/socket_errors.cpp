// Socket error numbers: the calling thread's last error and the mapping from errno.
#include <cerrno>

#include "platform/socket_calls.h"

namespace {

// Each thread has its own last error, starting at 0, which WSASetLastError stores and
// WSAGetLastError reads back without clearing. WsaErrorFromErrno stands apart from that: it
// searches the table and returns the socket error, so a caller that wants it remembered must pass
// the result to WSASetLastError.
thread_local int tlsSocketError = 0;

struct ErrnoMapping {
  int errnoValue;
  int socketError;
};

// Several errno values may share one socket error. On Linux EAGAIN and EWOULDBLOCK are the same
// number; the search takes the first match, so the repeated key does no harm.
constexpr ErrnoMapping kErrnoMappings[] = {
    {EINTR, WSAEINTR},
    {EBADF, WSAEBADF},
    {EACCES, WSAEACCES},
    {EPERM, WSAEACCES},
    {EFAULT, WSAEFAULT},
    {EINVAL, WSAEINVAL},
    {EMFILE, WSAEMFILE},
    {ENFILE, WSAEMFILE},
    {EWOULDBLOCK, WSAEWOULDBLOCK},
    {EAGAIN, WSAEWOULDBLOCK},
    {EINPROGRESS, WSAEINPROGRESS},
    {EALREADY, WSAEALREADY},
    {ENOTSOCK, WSAENOTSOCK},
    {EDESTADDRREQ, WSAEDESTADDRREQ},
    {EMSGSIZE, WSAEMSGSIZE},
    {EPROTOTYPE, WSAEPROTOTYPE},
    {ENOPROTOOPT, WSAENOPROTOOPT},
    {EPROTONOSUPPORT, WSAEPROTONOSUPPORT},
    {ESOCKTNOSUPPORT, WSAESOCKTNOSUPPORT},
    {EOPNOTSUPP, WSAEOPNOTSUPP},
    {EPFNOSUPPORT, WSAEPFNOSUPPORT},
    {EAFNOSUPPORT, WSAEAFNOSUPPORT},
    {EADDRINUSE, WSAEADDRINUSE},
    {EADDRNOTAVAIL, WSAEADDRNOTAVAIL},
    {ENETDOWN, WSAENETDOWN},
    {ENETUNREACH, WSAENETUNREACH},
    {ENETRESET, WSAENETRESET},
    {ECONNABORTED, WSAECONNABORTED},
    {ECONNRESET, WSAECONNRESET},
    // A send on a connection that the peer has reset or closed.
    {EPIPE, WSAECONNRESET},
    {ENOBUFS, WSAENOBUFS},
    {ENOMEM, WSAENOBUFS},
    {EISCONN, WSAEISCONN},
    {ENOTCONN, WSAENOTCONN},
    {ESHUTDOWN, WSAESHUTDOWN},
    {ETIMEDOUT, WSAETIMEDOUT},
    {ECONNREFUSED, WSAECONNREFUSED},
    {ELOOP, WSAELOOP},
    {ENAMETOOLONG, WSAENAMETOOLONG},
    {EHOSTDOWN, WSAEHOSTDOWN},
    {EHOSTUNREACH, WSAEHOSTUNREACH},
};

}  // namespace

int WsaErrorFromErrno(int errnoValue) {
  if (errnoValue == 0) return 0;
  for (const ErrnoMapping& mapping : kErrnoMappings) {
    if (mapping.errnoValue == errnoValue) return mapping.socketError;
  }
  // An errno value without a row, ENOENT for instance, gives this general error rather than the
  // raw errno number.
  return WSASYSCALLFAILURE;
}

int WSAGetLastError() {
  return tlsSocketError;
}

void WSASetLastError(int error) {
  tlsSocketError = error;
}
