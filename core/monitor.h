// The monitor's entry points and the function table the spooler reaches them through.
#pragma once

#include <cstdint>

#include "core/port.h"

#define HARBRANE_EXPORT extern "C" __attribute__((visibility("default")))

// The spooler's port-monitor table, entries in the interface's order.
struct MONITOR {
  BOOL(*pfnEnumPorts)
  (char16_t* server, DWORD level, BYTE* ports, DWORD size, DWORD* needed, DWORD* returned);
  BOOL (*pfnOpenPort)(char16_t* name, HANDLE* port);
  BOOL (*pfnOpenPortEx)(char16_t* name, char16_t* printerName, HANDLE* port, MONITOR* monitor);
  BOOL(*pfnStartDocPort)
  (HANDLE port, char16_t* printerName, DWORD jobId, DWORD level, BYTE* docInfo);
  BOOL (*pfnWritePort)(HANDLE port, BYTE* buffer, DWORD size, DWORD* written);
  BOOL (*pfnReadPort)(HANDLE port, BYTE* buffer, DWORD size, DWORD* read);
  BOOL (*pfnEndDocPort)(HANDLE port);
  BOOL (*pfnClosePort)(HANDLE port);
  BOOL (*pfnAddPort)(char16_t* server, HWND owner, char16_t* monitorName);
  BOOL (*pfnAddPortEx)(char16_t* server, DWORD level, BYTE* buffer, char16_t* monitorName);
  BOOL (*pfnConfigurePort)(char16_t* server, HWND owner, char16_t* portName);
  BOOL (*pfnDeletePort)(char16_t* server, HWND owner, char16_t* portName);
  BOOL(*pfnGetPrinterDataFromPort)
  (HANDLE port, DWORD controlId, char16_t* valueName, char16_t* inBuffer, DWORD inSize,
   char16_t* outBuffer, DWORD outSize, DWORD* returned);
  BOOL (*pfnSetPortTimeOuts)(HANDLE port, void* timeouts, DWORD reserved);
};

// The size field holds the size of the table that follows: 14 pointers of this platform.
struct MONITOREX {
  DWORD dwMonitorSize;
  MONITOR Monitor;
};

// Loads the stored ports and returns the table, or null when the socket layer can't start.
HARBRANE_EXPORT MONITOREX* InitializePrintMonitor(char16_t* registryRoot);
// Creates a port from a filled settings record of its kind: the record, then its key.
// Non-zero on success; on failure the record is gone again and "ADD_PORT_ERROR" was shown.
HARBRANE_EXPORT BOOL AddPrinterPort(HWND owner, const void* settings, const char16_t* name,
                                    DWORD protocol);

// WritePort of size bytes of the open file `file` from offset (its position is not used),
// for a spooler whose job data lies in a regular file: the bytes go from that file to the
// spool file and, in direct mode, to the printer without passing through a buffer here where
// the kind and the system allow. The file must not be closed before EndDocPort returns.
HARBRANE_EXPORT BOOL WritePortFromFile(HANDLE port, int file, uint64_t offset, DWORD size,
                                       DWORD* written);
// WritePortFromFile of a file that also stays unchanged until EndDocPort returns (a
// scheduler's own spool file of the job): while the job's ranges follow on one another in it,
// the port keeps no copy of them and takes them from that file again for a new attempt.
HARBRANE_EXPORT BOOL WritePortFromKeptFile(HANDLE port, int file, uint64_t offset, DWORD size,
                                           DWORD* written);

// The exported names, for a host that loads the library by name.
constexpr char kInitializePrintMonitorExport[] = "InitializePrintMonitor";
constexpr char kWritePortFromFileExport[] = "WritePortFromFile";
constexpr char kWritePortFromKeptFileExport[] = "WritePortFromKeptFile";
using WritePortFromFileFunction = BOOL (*)(HANDLE port, int file, uint64_t offset, DWORD size,
                                           DWORD* written);
constexpr char kAddPrinterPortExport[] = "AddPrinterPort";
using InitializePrintMonitorFunction = MONITOREX* (*)(char16_t* registryRoot);
using AddPrinterPortFunction = BOOL (*)(HWND owner, const void* settings, const char16_t* name,
                                        DWORD protocol);

BOOL EnumPortsW(char16_t* server, DWORD level, BYTE* ports, DWORD size, DWORD* needed,
                DWORD* returned);
BOOL OpenPort(char16_t* name, HANDLE* port);
BOOL ClosePort(HANDLE port);
BOOL ReadPort(HANDLE port, BYTE* buffer, DWORD size, DWORD* read);
BOOL DeletePortW(char16_t* server, HWND owner, char16_t* portName);
BOOL GetPrinterDataFromPort(HANDLE port, DWORD controlId, char16_t* valueName, char16_t* inBuffer,
                            DWORD inSize, char16_t* outBuffer, DWORD outSize, DWORD* returned);
BOOL SetPortTimeOuts(HANDLE port, void* timeouts, DWORD reserved);
