// The device record's name, a derived MAC address and the callback's address argument.
#include "oxbow/device_identity.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <cstring>

void CutDeviceName(std::string_view name, char out[16]) {
  size_t length = name.size() < 16 ? name.size() : 16;
  // Back to the start of a character: a continuation byte (10xxxxxx) just past the cut
  // means the character at the cut goes on.
  if (length < name.size()) {
    while (length > 0 && (BYTE(name[length]) & 0xC0) == 0x80) --length;
  }
  std::memset(out, 0, 16);
  std::memcpy(out, name.data(), length);
}

void DeriveDeviceMac(std::string_view hostName, const BYTE address[4], BYTE mac[6]) {
  constexpr uint64_t kFnvOffset = 0xcbf29ce484222325ULL;
  constexpr uint64_t kFnvPrime = 0x100000001b3ULL;
  uint64_t hash = kFnvOffset;
  auto add = [&hash](BYTE byte) {
    hash ^= byte;
    hash *= kFnvPrime;
  };
  for (char c : hostName) add(BYTE(c));
  add(0);
  for (int i = 0; i < 4; ++i) add(address[i]);
  for (int i = 0; i < 6; ++i) mac[i] = BYTE(hash >> (56 - 8 * i));
  mac[0] = BYTE((mac[0] & 0xFC) | 0x02);
}

DWORD DeviceAddressArgument(uint16_t port) {
  return DWORD(AF_INET) | (DWORD(htons(port)) << 16);
}
