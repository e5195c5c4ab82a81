// The job-check thread: polls the job's status in the spooler while the job is open, so that
// the transports notice a job that the user deletes.
#include <vector>

#include "core/job_pipeline.h"
#include "core/port_list.h"
#include "platform/spooler.h"
#include "platform/sync.h"
#include "platform/thread.h"

namespace {

// Wait between two looks at whether the thread has ended.
constexpr DWORD kThreadEndPoll = 1000;  // ms

// The job's status word now, or 0. REQUIRES: SpoolerSection held.
DWORD PollJobStatus(IniPort* port) {
  if (!port->printer) return 0;
  std::vector<BYTE> buffer(kJobCheckBufferSize);
  DWORD needed = 0;
  if (!GetJobW(port->printer, port->jobId, 2, buffer.data(), kJobCheckBufferSize, &needed)) {
    // Long names may not fit the usual buffer; the status must still be seen.
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed < sizeof(JOB_INFO_2W)) return 0;
    buffer.resize(needed);
    if (!GetJobW(port->printer, port->jobId, 2, buffer.data(), needed, &needed)) return 0;
  }
  return reinterpret_cast<const JOB_INFO_2W*>(buffer.data())->Status;
}

}  // namespace

BOOL ChkJobCreateThread(IniPort* port) {
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  {
    SplSemLock lock;
    port->status |= kPortChkJobWant;
    port->jobCheckEvent = event;
  }
  // CreateLowPriorityThread asks for the 16384-byte stack and the lowest priority.
  HANDLE thread = event ? CreateLowPriorityThread(ChkJobThread, port) : nullptr;
  SplSemLock lock;
  port->jobCheckThread = thread;
  if (thread) return TRUE;
  port->status &= ~kPortChkJobWant;
  if (port->jobCheckEvent) CloseHandle(port->jobCheckEvent);
  port->jobCheckEvent = nullptr;
  return FALSE;
}

DWORD ChkJobThread(void* parameter) {
  auto* port = static_cast<IniPort*>(parameter);
  HANDLE event = nullptr;
  {
    SplSemLock lock;
    if ((port->status & kPortChkJobWant) == 0) return 0;
    port->status |= kPortChkJobRun;
    event = port->jobCheckEvent;
  }
  for (;;) {
    WaitForSingleObject(event, kJobCheckInterval);
    SplSemLock lock;
    if ((port->status & kPortChkJobWant) == 0 || (port->status & kPortStartDoc) == 0) {
      if (port->jobCheckEvent) CloseHandle(port->jobCheckEvent);
      port->jobCheckEvent = nullptr;
      port->status &= ~(kPortChkJobWant | kPortChkJobRun);
      return 0;
    }
    // In every state of the job, connecting and waiting for an answer included: each of
    // them stops once the job is being deleted.
    port->jobStatus = PollJobStatus(port);
  }
}

BOOL ChkJobExitThread(IniPort* port) {
  HANDLE thread = nullptr;
  {
    SplSemLock lock;
    port->status &= ~kPortChkJobWant;
    if (port->jobCheckEvent) SetEvent(port->jobCheckEvent);
    thread = port->jobCheckThread;
    port->jobCheckThread = nullptr;
  }
  if (thread) {
    while (WaitForSingleObject(thread, kThreadEndPoll) == WAIT_TIMEOUT) {
    }
    CloseHandle(thread);
  }
  SplSemLock lock;
  // A thread that ended before it ran its loop leaves the event behind.
  if (port->jobCheckEvent && (port->status & kPortChkJobRun) == 0) {
    CloseHandle(port->jobCheckEvent);
    port->jobCheckEvent = nullptr;
  }
  return (port->status & kPortChkJobRun) == 0 ? TRUE : FALSE;
}
