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
    if (port->status & kPortSpoolError) break;
    port->status |= kPortError;
  }
  FreeSplMem(buffer);
  return result;
}

BOOL SpoolDataOutSub(IniPort* port, BYTE* buffer, DWORD bufferSize) {
  port->bytesToDeliver = port->bytesSpooled;
  // The host's kept file, when it stands in for the spool file, holds every byte already;
  // one cut meanwhile can't give the job whole, now or at a new attempt.
  const bool kept = port->keptInUse;
  uint64_t keptLength = 0;
  if (kept && (!GetFileLengthOf(port->keptFile, &keptLength) ||
               keptLength < port->keptFrom + port->bytesSpooled)) {
    SplSemLock lock;
    port->status |= kPortSpoolError;
    return 0;
  }
  const int fd = kept ? port->keptFile : FileDescriptorOf(port->spoolFile);
  const uint64_t base = kept ? port->keptFrom : 0;
  if (fd < 0) return 0;
  // Each block is sent once it is in the spool file: the delivery follows the copy that may
  // still be going into the file, and the file's position stays the copy's. It resumes where
  // the last attempt stopped, or starts over.
  const SourceOut sourceOut = gPortSourceOut[port->protocol];
  const PortFunc& kind = gPortFunc[port->protocol];
  for (uint64_t at = port->bytesDelivered;;) {
    DWORD block = 0;
    if (kept) {
      block = DWORD(std::min<uint64_t>(bufferSize, port->bytesSpooled - at));
    } else if (!WaitForFileRange(port->spoolFile, at, bufferSize, &block)) {
      // The spool file can't be had whole: a new attempt would not get it either.
      SplSemLock lock;
      port->status |= kPortSpoolError;
      return 0;
    }
    if (block == 0) return 1;
    DWORD written = 0;
    if (sourceOut) {
      // A kind that sends from a file takes its blocks from the file where they lie.
      if (!sourceOut(port, SendSource{nullptr, fd, base + at}, block, &written)) return 0;
    } else {
      DWORD read = 0;
      if (!ReadFileAt(fd, base + at, buffer, block, &read) || read != block) return 0;
      if (!kind.out(port, buffer, read, &written)) return 0;
    }
    at += block;
  }
}
