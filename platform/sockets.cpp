// Start-up of the socket layer: nothing to start with BSD sockets, only the version check.
#include "platform/sockets.h"

namespace {
constexpr int kWsaVersionNotSupported = 10092;
constexpr int kWsaFault = 10014;
}  // namespace

int WSAStartup(WORD requested, WSADATA* data) {
  BYTE major = BYTE(requested & 0xFF);
  BYTE minor = BYTE(requested >> 8);
  if (major < 1 || (major == 1 && minor < 1)) return kWsaVersionNotSupported;
  if (!data) return kWsaFault;
  data->wVersion = MakeSocketVersion(1, 1);
  data->wHighVersion = MakeSocketVersion(1, 1);
  return 0;
}

int WSACleanup() {
  return 0;
}
