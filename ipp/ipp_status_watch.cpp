// The status watch of the IPP port: while the printer reports an error during a job, a thread
// asks it for its state every 30 s until it recovers or the job ends.
#include <cstring>

#include "core/port_list.h"
#include "core/spl_mem.h"
#include "ipp/ipp_job.h"
#include "ipp/ipp_port.h"
#include "ipp/ipp_request.h"
#include "ipp/ipp_response.h"
#include "platform/sync.h"
#include "platform/thread.h"

namespace {

// What the watch thread works on. Its queries go through a port record of its own (own
// status connection, own error code), so they never touch what the job's thread uses; only
// the printer state, the severity and the request counter are shared, under SpoolerSection.
struct PrinterWatch {
  IniPort* port;
  IniPort probe;
  IppPort settings;
  char16_t* userName;
};

char16_t* CopyText(const char16_t* text) {
  if (!text) return nullptr;
  size_t length = 0;
  while (text[length]) ++length;
  auto* copy = static_cast<char16_t*>(AllocSplMem((length + 1) * sizeof(char16_t)));
  if (copy) std::memcpy(copy, text, length * sizeof(char16_t));
  return copy;
}

// A watch for the port's job as it stands now, or null.
PrinterWatch* NewWatch(IniPort* port) {
  auto* watch = static_cast<PrinterWatch*>(AllocSplMem(sizeof(PrinterWatch)));
  if (!watch) return nullptr;
  watch->port = port;
  watch->settings = *static_cast<const IppPort*>(port->settings);
  watch->settings.statusSocket = INVALID_SOCKET;
  watch->settings.printerDescription = nullptr;
  watch->settings.watchEvent = nullptr;
  watch->settings.watchThread = nullptr;
  watch->userName = CopyText(port->userName);
  IniPort& probe = watch->probe;
  probe.status = kPortStartDoc;
  probe.jobId = port->jobId;
  probe.socket = INVALID_SOCKET;
  probe.spoolFile = INVALID_HANDLE_VALUE;
  probe.timeout = port->timeout;
  probe.protocol = kProtocolIpp;
  probe.printerState = port->printerState;
  probe.userName = watch->userName;
  probe.settings = &watch->settings;
  return watch;
}

void FreeWatch(PrinterWatch* watch) {
  FreeSplMem(watch->userName);
  FreeSplMem(watch);
}

}  // namespace

BOOL GetPrnStatusCreateThread(IniPort* port) {
  auto* ipp = static_cast<IppPort*>(port->settings);
  {
    SplSemLock lock;
    if (port->status & kPortIppWatchWant) return TRUE;
  }
  // A watch that ended on its own has left its thread handle.
  GetPrnStatusExitThread(port);

  PrinterWatch* watch = NewWatch(port);
  HANDLE event = watch ? CreateEventW(nullptr, FALSE, FALSE, nullptr) : nullptr;
  if (!event) {
    if (watch) FreeWatch(watch);
    return FALSE;
  }
  {
    SplSemLock lock;
    port->status |= kPortIppWatchWant;
    ipp->watchEvent = event;
  }
  // CreateLowPriorityThread asks for the 16384-byte stack and the lowest priority.
  HANDLE thread = CreateLowPriorityThread(GetPrnStatus, watch);
  SplSemLock lock;
  ipp->watchThread = thread;
  if (thread) return TRUE;
  port->status &= ~kPortIppWatchWant;
  CloseHandle(ipp->watchEvent);
  ipp->watchEvent = nullptr;
  FreeWatch(watch);
  return FALSE;
}

DWORD GetPrnStatus(void* parameter) {
  auto* watch = static_cast<PrinterWatch*>(parameter);
  IniPort* port = watch->port;
  auto* ipp = static_cast<IppPort*>(port->settings);
  HANDLE event;
  {
    SplSemLock lock;
    const bool wanted = (port->status & kPortIppWatchWant) != 0;
    if (!wanted || ipp->statusSocket != INVALID_SOCKET) {
      // Stopped before it began, or the job is asking the printer itself.
      port->status &= ~kPortIppWatchWant;
      FreeWatch(watch);
      return 0;
    }
    port->status |= kPortIppWatchRun;
    event = ipp->watchEvent;
  }
  for (;;) {
    WaitForSingleObject(event, kIppWatchInterval);
    {
      SplSemLock lock;
      if ((port->status & kPortIppWatchWant) == 0 || (port->status & kPortStartDoc) == 0) break;
      // Request ids count per port, whoever asks.
      watch->settings.requestCounter = ipp->requestCounter++;
      watch->probe.jobStatus = port->jobStatus;
    }
    const BOOL answered = IppGetPrinterInfo(&watch->probe, kIppQueryState);
    bool error;
    {
      SplSemLock lock;
      port->printerState = watch->probe.printerState;
      ipp->reasonSeverity = watch->settings.reasonSeverity;
      error = (watch->settings.reasonSeverity & kIppSeverityError) != 0;
    }
    if (answered || !error) break;
  }
  SplSemLock lock;
  CloseHandle(ipp->watchEvent);
  ipp->watchEvent = nullptr;
  port->status &= ~(kPortIppWatchWant | kPortIppWatchRun);
  FreeWatch(watch);
  return 0;
}

BOOL GetPrnStatusExitThread(IniPort* port) {
  auto* ipp = static_cast<IppPort*>(port->settings);
  if (!ipp) return TRUE;
  HANDLE thread;
  {
    SplSemLock lock;
    port->status &= ~kPortIppWatchWant;
    if (ipp->watchEvent) SetEvent(ipp->watchEvent);
    thread = ipp->watchThread;
    ipp->watchThread = nullptr;
  }
  if (thread) {
    while (WaitForSingleObject(thread, kIppWatchEndPoll) == WAIT_TIMEOUT) {
    }
    CloseHandle(thread);
  }
  SplSemLock lock;
  // A thread that ended before its loop leaves the event behind.
  if (ipp->watchEvent && (port->status & kPortIppWatchRun) == 0) {
    CloseHandle(ipp->watchEvent);
    ipp->watchEvent = nullptr;
  }
  return (port->status & kPortIppWatchRun) == 0 ? TRUE : FALSE;
}
