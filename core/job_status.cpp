// The job's status in the spooler: reading it, holding a paused job and the deletion checks.
#include <vector>

#include "core/job_pipeline.h"
#include "core/port_list.h"
#include "platform/clock.h"
#include "platform/spooler.h"

namespace {

// A job that is being deleted, or already is, goes no further.
constexpr DWORD kJobDropped = JOB_STATUS_DELETING | JOB_STATUS_DELETED;

}  // namespace

BOOL GetJobStatus(IniPort* port, DWORD* status) {
  SplSemLock lock;
  if (port->printer == nullptr) return FALSE;

  // Sizing call first, then a call with a buffer of the size the spooler asked for.
  DWORD needed = 0;
  if (GetJobW(port->printer, port->jobId, 2, nullptr, 0, &needed)) return FALSE;
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed < sizeof(JOB_INFO_2W)) return FALSE;
  std::vector<BYTE> buffer(needed);
  if (!GetJobW(port->printer, port->jobId, 2, buffer.data(), needed, &needed)) return FALSE;
  *status = reinterpret_cast<const JOB_INFO_2W*>(buffer.data())->Status;
  return TRUE;
}

BOOL ChkJobStatus(IniPort* port, DWORD status) {
  // A paused job holds here in 15-second waits until it is resumed or deleted.
  while ((status & kJobDropped) == 0) {
    if ((status & JOB_STATUS_PAUSED) == 0) return TRUE;
    Sleep(kJobCheckInterval);
    // A job that can no longer be read is not held any longer.
    status = 0;
    GetJobStatus(port, &status);
  }
  return FALSE;
}

BOOL ChkJobStop(IniPort* port) {
  SplSemLock lock;
  return (port->jobStatus & kJobDropped) != 0 ? TRUE : FALSE;
}

BOOL ChkJobStopEx(IniPort* port) {
  DWORD status = 0;
  if (!GetJobStatus(port, &status)) return FALSE;
  return (status & kJobDropped) != 0 ? TRUE : FALSE;
}
