// The harbrane print command: queues a job in the host spooler and runs it through the port.
//
// The job record is what other harbrane processes act on: cancel sets its deleting bit (the
// monitor's job-check thread and this loop both see it), pause holds the blocks here (and the
// monitor's spooled delivery holds by itself). The record's status follows the spooler's:
// SPOOLING while the document is handed over; when the size is not known in advance (a pipe)
// the job is also PRINTING from the start, since no size can be announced for it. A job's
// byte counts are 32-bit (in the port record and in JOB_INFO_2), so a document of 4 GiB or
// more is refused rather than sent with a wrong count.
#include "host/print_command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "host/port_commands.h"
#include "host/print_terminal.h"
#include "host/print_watch.h"
#include "host/reserved_ports.h"
#include "host/spooler_store.h"
#include "host/usage.h"
#include "platform/clock.h"
#include "platform/system_error.h"
#include "platform/system_info.h"
#include "platform/termination_signal.h"
#include "platform/text.h"

namespace {

using Steady = std::chrono::steady_clock;

// How often the loop looks at the job's record, and how long a paused job waits per look.
constexpr auto kControlInterval = std::chrono::milliseconds(200);
constexpr DWORD kPausedWait = 250;  // ms of clock time
// A job's byte counts in the port record and in the job's record are 32-bit.
constexpr uint64_t kLargestJob = 0xFFFFFFFFull;

// Removes the job's record when the command ends, however it ends.
class QueuedJob {
 public:
  explicit QueuedJob(DWORD id) : id_(id) {}
  ~QueuedJob() {
    if (id_) DeleteSpoolerJob(id_);
  }
  QueuedJob(const QueuedJob&) = delete;
  QueuedJob& operator=(const QueuedJob&) = delete;
  DWORD id() const { return id_; }

