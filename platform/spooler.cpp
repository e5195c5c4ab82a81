// The spooler calls, forwarded to the installed implementation.
#include "platform/spooler.h"

#include <atomic>
#include <cstring>

#include "platform/library.h"

namespace {

std::atomic<const SpoolerFunctions*> gpSpooler{nullptr};

// The installed table, or null with ERROR_CALL_NOT_IMPLEMENTED when it lacks the function.
template <typename Function>
Function Installed(Function SpoolerFunctions::*member) {
  const SpoolerFunctions* spooler = gpSpooler.load();
  Function function = spooler ? spooler->*member : nullptr;
  if (!function) SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return function;
}

// The "EnumPortsW" export: looks the spooler up at each call, so that callers holding the
// address reach whichever spooler is installed now.
BOOL ForwardEnumPorts(char16_t* server, DWORD level, BYTE* buffer, DWORD size, DWORD* needed,
                      DWORD* returned) {
  auto function = Installed(&SpoolerFunctions::enumPorts);
  return function ? function(server, level, buffer, size, needed, returned) : FALSE;
}

FARPROC ResolveSpoolerExport(const char* exportName) {
  if (std::strcmp(exportName, "EnumPortsW") == 0)
    return reinterpret_cast<FARPROC>(&ForwardEnumPorts);
  return nullptr;
}

}  // namespace

void SetSpooler(const SpoolerFunctions* spooler) {
  gpSpooler.store(spooler);
  RegisterBuiltinLibrary(u"SPOOLSS.DLL", spooler ? &ResolveSpoolerExport : nullptr);
}

BOOL OpenPrinterW(const char16_t* printerName, HANDLE* printer, void* /*defaults*/) {
  auto function = Installed(&SpoolerFunctions::openPrinter);
  return function ? function(printerName, printer) : FALSE;
}

BOOL ClosePrinter(HANDLE printer) {
  auto function = Installed(&SpoolerFunctions::closePrinter);
  return function ? function(printer) : FALSE;
}

BOOL GetPrinterW(HANDLE printer, DWORD level, BYTE* buffer, DWORD size, DWORD* needed) {
  auto function = Installed(&SpoolerFunctions::getPrinter);
  return function ? function(printer, level, buffer, size, needed) : FALSE;
}

BOOL GetJobW(HANDLE printer, DWORD jobId, DWORD level, BYTE* buffer, DWORD size, DWORD* needed) {
  auto function = Installed(&SpoolerFunctions::getJob);
  return function ? function(printer, jobId, level, buffer, size, needed) : FALSE;
}

BOOL SetJobW(HANDLE printer, DWORD jobId, DWORD level, BYTE* info, DWORD command) {
  auto function = Installed(&SpoolerFunctions::setJob);
  return function ? function(printer, jobId, level, info, command) : FALSE;
}
