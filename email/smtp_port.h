// The e-mail port kind: settings record, stored password, operations.
#pragma once

#include <array>

#include "core/port.h"
#include "email/smtp_hand_over.h"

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
  char authPass[257];  // encoded (SmtpEncodePassword); may hold zero bytes, see authPassLength
  DWORD reserved[3];
  DWORD authType;
  WORD charCode;
  DWORD divideSize;
  DWORD divideFile;
  DWORD recvConf;
  char16_t jobName[10];
  DWORD coverPage;
  char16_t spoolFilePath[260];
  DWORD authPassLength;  // bytes of authPass in use (at most 256)
};

BOOL SmtpCreatePortEntry(IniPort* port, const void* settings);
BOOL SmtpCreateRegPortEntry(const char16_t* name);
BOOL SmtpCreateRegPort(HKEY key, const void* settings);
BOOL SmtpGetRegPort(IniPort* port, HKEY key);

// Adds (encodes) the 5-byte key, byte by byte, over the terminated plain text in place and
// returns its length. The encoded bytes may hold zeros (a plain byte 256 - key byte), so the
// length returned is the one to keep beside them.
DWORD SmtpEncodePassword(char* text);
// Subtracts the key from the first length encoded bytes in place; returns length.
DWORD SmtpDecodePassword(char* text, DWORD length);

// The password key: REG_BINARY "AuthPassKey" of exactly 5 bytes under the monitor key, else
// this default.
constexpr std::array<BYTE, 5> SMTP_DEFAULT_AUTH_PASS_KEY = smtp_hand_over::kDefaultAuthPassKey;
std::array<BYTE, 5> GetAuthPassKey();

// The Out and EndData operations: the hand-over of a spooled job to the mail program.
BOOL SmtpOut(IniPort* port, const BYTE* data, DWORD length, DWORD* written);
BOOL SmtpEndData(IniPort* port);
