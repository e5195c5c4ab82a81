// The RAW port kind: settings record and operations.
#pragma once

#include "core/port.h"
#include "transport/socket.h"

constexpr WORD kRawDefaultPort = 9100;
constexpr DWORD kRawDefaultTimeout = 900000;

// Error codes left in IniPort::errorCode by the RAW kind (beside those of the socket layer).
constexpr DWORD kErrorCodeRawSocket = 1;     // the socket could not be created
constexpr DWORD kErrorCodeRawConnect = 300;  // the connection could not be made

constexpr int kRawConnectAttempts = 10;
constexpr DWORD kRawConnectWait = 500;  // ms between attempts while the address is in use

struct RawPort {
  char16_t hostName[65];
  WORD portNumber;
};

BOOL RawCreatePortEntry(IniPort* port, const void* settings);
BOOL RawCreateRegPortEntry(const char16_t* name);
BOOL RawCreateRegPort(HKEY key, const void* settings);
BOOL RawGetRegPort(IniPort* port, HKEY key);

// Connects the port's socket to the printer: 1 on success; error code 1 when no socket can
// be made, 300 when the connection fails, 0 when the host can't be resolved or the address
// stays in use.
BOOL RawSocketOpen(IniPort* port);
// Sends a block, opening the connection for the first byte of the job (bytes delivered 0 and
// no connection open: StartDocPort leaves the socket invalid); 1 when all was sent. *sent
// receives the bytes sent, also on failure.
BOOL RawWritePort(IniPort* port, const SendSource& source, DWORD length, DWORD* sent);
// Slot 5: delivers one block, retrying after time-outs as the recovery decides; any other
// failure aborts the connection and switches the job to spooled mode.
BOOL RawOut(IniPort* port, const BYTE* data, DWORD length, DWORD* written);
// RawOut of a block from its source: memory, or a file that the system sends from.
BOOL RawOutFrom(IniPort* port, const SendSource& source, DWORD length, DWORD* written);
// Slot 6: closes the connection gracefully; always 1.
BOOL RawEndData(IniPort* port);
