// The job entry points: StartDocPort, WritePort, EndDocPort, and the release of a job.
#include "core/job_pipeline.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "core/monitor.h"
#include "core/port_list.h"
#include "core/registry_store.h"
#include "core/retry.h"
#include "core/spl_mem.h"
#include "email/smtp_port.h"
#include "ipp/ipp_job.h"
#include "ipp/ipp_port.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "transport/socket.h"

namespace {

bool HasSpoolFile(const IniPort* port) {
  return port->spoolFile != INVALID_HANDLE_VALUE && port->spoolFile != nullptr;
}

// Puts the bytes that the host's kept file stands in for into the spool file, so that the
// job's next bytes can follow them there; false when that fails (the spool file is then
// incomplete, which the caller marks).
bool CopyKeptBytes(IniPort* port) {
  if (!port->keptInUse) return true;
  port->keptInUse = false;
  DWORD copied = 0;
  return WriteFileFrom(port->spoolFile, port->keptFile, port->keptFrom, port->bytesSpooled,
                       &copied) &&
         copied == port->bytesSpooled;
}

// WritePortFromFile and WritePortFromKeptFile: kept, the file stays unchanged until the job
// ends, and its range needs no copy when it follows on the job's bytes so far in that file.
BOOL WriteFromFile(IniPort* port, int file, uint64_t offset, DWORD size, DWORD* written,
                   bool kept) {
  *written = 0;
  const bool direct = port->spooledMode == 0 && port->protocol < kProtocolCount;
  const SourceOut sourceOut = direct ? gPortSourceOut[port->protocol] : nullptr;
  if (!HasSpoolFile(port) || (direct && !sourceOut)) {
    // A kind that takes its blocks from memory: WritePort in pieces of the file, as large as
    // the range up to kFileRangePieceSize (IPP frames a whole piece's chunks in one send).
    const DWORD pieceSize = std::min(size, kFileRangePieceSize);
    std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[pieceSize]);
    if (!buffer) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return FALSE;
    }
    while (*written < size) {
      DWORD read = 0;
      if (!ReadFileAt(file, offset + *written, buffer.get(), std::min(size - *written, pieceSize),
                      &read)) {
        return FALSE;
      }
      DWORD taken = 0;
      if (read == 0) {
        SetLastError(ERROR_READ_FAULT);  // the file ended before the range
        return FALSE;
      }
      // A block that the kind took nothing of ends the hand-over, as it ends the spooler's.
      if (!WritePort(port, buffer.get(), read, &taken) || taken == 0) return FALSE;
      *written += taken;
    }
    return TRUE;
  }
  // The e-mail kind hands its spool file itself to the mail program.
  if (kept && port->protocol != kProtocolSmtp && port->bytesSpooled == 0) {
    port->keptInUse = true;
    port->keptFile = file;
    port->keptFrom = offset;
  }
  const bool followsOn = kept && port->keptInUse && port->keptFile == file &&
                         port->keptFrom + port->bytesSpooled == offset;
  if (followsOn) {
    *written = size;
  } else if (!CopyKeptBytes(port) || !WriteFileFrom(port->spoolFile, file, offset, size, written)) {
    SplSemLock lock;
    port->status |= kPortSpoolError;
    return FALSE;
  }
  port->bytesSpooled += *written;
  if (direct) sourceOut(port, SendSource{nullptr, file, offset}, *written, written);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// Closes the printer handle of a job that could not be started.
void ReleasePrinter(IniPort* port) {
  if (!port->printer) return;
  ClosePrinter(port->printer);
  port->printer = nullptr;
}

// Opens the printer when GetIniTimeouts could not, retrying for a minute. The lock is held
// only around each open, never across the waits.
bool RetryOpenPrinter(IniPort* port, const char16_t* printerName) {
  for (DWORD attempt = 0; attempt < kPrinterOpenTries; ++attempt) {
    Sleep(kPrinterOpenWait);
    HANDLE printer = nullptr;
    SplSemLock lock;
    if (OpenPrinterW(printerName, &printer, nullptr) && printer) {
      port->printer = printer;
      return true;
    }
  }
  return false;
}

