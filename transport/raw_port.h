// The RAW port kind: settings record and operations.
#pragma once

#include "core/port.h"

constexpr WORD RAW_DEFAULT_PORT = 9100;
constexpr DWORD RAW_DEFAULT_TIMEOUT = 900000;

struct RawPort {
  char16_t hostName[65];
  WORD portNumber;
};

BOOL RawCreatePortEntry(IniPort* port, const void* settings);
BOOL RawCreateRegPortEntry(const char16_t* name);
BOOL RawCreateRegPort(HKEY key, const void* settings);
BOOL RawGetRegPort(IniPort* port, HKEY key);
