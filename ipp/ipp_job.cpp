// The IPP port's job: starting it with the printer check and the Print-Job request, sending
// each block, and ending the body and reading the printer's answer.
#include "ipp/ipp_job.h"

#include "core/job_pipeline.h"
#include "core/port_list.h"
#include "core/retry.h"
#include "ipp/ipp_port.h"
#include "ipp/ipp_request.h"
#include "ipp/ipp_response.h"
#include "platform/spooler.h"
#include "transport/socket.h"

namespace {

// IPP status codes of the error classes, as the reply leaves them in the error code.
constexpr DWORD kIppStatusFirst = 0x0400;
constexpr DWORD kIppStatusLast = 0x0508;

// The last chunk and an empty trailer (RFC 9112 section 7.1).
constexpr BYTE kLastChunk[] = {'0', '\r', '\n', '\r', '\n'};

// The codes after which the job connection is kept for the next attempt: a time-out, or a
// printer that is busy, stopped or not taking jobs for now.
bool KeepsConnection(DWORD code) {
  return code == kErrorCodeTimeout ||
         (code >= kIppErrorProcessing && code <= kIppErrorNotAccepting);
}

void AbortJobConnection(IniPort* port) {
  IppCloseSocket(port, &port->socket, TRUE, TRUE);
}

}  // namespace

BOOL IppStartPrintJob(IniPort* port) {
  const auto* ipp = static_cast<const IppPort*>(port->settings);
  if (!IppChkPrnStatus(port, kIppQueryAccepting)) return FALSE;

  bool watch;
  bool transferring;
  {
    SplSemLock lock;
    watch = port->printerState != 0 && (port->status & kPortIppWatchWant) == 0 &&
            (ipp->reasonSeverity & kIppSeverityError) != 0;
    transferring = (port->status & kPortTransfer) != 0;
  }
  if (watch) GetPrnStatusCreateThread(port);
  if (transferring) return TRUE;

  if (!IppSocketOpen(port, &port->socket, TRUE)) {
    IppCloseSocket(port, &port->socket, FALSE, TRUE);
    if (port->errorCode == 0) port->errorCode = kIppErrorNotAsked;
    return FALSE;
  }
  if (PrintJobRequest(port)) {
    SetPortStatus(port, kPortTransfer, 0);
    return TRUE;
  }
  // Part of the request may be with the printer: it must not take it for a job.
  AbortJobConnection(port);
  if (port->errorCode == kErrorCodeTimeout) port->errorCode = kIppErrorTimeout;
  return FALSE;
}

BOOL IppWritePort(IniPort* port, const BYTE* data, DWORD length, DWORD* sent) {
  port->errorCode = 0;
  *sent = 0;
  if (port->bytesDelivered == 0 && !IppStartPrintJob(port)) return FALSE;
  BOOL done = IppSendData(port, port->socket, data, length, sent, kSocketCheckJobStop);
  port->bytesDelivered += *sent;
  return done;
}

BOOL IppOut(IniPort* port, const BYTE* data, DWORD length, DWORD* written) {
  DWORD offset = 0;
  for (;;) {
    DWORD sent = 0;
    if (IppWritePort(port, data + offset, length - offset, &sent)) break;
    offset += sent;

    if (ChkJobStopEx(port)) {
      AbortJobConnection(port);
      return FALSE;
    }
    if (!KeepsConnection(port->errorCode)) AbortJobConnection(port);
    SetPortStatus(port, kPortError, 0);
    if (!ChkRetryFromError(port)) {
      SetJobW(port->printer, port->jobId, 0, nullptr, JOB_CONTROL_CANCEL);
      AbortJobConnection(port);
      return FALSE;
    }
  }
  JobStateCleanup(port);
  *written = length;
  return TRUE;
}

void JobStateCleanup(IniPort* port) {
  bool recheck;
  {
    SplSemLock lock;
    recheck = (port->status & (kPortError | kPortIppWatchWant)) != 0;
  }
  if (recheck) {
    // The job asks the printer itself now; a watch must not ask at the same time.
    GetPrnStatusExitThread(port);
    IppGetPrinterInfo(port, kIppQueryState);
    SplSemLock lock;
    port->printerState &= ~PRINTER_STATUS_PROCESSING;
    port->status &= ~kPortError;
  }
  RetryDlgExit(port);
}

BOOL IppEndDataSub(IniPort* port) {
  DWORD offset = 0;
  for (;;) {
    DWORD status = 0;
    GetJobStatus(port, &status);
    if (!ChkJobStatus(port, status)) return FALSE;
    bool pending;
    {
      SplSemLock lock;
      pending = (port->status & kPortError) != 0;
    }
    if (pending) {
      if (port->errorCode != kErrorCodeTimeout) port->errorCode = kErrorCodeSocket;
      if (!ChkRetryFromError(port)) return FALSE;
    }
    DWORD sent = 0;
    BOOL done = SendPacket(port, port->socket, kLastChunk + offset, sizeof(kLastChunk) - offset,
                           &sent, kSocketCheckJobStop);
    offset += sent;
    if (done) return TRUE;
    SetPortStatus(port, kPortError, 0);
  }
}

BOOL IppEndData(IniPort* port) {
  const auto* ipp = static_cast<const IppPort*>(port->settings);
  GetPrnStatusExitThread(port);
  if (port->socket == INVALID_SOCKET) return TRUE;

  if (ipp->chunked && !IppEndDataSub(port)) {
    AbortJobConnection(port);
    return FALSE;
  }
  const BOOL printed = IppRecvDate(port, port->socket, kSocketCheckJobStop);
  // A printer that did not take the job must not print what it has of it.
  IppCloseSocket(port, &port->socket, printed ? FALSE : TRUE, TRUE);
  if (printed) return TRUE;
  if (port->errorCode >= kIppStatusFirst && port->errorCode <= kIppStatusLast) {
    ShowIppStatusCode(port->errorCode);
  }
  return FALSE;
}
