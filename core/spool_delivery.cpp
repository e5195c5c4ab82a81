// Spooled delivery: the spool file sent through the kind's Out operation, with retries.
#include <algorithm>
#include <cstdint>

#include "core/job_pipeline.h"
#include "core/port_list.h"
#include "core/retry.h"
#include "core/spl_mem.h"
#include "platform/file.h"
#include "transport/socket.h"

BOOL SpoolDataOut(IniPort* port) {
  if (port->protocol >= kProtocolCount) return FALSE;
  const PortFunc& kind = gPortFunc[port->protocol];

  // The e-mail kind hands the spool file over as a whole.
  if (port->protocol == kProtocolSmtp) {
    DWORD written = kDeliveryBufferSize;
    return kind.out(port, nullptr, 0, &written);
  }
  // Nothing to deliver from when the job never had a spool file.
  if (port->spoolFile == INVALID_HANDLE_VALUE || port->spoolFile == nullptr) return FALSE;

  auto* buffer = static_cast<BYTE*>(AllocSplMem(kDeliveryBufferSize));
  if (!buffer) return FALSE;
  BOOL result = FALSE;
  for (;;) {
    // A deleted job gives up; a paused one holds here.
    DWORD status = 0;
    if (!GetJobStatus(port, &status)) status = 0;
    if (!ChkJobStatus(port, status)) break;
    // After a failed attempt the recovery decides whether to go on.
    bool errorPending;
    {
      SplSemLock lock;
      errorPending = (port->status & kPortError) != 0;
    }
    if (errorPending && !ChkRetryFromError(port)) break;
    if (SpoolDataOutSub(port, buffer, kDeliveryBufferSize) == 1) {
      result = TRUE;
      break;
    }
    SplSemLock lock;
    port->status |= kPortError;
  }
  FreeSplMem(buffer);
  return result;
}

BOOL SpoolDataOutSub(IniPort* port, BYTE* buffer, DWORD bufferSize) {
  // Resume where the last attempt stopped, or start over.
  LONG high = 0;
  if (port->bytesDelivered != 0) {
    if (SetFilePointer(port->spoolFile, LONG(port->bytesDelivered), &high, FILE_BEGIN) ==
            INVALID_SET_FILE_POINTER &&
        GetLastError() != ERROR_SUCCESS) {
      return 0;
    }
  } else if (SetFilePointer(port->spoolFile, 0, &high, FILE_BEGIN) == INVALID_SET_FILE_POINTER) {
    return 0;
  }
  port->bytesToDeliver = port->bytesSpooled;

  // A kind that sends from a file takes its blocks from the spool file where they lie.
  if (const SourceOut sourceOut = gPortSourceOut[port->protocol]) {
    const int fd = FileDescriptorOf(port->spoolFile);
    DWORD sizeHigh = 0;
    const DWORD sizeLow = GetFileSize(port->spoolFile, &sizeHigh);
    if (fd < 0 || (sizeLow == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS)) return 0;
    const uint64_t end = (uint64_t(sizeHigh) << 32) | sizeLow;
    for (uint64_t at = (uint64_t(DWORD(high)) << 32) | port->bytesDelivered; at < end;) {
      const DWORD block = DWORD(std::min<uint64_t>(bufferSize, end - at));
      DWORD written = 0;
      if (!sourceOut(port, SendSource{nullptr, fd, at}, block, &written)) return 0;
      at += block;
    }
    return 1;
  }
  const PortFunc& kind = gPortFunc[port->protocol];
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(port->spoolFile, buffer, bufferSize, &read, nullptr)) return 0;
    if (read == 0) return 1;
    DWORD written = 0;
    if (!kind.out(port, buffer, read, &written)) return 0;
  }
}
