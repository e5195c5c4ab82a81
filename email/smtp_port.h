// The e-mail port kind: settings record, stored password, operations.
#pragma once

#include <array>

#include "core/port.h"

struct SmtpPort {
  char16_t serverName[33];
  char16_t senderAddr[65];
  char16_t senderName[256];
  char16_t destAddr[201];
  char16_t separators[201];
  char16_t subject[66];
  char16_t body[1028];
  char16_t extraText[514];
  char16_t authId[257];
  char authPass[257];  // encoded (SmtpEncodePassword), terminated
  DWORD reserved[3];
  DWORD authType;
  WORD charCode;
  DWORD divideSize;
  DWORD divideFile;
  DWORD recvConf;
  char16_t jobName[10];
  DWORD coverPage;
  char16_t spoolFilePath[260];
};

BOOL SmtpCreatePortEntry(IniPort* port, const void* settings);
BOOL SmtpCreateRegPortEntry(const char16_t* name);
BOOL SmtpCreateRegPort(HKEY key, const void* settings);
BOOL SmtpGetRegPort(IniPort* port, HKEY key);

// Adds (encodes) or subtracts (decodes) the 5-byte key, byte by byte, in place; both return
// the string length.
DWORD SmtpEncodePassword(char* text);
DWORD SmtpDecodePassword(char* text);

// The password key: REG_BINARY "AuthPassKey" of exactly 5 bytes under the monitor key, else
// this default. No default key byte maps an ASCII byte or a byte of UTF-8 text to 0 (see
// smtp_password.cpp), so the encoded length equals the plain length.
constexpr std::array<BYTE, 5> SMTP_DEFAULT_AUTH_PASS_KEY = {0x40, 0x0B, 0x3F, 0x05, 0x01};
std::array<BYTE, 5> GetAuthPassKey();
