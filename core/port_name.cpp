// Which port names can be stored.
#include "core/port_name.h"

#include "platform/registry.h"
#include "platform/text.h"

bool IsStorablePortName(const char16_t* name) {
  size_t length = WideLength(name);
  if (length == 0 || length > kMaxRegKeyNameLength) return false;
  for (size_t i = 0; i < length; ++i) {
    if (name[i] == u'\\' || name[i] < 0x20 || name[i] == 0x7F) return false;
  }
  return true;
}
