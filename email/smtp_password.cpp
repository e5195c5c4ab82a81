// The scrambling of an e-mail port's stored password with a 5-byte key.
//
// Byte b encodes to 0 with key byte 256 - b: with the default key 0x40, 0x0B, 0x3F, 0x05,
// 0x01 the bytes 0xC0, 0xF5, 0xC1, 0xFB and 0xFF in those positions (never ASCII, never in
// UTF-8 text, but in CP932 or Latin-1 passwords). No additive key avoids this for every byte,
// so the encoded password travels with its length instead of ending at its first zero.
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

DWORD SmtpDecodePassword(char* text, DWORD length) {
  std::array<BYTE, 5> key = GetAuthPassKey();
  for (DWORD i = 0; i < length; ++i) {
    text[i] = char(BYTE(BYTE(text[i]) - key[i % key.size()]));
  }
  return length;
}
