// The port record, its status bits and the table of port-kind operations.
#pragma once

#include <cstdint>

#include "platform/registry.h"
#include "platform/win_types.h"

// Port kinds, the index into gPortFunc.
constexpr DWORD kProtocolLpr = 0;
constexpr DWORD kProtocolIpp = 1;
constexpr DWORD kProtocolRaw = 2;
constexpr DWORD kProtocolSmtp = 3;
constexpr DWORD kProtocolCount = 4;

constexpr DWORD kIpoSignature = 0x5450;  // "PT" read as a little-endian word

// Status bits of IniPort::status.
constexpr DWORD kPortStartDoc = 0x001;    // a job is open on the port
constexpr DWORD kPortTransfer = 0x020;    // data is being transferred
constexpr DWORD kPortSpoolError = 0x040;  // the spool file is incomplete
constexpr DWORD kPortError = 0x080;       // an error is pending; ask before the next attempt
constexpr DWORD kPortChkJobWant = 0x100;  // the job-check thread is wanted
constexpr DWORD kPortChkJobRun = 0x200;   // the job-check thread is running
constexpr DWORD kPortIppStatus1 = 0x400;  // printer-status bits of the IPP engine
constexpr DWORD kPortIppStatus2 = 0x800;

constexpr DWORD kNoTimeout = 0xFFFFFFFF;

// One port and the job running on it. Allocated as one zero-filled block holding this
// record followed by the port name (see CreatePortEntry).
struct IniPort {
  DWORD signature;
  DWORD size;  // whole block: this record plus the name and its terminator
  IniPort* next;
  char16_t* name;  // points at the inline name after the record
  DWORD status;
  HANDLE printer;
  DWORD jobId;
  SOCKET socket;
  HANDLE spoolFile;
  DWORD bytesSpooled;
  DWORD bytesToDeliver;
  DWORD bytesDelivered;
  DWORD spooledMode;
  DWORD printerAttributes;
  DWORD timeout;
  DWORD errorCode;
  DWORD jobStatus;
  DWORD printerState;
  DWORD protocol;
  DWORD nonSpool;
  char16_t* userName;
  char16_t* documentName;
  HANDLE jobCheckThread;
  HANDLE jobCheckEvent;
  void* settings;  // the kind's settings record, owned by this record
  HANDLE retryThread;
  WORD retryAnswer;
  DWORD retryOpen;
  DWORD retryMessage;
  // While keptInUse, the job's bytesSpooled bytes so far are those of keptFile from keptFrom
  // on, a file that the host keeps unchanged until the job ends: they stand in for the spool
  // file, which then holds none of them.
  bool keptInUse;
  int keptFile;
  uint64_t keptFrom;
  // The name characters follow the record in the same block.
};

// The name stored inline after a record.
inline char16_t* InlinePortName(IniPort* port) {
  return reinterpret_cast<char16_t*>(port + 1);
}

// The operations of one port kind, in slot order.
struct PortFunc {
  BOOL (*createPortEntry)(IniPort* port, const void* settings);
  BOOL (*createRegPortEntry)(const char16_t* name);
  BOOL (*createRegPort)(HKEY key, const void* settings);
  BOOL (*getRegPort)(IniPort* port, HKEY key);
  BOOL (*dispConfigPort)(HWND owner, const char16_t* name);
  BOOL (*out)(IniPort* port, const BYTE* data, DWORD length, DWORD* written);
  BOOL (*endData)(IniPort* port);
};

// Rows in protocol order: LPR, IPP, RAW, e-mail. Index only with a protocol below 4.
extern const PortFunc gPortFunc[kProtocolCount];

// The Out operation of the kinds that can send a block from where it lies (transport/socket.h),
// in the same order; null for a kind that takes its blocks from memory only.
struct SendSource;
using SourceOut = BOOL (*)(IniPort* port, const SendSource& source, DWORD length, DWORD* written);
extern const SourceOut gPortSourceOut[kProtocolCount];
