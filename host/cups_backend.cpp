// harbrane as a CUPS backend: device listing and one job through the shared job path.
#include "host/cups_backend.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "host/cups_report.h"
#include "host/device_uri.h"
#include "host/environment_settings.h"
#include "host/local_ports.h"
#include "host/monitor_loader.h"
#include "host/print_job.h"
#include "host/print_watch.h"
#include "platform/environment.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "platform/termination_signal.h"
#include "platform/text.h"

namespace {

// Winsock's numbers for a network that is down or a peer that is unreachable, refused,
// reset or silent (WSAENETDOWN .. WSAEHOSTUNREACH): a failure that may pass.
constexpr DWORD kFirstNetworkError = 10050;
constexpr DWORD kLastNetworkError = 10065;

// The most copies one job takes; CUPS itself allows fewer.
constexpr unsigned long kMostCopies = 9999;

bool IsPassingFailure(DWORD error) {
  return error >= kFirstNetworkError && error <= kLastNetworkError;
}

int StatusFor(const PrintResult& result) {
  switch (result.outcome) {
    case PrintOutcome::kPrinted:
      return kCupsBackendOk;
    case PrintOutcome::kUnknownPort:
    case PrintOutcome::kNoReservedPorts:
      return kCupsBackendStop;
    // The port has given up on the printer by its own rules (it retries a printer that does
    // not answer as long as the registry lets it): CUPS tries the job again later.
    case PrintOutcome::kNotReached:
      return kCupsBackendRetry;
    case PrintOutcome::kNotStarted:
    case PrintOutcome::kRefused:
      return IsPassingFailure(result.error) ? kCupsBackendRetry : kCupsBackendFailed;
    default:
      return kCupsBackendFailed;
  }
}

// A text for a quoted field of a device line: quotes and backslashes escaped.
std::string Quoted(const std::u16string& text) {
  std::string quoted = "\"";
  for (char c : Utf8FromWide(text)) {
    if (c == '"' || c == '\\') quoted.push_back('\\');
    quoted.push_back(c);
  }
  return quoted + "\"";
}

// Whether the registry file is there. The backend runs as root for whoever may set a queue's
// device URI, so it never creates a registry where the URI says.
bool RegistryExists() {
  struct stat info;
  return lstat(GetRegistryPath().c_str(), &info) == 0 || errno != ENOENT;
}

// $DEVICE_URI, which may name a registry file: ignored in secure-execution mode.
std::string DeviceUriFromEnvironment() {
  const char* uri = GetTrustedEnvironment("DEVICE_URI");
  return uri ? uri : "";
}

// The registry and the monitor, as every run needs them. False after an ERROR: line.
bool StartMonitor(CupsReport* report, LoadedMonitor* monitor) {
  std::string error;
  if (!CheckEnvironmentSettings(&error) || !CheckRegistry(&error) ||
      !LoadMonitor(monitor, &error)) {
    report->Error(error);
    return false;
  }
  InstallHostSpooler(monitor->table);
  return true;
}

int ListDevices() {
  CupsReport report;
  // Without a registry there is no port to list.
  if (!RegistryExists()) return kCupsBackendOk;
  LoadedMonitor monitor;
  if (!StartMonitor(&report, &monitor)) return kCupsBackendFailed;
  DWORD needed = 0;
  DWORD count = 0;
  std::unique_ptr<BYTE[]> buffer;
  if (!monitor.table->pfnEnumPorts(nullptr, 2, nullptr, 0, &needed, &count)) {
    buffer.reset(new BYTE[needed]);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER ||
        !monitor.table->pfnEnumPorts(nullptr, 2, buffer.get(), needed, &needed, &count)) {
      report.Error("cannot list the ports of registry " + GetRegistryPath());
      return kCupsBackendFailed;
    }
  }
  std::string out;
  for (DWORD i = 0; i < count; ++i) {
    const PORT_INFO_2W& port = reinterpret_cast<const PORT_INFO_2W*>(buffer.get())[i];
    std::u16string name = port.pPortName;
    std::u16string description = port.pDescription ? port.pDescription : u"";
    out += "network " + MakeDeviceUri(Utf8FromWide(name)) + " \"Harbrane Port\" " +
           Quoted(description.empty() ? name : name + u" (" + description + u")") + " \"\" \"\"\n";
  }
  std::fputs(out.c_str(), stdout);
  std::fflush(stdout);
  return kCupsBackendOk;
}

int PrintJob(int argc, char** argv) {
  CupsReport report;
  if (argc != 6 && argc != 7) {
    report.Error("usage: harbrane job-id user title copies options [file]");
    return kCupsBackendFailed;
  }
  std::string uri = DeviceUriFromEnvironment();
  if (uri.empty()) uri = argv[0];
  DeviceUri device;
  std::string error;
  if (!ParseDeviceUri(uri, &device, &error)) {
    report.Error(error);
    return kCupsBackendStop;
  }
  char* end = nullptr;
  unsigned long copies = std::strtoul(argv[4], &end, 10);
  if (!*argv[4] || *end || copies == 0 || copies > kMostCopies) {
    report.Error(std::string("the number of copies \"") + argv[4] + "\" is not 1 to " +
                 std::to_string(kMostCopies));
    return kCupsBackendFailed;
  }
  if (device.registry) SetRegistryPath(*device.registry);

  // A signal that asks the backend to end cancels its job; the watch's thread takes it, so
  // no thread may leave it to the default action.
  BlockTerminationSignals();
  LoadedMonitor monitor;
  if (!RegistryExists()) {
    report.Error("registry " + GetRegistryPath() + " does not exist");
    return kCupsBackendStop;
  }
  if (!StartMonitor(&report, &monitor)) return kCupsBackendFailed;

  PrintRequest request;
  request.port = device.port;
  request.user = WideFromUtf8(argv[2]);
  request.document = WideFromUtf8(argv[3]);
  request.source = argc == 7 ? argv[6] : "-";
  request.copies = argc == 7 ? unsigned(copies) : 1;
  request.ownFileOnly = true;
  // The scheduler keeps the job's file until the job ends, and gives it again on a retry.
  request.fileKept = argc == 7;
  PrintResult result;
  int signalNumber;
  {
    PrintWatch watch(&report);
    result = PrintDocument(request, monitor, &report, &watch);
    signalNumber = watch.signal();
  }
  // The job has ended as a cancel ends it; the backend ends as the signal asked.
  if (signalNumber) EndByTerminationSignal(signalNumber);
  int status = StatusFor(result);
  if (status == kCupsBackendOk) return status;
  if (result.outcome == PrintOutcome::kUnknownPort) {
    result.message = "no port \"" + device.port + "\" in registry " + GetRegistryPath();
  }
  report.Error(result.message);
  return status;
}

}  // namespace

bool IsCupsBackendRun(int argc, char** argv) {
  if (argc < 1 || !argv[0]) return false;
  const std::string name = argv[0];
  const std::string scheme = std::string(kDeviceUriScheme) + ":";
  if (name.starts_with(scheme)) return true;
  // CUPS also passes the URI in the environment; argv[1] is then the job's number.
  if ((argc == 6 || argc == 7) && DeviceUriFromEnvironment().starts_with(scheme) && *argv[1] &&
      std::strspn(argv[1], "0123456789") == std::strlen(argv[1])) {
    return true;
  }
  return argc == 1 && name == kDeviceUriScheme && !GetEnvironmentText("CUPS_SERVERBIN").empty();
}

int RunCupsBackend(int argc, char** argv) {
  if (argc == 1) return ListDevices();
  return PrintJob(argc, argv);
}
