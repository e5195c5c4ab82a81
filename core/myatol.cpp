// The number parser used by the settings, font, search and HTTP parsers.
#include "core/registry_store.h"

LONG Myatol(const char16_t* text, int base) {
  if (base <= 0 || !text) return -1;
  // Accumulates in unsigned arithmetic so that overflow wraps like a 32-bit register
  // instead of being undefined.
  uint32_t value = 0;
  for (const char16_t* p = text; *p; ++p) {
    int digit;
    if (*p >= u'0' && *p <= u'9') {
      digit = *p - u'0';
    } else if (*p >= u'a' && *p <= u'f') {
      digit = *p - u'a' + 10;
    } else if (*p >= u'A' && *p <= u'F') {
      digit = *p - u'A' + 10;
    } else {
      return -1;
    }
    if (digit >= base) break;
    value = value * uint32_t(base) + uint32_t(digit);
  }
  return LONG(value);
}