// The end of a job, whatever its outcome: the prompt and the job-check thread stop, the job's
// resources go, and the connection is closed, aborted when the job failed. reportSent: tell
// the spooler that the job was sent to the printer (not for a job it is deleting).
void EndJob(IniPort* port, BOOL result, bool reportSent) {
  RetryDlgExit(port);
  // No helper thread outlives its job: the IPP status watch included.
  if (port->protocol == kProtocolIpp) GetPrnStatusExitThread(port);
  ChkJobExitThread(port);
  if (reportSent && port->printer) {
    SetJobW(port->printer, port->jobId, 0, nullptr, JOB_CONTROL_SENT_TO_PRINTER);
  }
  ClosePortInfo(port, port->socket != INVALID_SOCKET && !result ? 1 : 0);
  SplSemLock lock;
  port->status &= ~(kPortStartDoc | kPortSpoolError | kPortError);
}

}  // namespace

BOOL StartDocPort(HANDLE handle, char16_t* printerName, DWORD jobId, DWORD /*level*/,
                  BYTE* /*docInfo*/) {
  auto* port = static_cast<IniPort*>(handle);
  // A job already open on the port is left alone.
  {
    SplSemLock lock;
    if (port->status & kPortStartDoc) return TRUE;
  }

  GetIniTimeouts(printerName, port);
  const std::u16string portName = port->name;

  if (!ChkPrnBidiSetting(port, portName.c_str()) && port->printer) {
    SetJobW(port->printer, jobId, 0, nullptr, JOB_CONTROL_CANCEL);
  }
  // The stored settings win over those of the last job; without them the record's stay.
  GetRegPortInfo(port, portName.c_str());

  bool keepSpoolFile = false;
  switch (port->protocol) {
    case kProtocolIpp: {
      auto* ipp = static_cast<IppPort*>(port->settings);
      // Per job: no status connection, no job id, accepting jobs unknown. Request ids go on
      // counting per port from job to job.
      ipp->statusSocket = INVALID_SOCKET;
      ipp->jobId = 0;
      ipp->acceptingJobs = 0;
      break;
    }
    case kProtocolSmtp: {
      auto* smtp = static_cast<SmtpPort*>(port->settings);
      char jobName[16];
      std::snprintf(jobName, sizeof(jobName), "SMTP%03u", unsigned(jobId % 1000));
      CopyWide(smtp->jobName, sizeof(smtp->jobName) / sizeof(char16_t), WideFromUtf8(jobName));
      keepSpoolFile = true;  // the mail program reads it after the job
      break;
    }
    case kProtocolLpr:
    case kProtocolRaw:
      break;
    default:
      ReleasePrinter(port);
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }

  // A fresh job.
  port->socket = INVALID_SOCKET;
  port->spoolFile = INVALID_HANDLE_VALUE;
  port->jobId = jobId;
  port->jobStatus = 0;
  port->bytesDelivered = 0;
  port->bytesSpooled = 0;
  port->keptInUse = false;
  FreeSplMem(port->userName);
  FreeSplMem(port->documentName);
  port->userName = nullptr;
  port->documentName = nullptr;
  port->retryOpen = 0;
  port->retryAnswer = 0;
  port->retryMessage = 0;

  if (!port->printer && !RetryOpenPrinter(port, printerName)) return FALSE;

  GetJobInfo(port, jobId, &port->spooledMode, &port->bytesToDeliver);

  // LPR and RAW keep a spool file also in direct mode, to fall back on it.
  if (port->spooledMode == 1 || port->protocol == kProtocolLpr || port->protocol == kProtocolRaw) {
    char16_t path[kSpoolPathLength];
    HANDLE file = OpenJobSpoolFile(jobId, keepSpoolFile, path, kSpoolPathLength);
    if (file == INVALID_HANDLE_VALUE) {
      DWORD error = GetLastError();
      ReleasePrinter(port);
      SetLastError(error);
      return FALSE;
    }
    port->spoolFile = file;
    if (port->protocol == kProtocolSmtp) {
      auto* smtp = static_cast<SmtpPort*>(port->settings);
      CopyWide(smtp->spoolFilePath, sizeof(smtp->spoolFilePath) / sizeof(char16_t), path);
    }
  }

  {
    SplSemLock lock;
    port->status |= kPortStartDoc;
  }
  ChkJobCreateThread(port);
  return TRUE;
}

