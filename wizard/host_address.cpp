// Host names and addresses of the wizard's address fields.
#include <string>
#include <string_view>

#include "core/host_address.h"
#include "wizard/check_support.h"
#include "wizard/field_checks.h"

// Judges text as a host name: a dotted address is accepted or refused without the resolver, while
// other text must convert to the system code page and then resolve; null or empty text fails at
// once.
BOOL IsHostName(const char16_t* text) {
  if (!text || !*text) return FALSE;
  switch (JudgeDottedAddress(text)) {
    case DottedAddress::kUsable:
      return TRUE;
    case DottedAddress::kRefused:
      return FALSE;
    case DottedAddress::kNone:
      break;
  }
  std::string name;
  if (!ToSystemCodePage(text, &name)) return FALSE;
  SocketAddress resolved;
  return ResolveHostAddress(name.c_str(), 0, &resolved);
}
