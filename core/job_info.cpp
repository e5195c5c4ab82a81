// What StartDocPort learns about a job: the printer's attributes, the bidirectional-support
// check, the job's record in the spooler and the choice between direct and spooled mode.
#include <string>
#include <vector>

#include "core/job_pipeline.h"
#include "core/port_list.h"
#include "core/registry_store.h"
#include "core/retry.h"
#include "core/spl_mem.h"
#include "ipp/ipp_port.h"
#include "platform/clock.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "transport/lpr_port.h"

namespace {

// Wait between two tries of reading the job.
constexpr DWORD kJobInfoWait = 500;  // ms

char16_t* CopyToSplMem(const char16_t* text) {
  if (!text) return nullptr;
  size_t length = WideLength(text);
  auto* copy = static_cast<char16_t*>(AllocSplMem((length + 1) * sizeof(char16_t)));
  if (copy) CopyWide(copy, length + 1, std::u16string_view(text, length));
  return copy;
}

}  // namespace

void GetIniTimeouts(const char16_t* printerName, IniPort* port) {
  port->printerAttributes = 0;
  HANDLE printer = nullptr;
  if (!OpenPrinterW(printerName, &printer, nullptr)) printer = nullptr;
  port->printer = printer;
  if (!printer) return;

  DWORD needed = 0;
  if (GetPrinterW(printer, 5, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER ||
      needed < sizeof(PRINTER_INFO_5W)) {
    return;
  }
  std::vector<BYTE> buffer(needed);
  if (GetPrinterW(printer, 5, buffer.data(), needed, &needed)) {
    port->printerAttributes = reinterpret_cast<const PRINTER_INFO_5W*>(buffer.data())->Attributes;
  }
}

BOOL ChkPrnBidiSetting(IniPort* port, const char16_t* portName) {
  if ((port->printerAttributes & PRINTER_ATTRIBUTE_ENABLE_BIDI) == 0) return TRUE;
  // The port may have been told not to warn again.
  std::u16string key = PortKeyPath(portName);
  DWORD dontWarn = 0;
  DWORD size = sizeof(dontWarn);
  DWORD type = REG_DWORD;
  if (ReadRegistry(HKEY_LOCAL_MACHINE, key.c_str(), u"ChkBIDIError", &dontWarn, &size, &type) &&
      dontWarn != 0) {
    return TRUE;
  }
  return ShowBidiWarning(portName) != 0 ? TRUE : FALSE;
}

BOOL GetJobInfoSub(HANDLE printer, DWORD jobId, BYTE* buffer, DWORD* size) {
  const bool sizing = *size == 0;
  for (DWORD attempt = 0; attempt < kJobInfoTries; ++attempt) {
    if (attempt > 0) Sleep(kJobInfoWait);
    DWORD needed = 0;
    if (GetJobW(printer, jobId, 2, sizing ? nullptr : buffer, *size, &needed)) {
      *size = needed;
      return TRUE;
    }
    if (GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
      *size = needed;
      return sizing ? TRUE : FALSE;
    }
  }
  return FALSE;
}

BOOL GetJobInfo(IniPort* port, DWORD jobId, DWORD* spooledMode, DWORD* bytesToDeliver) {
  *spooledMode = 1;
  *bytesToDeliver = 0;

  // Kinds that decide by themselves.
  if (port->protocol == kProtocolRaw) {
    *spooledMode = 0;
    return TRUE;
  }
  if (port->protocol == kProtocolSmtp) return TRUE;
  // Kinds that can send without knowing the length.
  if (port->protocol == kProtocolLpr && port->settings &&
      static_cast<const LprPort*>(port->settings)->nonByteCount) {
    *spooledMode = 0;
  } else if (port->protocol == kProtocolIpp && port->settings &&
             static_cast<const IppPort*>(port->settings)->chunked) {
    *spooledMode = 0;
  }

  if (!port->printer) return TRUE;
  DWORD size = 0;
  if (!GetJobInfoSub(port->printer, jobId, nullptr, &size) || size < sizeof(JOB_INFO_2W)) {
    return TRUE;
  }
  std::vector<BYTE> buffer(size);
  if (!GetJobInfoSub(port->printer, jobId, buffer.data(), &size)) return TRUE;
  const auto* job = reinterpret_cast<const JOB_INFO_2W*>(buffer.data());

  // Direct also when the spooler already knows the whole job's size.
  if (job->pDatatype && EqualsWideNoCase(job->pDatatype, u"RAW") &&
      job->Status == JOB_STATUS_SPOOLING &&
      (port->printerAttributes & PRINTER_ATTRIBUTE_ENABLE_BIDI) == 0 && port->nonSpool != 0) {
    *spooledMode = 0;
    *bytesToDeliver = job->Size;
  }

  // The protocol engines announce these.
  FreeSplMem(port->userName);
  FreeSplMem(port->documentName);
  port->userName = CopyToSplMem(job->pUserName);
  port->documentName = CopyToSplMem(job->pDocument);
  return TRUE;
}
