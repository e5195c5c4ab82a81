// Socket events as window messages: a readable socket makes its watcher post the owner's
// message to the owning window, on that window's thread, one message at a time.
#pragma once

#include <sys/socket.h>

#include "platform/ui/ui_types.h"
#include "platform/win_types.h"

// The one event the watchers report.
constexpr LONG FD_READ = 0x01;
constexpr int SOCKET_ERROR = -1;

// The message's lParam: the event in the low 16 bits, the socket error in the high 16 bits.
constexpr LPARAM WSAMAKESELECTREPLY(WORD event, WORD error) {
  return LPARAM(DWORD(event) | (DWORD(error) << 16));
}
constexpr WORD WSAGETSELECTEVENT(LPARAM lParam) {
  return WORD(DWORD(lParam) & 0xFFFF);
}
constexpr WORD WSAGETSELECTERROR(LPARAM lParam) {
  return WORD(DWORD(lParam) >> 16);
}

// With FD_READ in events: makes the socket non-blocking and posts `message` (wParam the
// socket, lParam WSAMAKESELECTREPLY(FD_READ, 0)) to the window whenever data waits on it.
// After each post the watcher waits until the owner has received from the socket with
// RecvFromAsyncSocket, so at most one message per socket is queued however much arrives.
// A new call replaces the earlier window and message; events 0 stops the watcher. The
// watcher also stops once the window is gone, and never posts to a later window that was given
// its handle. 0, or SOCKET_ERROR with the socket error set.
// From any thread.
int WSAAsyncSelect(SOCKET socket, HWND window, UINT message, LONG events);
// recvfrom on a watched socket (never blocks), then lets its watcher report again. The
// datagram's length or SOCKET_ERROR with the socket error set (WSAEWOULDBLOCK when nothing
// waits). A datagram longer than length is cut and its rest discarded.
int RecvFromAsyncSocket(SOCKET socket, void* buffer, int length, sockaddr* from,
                        socklen_t* fromLength);
// Stops the socket's watcher (when it has one) and closes the socket. FALSE with the socket
// error set when closing failed.
BOOL CloseAsyncSocket(SOCKET socket);
