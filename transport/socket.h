// The socket layer shared by the network port kinds: connect, send, receive, close.
#pragma once

#include <netinet/in.h>

#include "core/port.h"

// Socket error numbers as the port kinds test them.
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAEADDRINUSE = 10048;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAEHOSTUNREACH = 10065;

// Error codes left in IniPort::errorCode by this layer.
constexpr DWORD ERROR_CODE_SOCKET = 2;
constexpr DWORD ERROR_CODE_TIMEOUT = 3;

// Flags of the send and receive operations: stop when the job is being deleted.
constexpr DWORD SOCKET_CHECK_JOB_STOP = 0x1;

constexpr DWORD kSocketPieceSize = 16384;
constexpr DWORD kSocketWaitSlice = 15000;  // ms

// The calling thread's last socket error, mapped from errno to the numbers above.
int WSAGetLastError();

SOCKET CreateTcpSocket();
BOOL ConnectServer(SOCKET socket, const sockaddr_in* local, const sockaddr_in* remote);
BOOL DisconnectServer(IniPort* port, SOCKET* socket, BOOL abort);
BOOL SendPacket(IniPort* port, SOCKET socket, const BYTE* data, DWORD length, DWORD* sent,
                DWORD flags);
BOOL SendData(IniPort* port, SOCKET socket, const BYTE* data, DWORD length, DWORD* sent,
              DWORD flags);
DWORD RecvPacket(IniPort* port, SOCKET socket, BYTE* buffer, DWORD size, DWORD flags);
bool CheckForSend(SOCKET socket, DWORD milliseconds);
bool CheckForRecv(SOCKET socket, DWORD milliseconds);
