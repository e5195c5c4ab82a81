// The scrambling of an e-mail port's stored password with a 5-byte key.
//
// The stored password is a byte string whose length ends at its first zero byte, so the key
// must not turn a password byte into 0. Byte b becomes 0 only with key byte 256 - b; the
// default key bytes 0x40, 0x0B, 0x3F, 0x05, 0x01 pair with 0xC0, 0xF5, 0xC1, 0xFB and 0xFF,
// none of which is ASCII or ever occurs in UTF-8 text. A key set in the registry carries no
// such guarantee.
#include <cstring>

#include "core/registry_store.h"
#include "email/smtp_port.h"

std::array<BYTE, 5> GetAuthPassKey() {
  std::array<BYTE, 5> key = SMTP_DEFAULT_AUTH_PASS_KEY;
  RegKey monitor;
  if (OpenRegKey(HKEY_LOCAL_MACHINE, gszMonitorKey, KEY_QUERY_VALUE, monitor.put()) !=
      ERROR_SUCCESS) {
    return key;
  }
  std::array<BYTE, 5> stored{};
  DWORD size = DWORD(stored.size());
  DWORD type = REG_NONE;
  if (QueryRegValue(monitor.get(), u"AuthPassKey", &type, stored.data(), &size) == ERROR_SUCCESS &&
      type == REG_BINARY && size == stored.size()) {
    key = stored;
  }
  return key;
}

DWORD SmtpEncodePassword(char* text) {
  size_t length = std::strlen(text);
  std::array<BYTE, 5> key = GetAuthPassKey();
  for (size_t i = 0; i < length; ++i) {
    text[i] = char(BYTE(BYTE(text[i]) + key[i % key.size()]));
  }
  return DWORD(length);
}

DWORD SmtpDecodePassword(char* text) {
  size_t length = std::strlen(text);
  std::array<BYTE, 5> key = GetAuthPassKey();
  for (size_t i = 0; i < length; ++i) {
    text[i] = char(BYTE(BYTE(text[i]) - key[i % key.size()]));
  }
  return DWORD(length);
}
