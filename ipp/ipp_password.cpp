// The stored form of an IPP port's password and the addend that scrambles it.
#include <algorithm>

#include "core/registry_store.h"
#include "ipp/ipp_port.h"
#include "platform/text.h"

BYTE GetPassWordAddend() {
  RegKey key;
  if (OpenRegKey(HKEY_LOCAL_MACHINE, gszMonitorKey, KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS) {
    return kIppDefaultPasswordAddend;
  }
  DWORD value = 0;
  DWORD size = sizeof(value);
  DWORD type = REG_NONE;
  if (QueryRegValue(key.get(), u"PassWordAddend", &type, &value, &size) != ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof(value)) {
    return kIppDefaultPasswordAddend;
  }
  return BYTE(value & 0xFF);
}

DWORD EncodePassWord(BYTE* output, const char16_t* password) {
  size_t length = std::min<size_t>(WideLength(password), 0xFFFF);
  BYTE addend = GetPassWordAddend();
  output[0] = BYTE(length & 0xFF);
  output[1] = BYTE(length >> 8);
  for (size_t i = 0; i < length; ++i) {
    output[2 + i] = BYTE((password[i] & 0xFF) - addend);
  }
  return DWORD(length + 2);
}

void DecordPassWord(char16_t* password, size_t capacity, const BYTE* stored, size_t storedSize) {
  if (capacity == 0) return;
  size_t length = 0;
  if (storedSize >= 2) {
    length = size_t(stored[0]) | (size_t(stored[1]) << 8);
    length = std::min({length, storedSize - 2, capacity - 1});
  }
  BYTE addend = length ? GetPassWordAddend() : 0;
  for (size_t i = 0; i < length; ++i) {
    password[i] = char16_t(BYTE(stored[2 + i] + addend));
  }
  password[length] = 0;
}

void DecordPassWord(char16_t* password, const BYTE* stored) {
  size_t count = size_t(stored[0]) | (size_t(stored[1]) << 8);
  DecordPassWord(password, sizeof(IppPort::password) / sizeof(char16_t), stored, count + 2);
}
