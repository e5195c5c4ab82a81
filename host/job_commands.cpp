// The harbrane commands on queued jobs and printers: jobs, cancel, pause, resume, printer add.
#include "host/job_commands.h"

#include <cstdio>
#include <string>
#include <vector>

#include "host/display_text.h"
#include "host/port_commands.h"
#include "host/spooler_store.h"
#include "host/usage.h"
#include "platform/spooler.h"
#include "platform/text.h"

namespace {

// The first line of "harbrane jobs": the names of the tab-separated fields.
constexpr char kJobsHeader[] = "ID\tPRINTER\tUSER\tDOCUMENT\tBYTES\tSTATUS\tSTALE\tMESSAGE\n";

struct StatusWord {
  DWORD bit;
  const char* word;
};
constexpr StatusWord kStatusWords[] = {
    {JOB_STATUS_PAUSED, "paused"},     {JOB_STATUS_ERROR, "error"},
    {JOB_STATUS_DELETING, "deleting"}, {JOB_STATUS_SPOOLING, "spooling"},
    {JOB_STATUS_PRINTING, "printing"}, {JOB_STATUS_PRINTED, "printed"},
    {JOB_STATUS_DELETED, "deleted"},
};

// The job id of a command word, or 0.
DWORD ParseJobId(const std::string& word) {
  if (word.empty() || word.size() > 10 ||
      word.find_first_not_of("0123456789") != std::string::npos) {
    return 0;
  }
  unsigned long long id = std::stoull(word);
  return id <= UINT32_MAX ? DWORD(id) : 0;
}

// The job control command a spooler applies through SetJobW, on the job's printer.
bool ControlJob(const SpoolerJob& job, DWORD command) {
  static SpoolerFunctions gStore = MakeStoreSpoolerFunctions();
  SetSpooler(&gStore);
  HANDLE printer = nullptr;
  if (!OpenPrinterW(job.printer.c_str(), &printer, nullptr)) return false;
  BOOL done = SetJobW(printer, job.id, 0, nullptr, command);
  ClosePrinter(printer);
  return done;
}

}  // namespace

std::string DescribeJobStatus(DWORD status) {
  std::string words;
  for (const StatusWord& entry : kStatusWords) {
    if ((status & entry.bit) == 0) continue;
    if (!words.empty()) words += ",";
    words += entry.word;
  }
  return words.empty() ? "queued" : words;
}

int RunJobsCommand(const CommandLine& line) {
  if (line.words.size() != 1) return ReportUsage("jobs");
  std::vector<SpoolerJob> jobs;
  if (!ListSpoolerJobs(&jobs)) return ReportError("cannot read the jobs");
  std::string out = kJobsHeader;
  for (const SpoolerJob& job : jobs) {
    out += std::to_string(job.id) + "\t" + EscapeForDisplay(job.printer) + "\t" +
           EscapeForDisplay(job.user) + "\t" + EscapeForDisplay(job.document) + "\t" +
           std::to_string(job.size) + "\t" + DescribeJobStatus(job.status) +
           (job.stale ? "\tstale\t" : "\t\t") + EscapeForDisplay(job.statusText) + "\n";
  }
  std::fputs(out.c_str(), stdout);
  return 0;
}

int RunJobControlCommand(const CommandLine& line) {
  const std::string& command = line.words[0];
  if (line.words.size() != 2) return ReportUsage(command);
  DWORD id = ParseJobId(line.words[1]);
  if (!id) return ReportError("bad job id \"" + line.words[1] + "\"", 2);
  SpoolerJob job;
  if (!GetSpoolerJob(id, &job)) {
    if (GetLastError() == ERROR_INVALID_PARAMETER) {
      return ReportError("unknown job " + std::to_string(id));
    }
    return ReportError("cannot read the jobs");
  }
  // Nobody runs a stale job any more: cancelling it only removes the record.
  if (job.stale) {
    if (command == "cancel") {
      return DeleteSpoolerJob(id) ? 0 : ReportError("cannot remove job " + std::to_string(id));
    }
    return ReportError("job " + std::to_string(id) +
                       " is stale: the harbrane print that ran it is "
                       "gone (cancel removes it)");
  }
  DWORD control = command == "cancel"  ? JOB_CONTROL_CANCEL
                  : command == "pause" ? JOB_CONTROL_PAUSE
                                       : JOB_CONTROL_RESUME;
  if (!ControlJob(job, control)) {
    if (GetLastError() == ERROR_INVALID_PARAMETER) {
      return ReportError("unknown job " + std::to_string(id));
    }
    return ReportError("cannot " + command + " job " + std::to_string(id));
  }
  return 0;
}

int RunPrinterCommand(const CommandLine& line, const LoadedMonitor& monitor) {
  if (line.words.size() != 3 || line.words[1] != "add") {
    return ReportUsage("printer");
  }
  const std::string& name = line.words[2];
  std::optional<std::string> portOption = GetOption(line, "port");
  if (!portOption || portOption->empty()) return ReportError("--port is required", 2);
  std::u16string portName = WideFromUtf8(*portOption);
  HANDLE port = nullptr;
  if (!monitor.table->pfnOpenPort(portName.data(), &port)) {
    return ReportError("unknown port \"" + *portOption + "\"");
  }
  monitor.table->pfnClosePort(port);
  DWORD attributes = HasFlag(line, "bidi") ? PRINTER_ATTRIBUTE_ENABLE_BIDI : 0;
  if (!AddSpoolerPrinter(WideFromUtf8(name), portName, attributes)) {
    return ReportError(GetLastError() == ERROR_INVALID_PRINTER_NAME
                           ? "bad printer name \"" + name + "\""
                           : "cannot add printer \"" + name + "\"");
  }
  return 0;
}
