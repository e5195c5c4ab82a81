// Which dotted IPv4 addresses a printer's host can be: the rule that the wizard's address
// field and "harbrane add-port" share.
#pragma once

#include "platform/win_types.h"

// The IPv4 address (network byte order) of a dotted address of four decimal numbers 0-255,
// or 0xFFFFFFFF when the text is none. The text 255.255.255.255 gives 0, so that it is told
// apart from the refusal.
DWORD my_inet_addr(const char16_t* text);

// How a host text reads as a dotted address: not one (a name, for the resolver), one a
// printer can have, or one that is refused: a part with a leading zero (the resolver the
// ports use reads it as octal, so the connection would go elsewhere), the limited broadcast
// address and multicast addresses (no TCP connection can go to them).
enum class DottedAddress { kNone, kUsable, kRefused };
DottedAddress JudgeDottedAddress(const char16_t* text);
