// One document as a job in the host spooler, run through a port of the monitor.
//
// The job record is what other harbrane processes act on: cancel sets its deleting bit (the
// monitor's job-check thread and this loop both see it), pause holds the blocks here (and the
// monitor's spooled delivery holds by itself). The record's status follows the spooler's:
// SPOOLING while the document is handed over; when the size is not known in advance (a pipe)
// the job is also PRINTING from the start, since no size can be announced for it. A job's
// byte counts are 32-bit (in the port record and in JOB_INFO_2), so a document of 4 GiB or
// more is refused rather than sent with a wrong count.
#include "host/print_job.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

#include "host/port_commands.h"
#include "host/reserved_ports.h"
#include "host/spooler_store.h"
#include "platform/checked_file.h"
#include "platform/clock.h"
#include "platform/system_error.h"
#include "platform/text.h"

namespace {

using Steady = std::chrono::steady_clock;

// How often the loop looks at the job's record, and how long a paused job waits per look.
constexpr auto kControlInterval = std::chrono::milliseconds(200);
constexpr DWORD kPausedWait = 250;  // ms of clock time
// A job's byte counts in the port record and in the job's record are 32-bit.
constexpr uint64_t kLargestJob = 0xFFFFFFFFull;

// Removes the job's record when the print ends, however it ends.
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

// Closes the input when the print ends (standard input is left open).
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

// Closes the port when the print ends, unless it was closed before.
class OpenedPort {
 public:
  OpenedPort(const MONITOR* monitor, HANDLE port) : monitor_(monitor), port_(port) {}
  ~OpenedPort() { Close(); }
  OpenedPort(const OpenedPort&) = delete;
  OpenedPort& operator=(const OpenedPort&) = delete;
  HANDLE get() const { return port_; }
  void Close() {
    if (port_) monitor_->pfnClosePort(port_);
    port_ = nullptr;
  }

 private:
  const MONITOR* monitor_;
  HANDLE port_;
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
bool ChoosePrinter(const std::optional<std::string>& given, const std::u16string& portName,
                   std::u16string* printerName, std::string* error) {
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
  DWORD writeError = 0;   // why WritePort refused
};

// Hands the document to the port block by block, copies times (from the input's position at
// the start; only a file is given more than one). A regular file always has its next block
// ready: only other inputs are polled for it; with fromFile its blocks are handed over as
// ranges of the file, up to its size at the time, which the monitor takes from the file
// itself. The job is dropped when it is cancelled: by this process (the monitor's SetJobW, a
// signal), seen before every block, or by another process, seen in its record every 200 ms.
HandOver HandDocumentOver(const MONITOR* monitor, WritePortFromFileFunction fromFile, HANDLE port,
                          int input, bool regularFile, unsigned copies, DWORD jobId,
                          PrintProgress* progress) {
  HandOver result;
  // A job cancelled while it started (the bidirectional-support warning answered No) gets
  // no block at all; a paused one waits here.
  if (WaitWhilePaused(jobId) == JobControl::Cancelled) {
    result.end = HandOverEnd::kCancelled;
    return result;
  }
  if (!regularFile) fromFile = nullptr;
  const off_t start = copies > 1 || fromFile ? lseek(input, 0, SEEK_CUR) : 0;
  off_t position = start;  // of the next range, with fromFile
  std::unique_ptr<BYTE[]> buffer(fromFile ? nullptr : new BYTE[kPrintBlockSize]);
  Steady::time_point lastControl = Steady::now();
  auto control = [&] {
    if (IsSpoolerJobDeletingHere(jobId)) return JobControl::Cancelled;
    if (Steady::now() - lastControl < kControlInterval) return JobControl::Go;
    lastControl = Steady::now();
    return WaitWhilePaused(jobId);
  };
  for (unsigned copy = 1;;) {
    // A pipe may keep the loop waiting for the next block: it looks at the job meanwhile.
    bool cancelled = control() == JobControl::Cancelled;
    bool readable = regularFile;
    while (!cancelled && !readable) {
      pollfd entry{input, POLLIN, 0};
      readable = poll(&entry, 1, int(kControlInterval.count())) != 0;
      cancelled = control() == JobControl::Cancelled;
    }
    if (cancelled) {
      result.end = HandOverEnd::kCancelled;
      break;
    }
    ssize_t count;
    if (fromFile) {
      // The next range, as far as the file goes now.
      struct stat info;
      count =
          fstat(input, &info) != 0
              ? -1
              : ssize_t(std::clamp<off_t>(info.st_size - position, 0, off_t(kPrintFileBlockSize)));
      if (count == 0 && copy < copies) {
        ++copy;
        position = start;
        continue;
      }
    } else {
      count = read(input, buffer.get(), kPrintBlockSize);
      if (count < 0 && errno == EINTR) continue;
      if (count == 0 && copy < copies) {
        ++copy;
        if (lseek(input, start, SEEK_SET) == start) continue;
        count = -1;
      }
    }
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
      BOOL taken =
          fromFile
              ? fromFile(port, input, uint64_t(position) + done, DWORD(count) - done, &written)
              : monitor->pfnWritePort(port, buffer.get() + done, DWORD(count) - done, &written);
      if (!taken || written == 0) {
        result.writeError = GetLastError();
        result.end = HandOverEnd::kRefused;
        break;
      }
      done += written;
    }
    result.handed += done;
    position += off_t(done);
    progress->Update(result.handed);
    if (result.end != HandOverEnd::kWhole) break;
  }
  progress->Update(result.handed, true);
  return result;
}

PrintResult Failed(PrintOutcome outcome, std::string message, DWORD error = 0) {
  PrintResult result;
  result.outcome = outcome;
  result.message = std::move(message);
  result.error = error;
  return result;
}

}  // namespace

