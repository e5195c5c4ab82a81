// How a device found by DNS-SD becomes the record the event callback gets: its name cut to
// the record's 16 bytes, a MAC address of its own when the neighbour table has none, and the
// callback's address argument.
#pragma once

#include <cstdint>
#include <string_view>

#include "oxbow/oxbow_types.h"

// The name in the record's 16 bytes: at most 16 bytes of the text, never cutting a UTF-8
// character in two, NUL-filled when shorter (with no terminator when it fills all 16).
void CutDeviceName(std::string_view name, char out[16]);

// A MAC address for a device whose own one is unknown: the first six bytes of the 64-bit
// FNV-1a hash of the host name, a zero byte and the four address bytes, with the first
// byte's low bits set to "locally administered, unicast" (xxxxxx10). The same device gives
// the same address in every search; different host names or addresses give different ones
// but for the hash's rare collisions, and none can be a maker's (universal) address.
void DeriveDeviceMac(std::string_view hostName, const BYTE address[4], BYTE mac[6]);

// The callback's sixth argument: AF_INET in the low 16 bits, the port in network byte order
// in the high 16 bits (the port is given in host order).
DWORD DeviceAddressArgument(uint16_t port);
