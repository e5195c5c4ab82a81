// The LPR port kind: settings record and operations.
#pragma once

#include "core/port.h"
#include "transport/socket.h"

constexpr DWORD kLprDefaultTimeout = 900000;
// The port number a new LPR port keeps when no print server was searched for.
constexpr WORD kLprDefaultPortNumber = 1063;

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

// Out (slot 5): sends one block of the job, opening the connection and announcing the data
// file before the first byte. On failure the port is left in spooled mode with the
// error-pending bit set, so that the pipeline delivers the job again from its spool file.
BOOL LprOut(IniPort* port, const BYTE* data, DWORD length, DWORD* written);
// LprOut of a block from its source: memory, or a file that the system sends from.
BOOL LprOutFrom(IniPort* port, const SendSource& source, DWORD length, DWORD* written);
// EndData (slot 6): ends the data file and sends the control file, then closes the
// connection (gracefully after success, by reset after failure). 1 when no connection is open.
BOOL LprEndData(IniPort* port);