PrintResult PrintDocument(const PrintRequest& request, const LoadedMonitor& monitor,
                          PrintProgress* progress, PrintWatch* watch) {
  // A peer that resets the connection must not end the process.
  signal(SIGPIPE, SIG_IGN);

  std::u16string portName = WideFromUtf8(request.port);
  HANDLE opened = nullptr;
  if (!monitor.table->pfnOpenPort(portName.data(), &opened)) {
    return Failed(PrintOutcome::kUnknownPort, "unknown port \"" + request.port + "\"");
  }
  OpenedPort port(monitor.table, opened);
  if (IsStoredLprPort(portName) && !CanBindReservedPorts()) {
    return Failed(PrintOutcome::kNoReservedPorts,
                  "port \"" + request.port +
                      "\" is an LPR port, which sends from the reserved source ports 721-731: "
                      "run harbrane as root or give it CAP_NET_BIND_SERVICE "
                      "(setcap cap_net_bind_service=+ep harbrane)");
  }
  std::u16string printerName;
  std::string error;
  if (!ChoosePrinter(request.printer, portName, &printerName, &error)) {
    return Failed(PrintOutcome::kNoPrinter, error);
  }

  // The document and what is known of its size.
  const std::string& source = request.source;
  const bool fromStdin = source == "-";
  std::string refused;
  InputFile input(fromStdin             ? STDIN_FILENO
                  : request.ownFileOnly ? OpenOwnFileForReading(source, &refused)
                                        : open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (input.fd() < 0 && !refused.empty()) {
    return Failed(PrintOutcome::kUnreadable, "cannot read " + source + ": it " + refused);
  }
  struct stat info;
  if (input.fd() < 0 || fstat(input.fd(), &info) != 0 || S_ISDIR(info.st_mode)) {
    int reason = input.fd() < 0 ? errno : S_ISDIR(info.st_mode) ? EISDIR : errno;
    return Failed(PrintOutcome::kUnreadable,
                  "cannot read " + source + ": " + std::strerror(reason));
  }
  std::optional<uint64_t> total;
  const unsigned copies = S_ISREG(info.st_mode) && request.copies > 1 ? request.copies : 1;
  if (S_ISREG(info.st_mode)) {
    off_t position = lseek(input.fd(), 0, SEEK_CUR);
    total = (uint64_t(info.st_size) - uint64_t(position > 0 ? position : 0)) * copies;
  }
  if (total && *total > kLargestJob) {
    return Failed(PrintOutcome::kTooLarge,
                  source + (copies > 1 ? " in " + std::to_string(copies) + " copies" : "") +
                      " is 4 GiB or larger: a job's byte counts are 32-bit");
  }

  QueuedJob job(CreateSpoolerJob(printerName, request.user, request.document, request.datatype));
  if (!job.id()) return Failed(PrintOutcome::kNotQueued, "cannot queue the job");
  bool queued = total ? SetSpoolerJobSize(job.id(), *total)
                      : SetSpoolerJobStatus(job.id(), JOB_STATUS_PRINTING, 0);
  if (!queued) return Failed(PrintOutcome::kNotQueued, "cannot queue the job");

  watch->Attach(job.id());
  progress->SetTotal(total);
  if (!monitor.table->pfnStartDocPort(port.get(), printerName.data(), job.id(), 1, nullptr)) {
    DWORD startError = GetLastError();
    watch->Attach(0);
    port.Close();
    PrintResult result =
        Failed(PrintOutcome::kNotStarted,
               "port \"" + request.port + "\" could not start job " + std::to_string(job.id()) +
                   ": " + DescribeSystemError(startError),
               startError);
    result.jobId = job.id();
    return result;
  }
  HandOver handOver = HandDocumentOver(
      monitor.table,
      request.fileKept && monitor.writePortFromKeptFile ? monitor.writePortFromKeptFile
                                                        : monitor.writePortFromFile,
      port.get(), input.fd(), S_ISREG(info.st_mode), copies, job.id(), progress);

  if (handOver.end == HandOverEnd::kWhole) {
    // The whole document is with the port now; the job is printing.
    if (!total) SetSpoolerJobSize(job.id(), handOver.handed);
    SetSpoolerJobStatus(job.id(), JOB_STATUS_PRINTING, JOB_STATUS_SPOOLING);
  } else {
    // A document that did not reach the port whole must not print as if it had: the job
    // ends as a cancelled one, so the monitor aborts what it started.
    SetSpoolerJobStatus(job.id(), JOB_STATUS_DELETING, 0);
  }
  BOOL ended = monitor.table->pfnEndDocPort(port.get());
  const DWORD endError = ended ? 0 : GetLastError();
  port.Close();
  watch->Attach(0);
  const bool cancelled = handOver.end == HandOverEnd::kCancelled || WasCancelled(job.id());
  const std::string jobName = "job " + std::to_string(job.id());

  PrintResult result;
  if (handOver.end == HandOverEnd::kUnreadable) {
    result = Failed(PrintOutcome::kUnreadable, "cannot read " + source + ": " + handOver.readError +
                                                   " (" + jobName + " was cancelled)");
  } else if (handOver.end == HandOverEnd::kRefused) {
    result =
        Failed(PrintOutcome::kRefused,
               "port \"" + request.port + "\" did not take all of " + jobName, handOver.writeError);
  } else if (cancelled) {
    result = Failed(PrintOutcome::kCancelled, jobName + " was cancelled");
  } else if (!ended) {
    result =
        Failed(PrintOutcome::kNotReached,
               jobName + " did not reach the printer on port \"" + request.port + "\"", endError);
  } else {
    progress->Say(jobName + " printed (" + std::to_string(handOver.handed) + " bytes to " +
                  request.port + ")");
  }
  result.jobId = job.id();
  result.handed = handOver.handed;
  return result;
}
