// Spooled delivery: the spool file sent through the kind's Out operation, with retries.
#include "core/job_pipeline.h"
#include "core/port_list.h"
#include "core/retry.h"
#include "core/spl_mem.h"
#include "platform/file.h"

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

  const PortFunc& kind = gPortFunc[port->protocol];
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(port->spoolFile, buffer, bufferSize, &read, nullptr)) return 0;
    if (read == 0) return 1;
    DWORD written = 0;
    if (!kind.out(port, buffer, read, &written)) return 0;
  }
}