 private:
  DWORD id_;
};

// Closes the input when the command ends (standard input is left open).
class InputFile {
 public:
  explicit InputFile(int fd) : fd_(fd) {}
  ~InputFile() {
    if (fd_ > STDERR_FILENO) close(fd_);
  }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// What the loop learns from the job's record.
enum class JobControl { Go, Cancelled };

// True when the record says the job is to be dropped: being deleted, or removed. A record
// that can't be read for another reason (the database busy) drops nothing.
bool IsDropped(bool read, const SpoolerJob& job) {
  if (!read) return GetLastError() == ERROR_INVALID_PARAMETER;
  return (job.status & (JOB_STATUS_DELETING | JOB_STATUS_DELETED)) != 0;
}

// Holds while the job is paused; Cancelled once it is being deleted (or gone).
JobControl WaitWhilePaused(DWORD jobId) {
  for (;;) {
    SpoolerJob job;
    bool read = GetSpoolerJob(jobId, &job);
    if (IsDropped(read, job)) return JobControl::Cancelled;
    if (!read) return JobControl::Go;
    if ((job.status & JOB_STATUS_PAUSED) == 0) return JobControl::Go;
    Sleep(kPausedWait);
  }
}

bool WasCancelled(DWORD jobId) {
  SpoolerJob job;
  bool read = GetSpoolerJob(jobId, &job);
  return IsDropped(read, job);
}

// The printer the job is queued on: the one given, else one named after the port, added
// when missing. False with *error set.
bool ChoosePrinter(const CommandLine& line, const std::u16string& portName,
                   std::u16string* printerName, std::string* error) {
  std::optional<std::string> given = GetOption(line, "printer");
  std::u16string name = given ? WideFromUtf8(*given) : portName;
  SpoolerPrinter printer;
  if (FindSpoolerPrinter(name, &printer)) {
    if (!EqualsWideNoCase(printer.port, portName)) {
      *error = "printer \"" + Utf8FromWide(printer.name) + "\" prints to port \"" +
               Utf8FromWide(printer.port) + "\", not \"" + Utf8FromWide(portName) + "\"";
      return false;
    }
    *printerName = printer.name;
    return true;
  }
  if (given) {
    *error = GetLastError() == ERROR_INVALID_PRINTER_NAME ? "unknown printer \"" + *given + "\""
                                                          : "cannot read the printers";
    return false;
  }
  if (!AddSpoolerPrinter(name, portName, 0)) {
    *error = "cannot add a printer for port \"" + Utf8FromWide(portName) + "\"";
    return false;
  }
  *printerName = name;
  return true;
}

// How handing the document to the port ended.
enum class HandOverEnd {
  kWhole,       // every byte went to WritePort
  kCancelled,   // the job was cancelled
  kUnreadable,  // the document could not be read to its end
  kRefused,     // WritePort refused a block
};

struct HandOver {
  HandOverEnd end = HandOverEnd::kWhole;
  uint64_t handed = 0;    // bytes WritePort took
  std::string readError;  // why the document could not be read
};

std::u16string DefaultUserName() {
  char16_t user[257] = {};
  DWORD size = DWORD(std::size(user));
  return GetUserNameW(user, &size) ? std::u16string(user) : u"unknown";
}

// Hands the document to the port block by block. The job is dropped when it is cancelled:
// by this process (the monitor's SetJobW, a signal), seen before every block, or by another
// process, seen in its record every 200 ms.
HandOver HandDocumentOver(const MONITOR* monitor, HANDLE port, int input, DWORD jobId,
                          PrintTerminal* terminal) {
  HandOver result;
  // A job cancelled while it started (the bidirectional-support warning answered No) gets
  // no block at all; a paused one waits here.
  if (WaitWhilePaused(jobId) == JobControl::Cancelled) {
    result.end = HandOverEnd::kCancelled;
    return result;
  }
  std::unique_ptr<BYTE[]> buffer(new BYTE[kPrintBlockSize]);
  Steady::time_point lastControl = Steady::now();
  for (;;) {
    // A pipe may keep the loop waiting for the next block: it looks at the job meanwhile.
    bool cancelled = IsSpoolerJobDeletingHere(jobId);
    bool readable = false;
    while (!cancelled && !readable) {
      pollfd entry{input, POLLIN, 0};
      readable = poll(&entry, 1, int(kControlInterval.count())) != 0;
      cancelled = IsSpoolerJobDeletingHere(jobId);
      if (!cancelled && Steady::now() - lastControl >= kControlInterval) {
        lastControl = Steady::now();
        cancelled = WaitWhilePaused(jobId) == JobControl::Cancelled;
      }
    }
    if (cancelled) {
      result.end = HandOverEnd::kCancelled;
      break;
    }
    ssize_t count = read(input, buffer.get(), kPrintBlockSize);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      result.readError = std::strerror(errno);
      result.end = HandOverEnd::kUnreadable;
      break;
    }
    if (count == 0) break;
    if (result.handed + uint64_t(count) > kLargestJob) {
      result.readError = "4 GiB or more: a job's byte counts are 32-bit";
      result.end = HandOverEnd::kUnreadable;
      break;
    }
    DWORD done = 0;
    while (done < DWORD(count)) {
      DWORD written = 0;
      if (!monitor->pfnWritePort(port, buffer.get() + done, DWORD(count) - done, &written) ||
          written == 0) {
        result.end = HandOverEnd::kRefused;
        break;
      }
      done += written;
    }
    result.handed += done;
    terminal->Update(result.handed);
    if (result.end != HandOverEnd::kWhole) break;
  }
  terminal->Update(result.handed, true);
  return result;
}

// The print, with the terminal it shows on and the watch that a signal reaches.
int PrintDocument(const CommandLine& line, const LoadedMonitor& monitor, PrintTerminal* terminal,
                  PrintWatch* watch) {
  std::optional<std::string> portOption = GetOption(line, "port");
  if (!portOption || portOption->empty()) return ReportError("--port is required", 2);
  const std::string& source = line.words[1];
  if (GetOption(line, "datatype").value_or("RAW").empty()) {
    return ReportError("--datatype must not be empty", 2);
  }
  // A peer that resets the connection must not end the process.
  signal(SIGPIPE, SIG_IGN);

  std::u16string portName = WideFromUtf8(*portOption);
  HANDLE port = nullptr;
  if (!monitor.table->pfnOpenPort(portName.data(), &port)) {
    return ReportError("unknown port \"" + *portOption + "\"");
  }
  if (IsStoredLprPort(portName) && !CanBindReservedPorts()) {
    monitor.table->pfnClosePort(port);
    return ReportError("port \"" + *portOption +
                       "\" is an LPR port, which sends from the reserved source ports 721-731: "
                       "run harbrane as root or give it CAP_NET_BIND_SERVICE "
                       "(setcap cap_net_bind_service=+ep harbrane)");
  }
  std::u16string printerName;
  std::string error;
  if (!ChoosePrinter(line, portName, &printerName, &error)) {
    monitor.table->pfnClosePort(port);
    return ReportError(error);
  }

  // The document and what is known of its size.
  const bool fromStdin = source == "-";
  InputFile input(fromStdin ? STDIN_FILENO : open(source.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat info;
  if (input.fd() < 0 || fstat(input.fd(), &info) != 0 || S_ISDIR(info.st_mode)) {
    int reason = input.fd() < 0 ? errno : S_ISDIR(info.st_mode) ? EISDIR : errno;
    monitor.table->pfnClosePort(port);
    return ReportError("cannot read " + source + ": " + std::strerror(reason));
  }
  std::optional<uint64_t> total;
  if (S_ISREG(info.st_mode)) {
    off_t position = lseek(input.fd(), 0, SEEK_CUR);
    total = uint64_t(info.st_size) - uint64_t(position > 0 ? position : 0);
  }

  if (total && *total > kLargestJob) {
    monitor.table->pfnClosePort(port);
    return ReportError(source + " is 4 GiB or larger: a job's byte counts are 32-bit");
  }

  std::u16string user =
      GetOption(line, "user") ? WideFromUtf8(*GetOption(line, "user")) : DefaultUserName();
  std::u16string document;
  if (auto title = GetOption(line, "title")) {
    document = WideFromUtf8(*title);
  } else {
    document = fromStdin ? u"stdin" : WideFromUtf8(source.substr(source.find_last_of('/') + 1));
  }
  const std::u16string datatype = WideFromUtf8(GetOption(line, "datatype").value_or("RAW"));

  QueuedJob job(CreateSpoolerJob(printerName, user, document, datatype));
  if (!job.id()) {
    monitor.table->pfnClosePort(port);
    return ReportError("cannot queue the job");
  }
  bool queued = total ? SetSpoolerJobSize(job.id(), *total)
                      : SetSpoolerJobStatus(job.id(), JOB_STATUS_PRINTING, 0);
  if (!queued) {
    monitor.table->pfnClosePort(port);
    return ReportError("cannot queue the job");
  }

  watch->Attach(job.id());
  terminal->SetTotal(total);
  if (!monitor.table->pfnStartDocPort(port, printerName.data(), job.id(), 1, nullptr)) {
    DWORD error = GetLastError();
    watch->Attach(0);
    monitor.table->pfnClosePort(port);
    return ReportError("port \"" + *portOption + "\" could not start job " +
                       std::to_string(job.id()) + ": " + DescribeSystemError(error));
  }
  HandOver handOver = HandDocumentOver(monitor.table, port, input.fd(), job.id(), terminal);

  if (handOver.end == HandOverEnd::kWhole) {
    // The whole document is with the port now; the job is printing.
    if (!total) SetSpoolerJobSize(job.id(), handOver.handed);
    SetSpoolerJobStatus(job.id(), JOB_STATUS_PRINTING, JOB_STATUS_SPOOLING);
  } else {
    // A document that did not reach the port whole must not print as if it had: the job
    // ends as a cancelled one, so the monitor aborts what it started.
    SetSpoolerJobStatus(job.id(), JOB_STATUS_DELETING, 0);
  }
  BOOL ended = monitor.table->pfnEndDocPort(port);
  monitor.table->pfnClosePort(port);
  watch->Attach(0);
  const bool cancelled = handOver.end == HandOverEnd::kCancelled || WasCancelled(job.id());
  const std::string jobName = "job " + std::to_string(job.id());

  if (handOver.end == HandOverEnd::kUnreadable) {
    return ReportError("cannot read " + source + ": " + handOver.readError + " (" + jobName +
                       " was cancelled)");
  }
  if (handOver.end == HandOverEnd::kRefused) {
    return ReportError("port \"" + *portOption + "\" did not take all of " + jobName);
  }
  if (cancelled) return ReportError(jobName + " was cancelled");
  if (!ended) {
    return ReportError(jobName + " did not reach the printer on port \"" + *portOption + "\"");
  }
  terminal->Say(jobName + " printed (" + std::to_string(handOver.handed) + " bytes to " +
                *portOption + ")");
  return 0;
}

}  // namespace

int RunPrintCommand(const CommandLine& line, const LoadedMonitor& monitor) {
  if (line.words.size() != 2) return ReportUsage("print");
  int status;
  int signalNumber;
  {
    PrintTerminal terminal;
    PrintWatch watch(&terminal);
    status = PrintDocument(line, monitor, &terminal, &watch);
    signalNumber = watch.signal();
  }
  // The job has ended as a cancel ends it; the program ends as the signal asked.
  if (signalNumber) EndByTerminationSignal(signalNumber);
  return status;
}
