// The LPR port kind: settings record and operations.
#pragma once

#include "core/port.h"

constexpr DWORD LPR_DEFAULT_TIMEOUT = 900000;
// The port number a new LPR port keeps when no print server was searched for.
constexpr WORD LPR_DEFAULT_PORT_NUMBER = 1063;

struct LprPort {
  char16_t hostName[65];
  char16_t queueName[33];
  WORD portNumber;
  DWORD nonRfcPorts;
  DWORD nonByteCount;
};

BOOL LprCreatePortEntry(IniPort* port, const void* settings);
BOOL LprCreateRegPortEntry(const char16_t* name);
BOOL LprCreateRegPort(HKEY key, const void* settings);
BOOL LprGetRegPort(IniPort* port, HKEY key);
