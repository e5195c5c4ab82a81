// The spooler as the monitor sees it: printers, jobs and the enumeration of every port the
// spooler knows. The calls forward to the installed implementation (the host's own spooler
// today); with none installed they fail with ERROR_CALL_NOT_IMPLEMENTED.
#pragma once

#include "platform/win_types.h"

struct PORT_INFO_1W {
  char16_t* pName;
};

constexpr DWORD PORT_TYPE_WRITE = 0x1;

struct PORT_INFO_2W {
  char16_t* pPortName;
  char16_t* pMonitorName;
  char16_t* pDescription;
  DWORD fPortType;
  DWORD Reserved;
};

constexpr DWORD PRINTER_ATTRIBUTE_ENABLE_BIDI = 0x800;

struct PRINTER_INFO_5W {
  char16_t* pPrinterName;
  char16_t* pPortName;
  DWORD Attributes;
  DWORD DeviceNotSelectedTimeout;
  DWORD TransmissionRetryTimeout;
};

constexpr DWORD JOB_STATUS_PAUSED = 0x1;
constexpr DWORD JOB_STATUS_ERROR = 0x2;
constexpr DWORD JOB_STATUS_DELETING = 0x4;
constexpr DWORD JOB_STATUS_SPOOLING = 0x10;
constexpr DWORD JOB_STATUS_PRINTING = 0x20;
constexpr DWORD JOB_STATUS_PRINTED = 0x80;
constexpr DWORD JOB_STATUS_DELETED = 0x100;

constexpr DWORD JOB_CONTROL_PAUSE = 1;
constexpr DWORD JOB_CONTROL_RESUME = 2;
constexpr DWORD JOB_CONTROL_CANCEL = 3;
constexpr DWORD JOB_CONTROL_SENT_TO_PRINTER = 6;

struct JOB_INFO_1W {
  DWORD JobId;
  char16_t* pPrinterName;
  char16_t* pMachineName;
  char16_t* pUserName;
  char16_t* pDocument;
  char16_t* pDatatype;
  char16_t* pStatus;
  DWORD Status;
  DWORD Priority;
  DWORD Position;
  DWORD TotalPages;
  DWORD PagesPrinted;
};

struct JOB_INFO_2W {
  DWORD JobId;
  char16_t* pPrinterName;
  char16_t* pMachineName;
  char16_t* pUserName;
  char16_t* pDocument;
  char16_t* pNotifyName;
  char16_t* pDatatype;
  char16_t* pPrintProcessor;
  char16_t* pParameters;
  char16_t* pDriverName;
  char16_t* pStatus;
  DWORD Status;
  DWORD Priority;
  DWORD Position;
  DWORD TotalPages;
  DWORD Size;
  DWORD PagesPrinted;
};

using EnumPortsFunction = BOOL (*)(char16_t* server, DWORD level, BYTE* buffer, DWORD size,
                                   DWORD* needed, DWORD* returned);

// One implementation of the spooler. Buffers follow the usual two-call pattern: a call
// with too small a buffer stores the size needed and fails with ERROR_INSUFFICIENT_BUFFER.
struct SpoolerFunctions {
  EnumPortsFunction enumPorts;
  BOOL (*openPrinter)(const char16_t* printerName, HANDLE* printer);
  BOOL (*closePrinter)(HANDLE printer);
  BOOL (*getPrinter)(HANDLE printer, DWORD level, BYTE* buffer, DWORD size, DWORD* needed);
  BOOL (*getJob)(HANDLE printer, DWORD jobId, DWORD level, BYTE* buffer, DWORD size, DWORD* needed);
  BOOL (*setJob)(HANDLE printer, DWORD jobId, DWORD level, BYTE* info, DWORD command);
};

// Installs the spooler (null removes it) and registers its enumeration as the "EnumPortsW"
// export of the built-in library "SPOOLSS.DLL" (removed again with null). The table must stay
// valid while installed; the export looks the spooler up at each call.
void SetSpooler(const SpoolerFunctions* spooler);

BOOL OpenPrinterW(const char16_t* printerName, HANDLE* printer, void* defaults);
BOOL ClosePrinter(HANDLE printer);
BOOL GetPrinterW(HANDLE printer, DWORD level, BYTE* buffer, DWORD size, DWORD* needed);
BOOL GetJobW(HANDLE printer, DWORD jobId, DWORD level, BYTE* buffer, DWORD size, DWORD* needed);
BOOL SetJobW(HANDLE printer, DWORD jobId, DWORD level, BYTE* info, DWORD command);
