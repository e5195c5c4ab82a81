// Start-up of the socket layer. BSD sockets need no start-up; the version asked for is
// granted when it is 1.1 or above, and 1.1 is what the caller obtains.
#pragma once

#include "platform/win_types.h"

constexpr WORD MakeSocketVersion(BYTE major, BYTE minor) {
  return WORD(major | (minor << 8));
}

struct WSADATA {
  WORD wVersion;
  WORD wHighVersion;
};

// 0 on success; the requested version must be at least 1.1 (else WSAVERNOTSUPPORTED 10092),
// and data not null (else WSAEFAULT 10014).
int WSAStartup(WORD requested, WSADATA* data);
int WSACleanup();