BOOL WritePort(HANDLE handle, BYTE* data, DWORD size, DWORD* written) {
  auto* port = static_cast<IniPort*>(handle);
  DWORD length = size;
  if (HasSpoolFile(port)) {
    if (!CopyKeptBytes(port) || !WriteFile(port->spoolFile, data, size, written, nullptr)) {
      SplSemLock lock;
      port->status |= kPortSpoolError;
      return FALSE;
    }
    length = *written;
    port->bytesSpooled += length;
  }
  // In direct mode the block also goes to the device; the spool file already holds it, so
  // a failed delivery is not the spooler's failure.
  if (port->spooledMode == 0 && port->protocol < kProtocolCount) {
    gPortFunc[port->protocol].out(port, data, length, written);
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL WritePortFromFile(HANDLE handle, int file, uint64_t offset, DWORD size, DWORD* written) {
  return WriteFromFile(static_cast<IniPort*>(handle), file, offset, size, written, false);
}

BOOL WritePortFromKeptFile(HANDLE handle, int file, uint64_t offset, DWORD size, DWORD* written) {
  return WriteFromFile(static_cast<IniPort*>(handle), file, offset, size, written, true);
}

BOOL EndDocPort(HANDLE handle) {
  auto* port = static_cast<IniPort*>(handle);
  bool blockRefused;  // a WritePort failed: that block never went anywhere
  {
    SplSemLock lock;
    if ((port->status & kPortStartDoc) == 0) return TRUE;
    blockRefused = (port->status & kPortSpoolError) != 0;
  }
  // The spool file's last blocks may still be on their way into it; a write that failed on
  // the way leaves it incomplete, as a failed WritePort does. A spooled delivery from the file
  // follows them block by block instead (and fails at a block that can't be had); the e-mail
  // kind, which takes the file as a whole, has them waited for here.
  const bool deliveryFollows = port->spooledMode == 1 && port->protocol != kProtocolSmtp;
  const bool spoolWritten =
      !HasSpoolFile(port) || deliveryFollows || WaitForFileWrites(port->spoolFile);
  bool spoolComplete;
  {
    SplSemLock lock;
    if (!spoolWritten) port->status |= kPortSpoolError;
    spoolComplete = (port->status & kPortSpoolError) == 0;
  }
  // A job that lost a block, one that was to be delivered from an incomplete spool file, and
  // one that the spooler is deleting (also because its document could not be read to the
  // end) do not reach the printer whole: the kind must not end them as it ends a whole job.
  const bool dropped = ChkJobStopEx(port) != 0;
  const bool cut = dropped || (!spoolComplete && (blockRefused || port->spooledMode == 1));
  // Deliver what is still due, then let the kind finish; an unknown kind only ends the job.
  BOOL result = FALSE;
  if (!cut && port->protocol < kProtocolCount) {
    const PortFunc& kind = gPortFunc[port->protocol];
    if (port->spooledMode == 1) {
      result = SpoolDataOut(port);
      if (result) result = kind.endData(port);
    } else {
      result = kind.endData(port);
    }
  }
  EndJob(port, result, !dropped);
  return result;
}

BOOL AbortDocPort(HANDLE handle) {
  auto* port = static_cast<IniPort*>(handle);
  {
    SplSemLock lock;
    if (!port || (port->status & kPortStartDoc) == 0) return TRUE;
  }
  EndJob(port, FALSE, false);
  return TRUE;
}

BOOL ClosePortInfo(IniPort* port, BOOL abort) {
  if (port->printer) {
    {
      SplSemLock lock;
      port->printerState = 0;
    }
    ClosePrinter(port->printer);
    port->printer = nullptr;
  }
  // Closing deletes the file, except the e-mail kind's.
  if (HasSpoolFile(port)) CloseHandle(port->spoolFile);
  port->spoolFile = INVALID_HANDLE_VALUE;
  port->keptInUse = false;  // the host's file is the host's to close
  FreeSplMem(port->userName);
  FreeSplMem(port->documentName);
  port->userName = nullptr;
  port->documentName = nullptr;
  return DisconnectServer(port, &port->socket, abort);
}
