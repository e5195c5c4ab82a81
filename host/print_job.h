// One document as a job in the host's spooler, run through a port of the monitor: the path
// that harbrane print and the CUPS backend share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/monitor_loader.h"
#include "host/print_progress.h"
#include "host/print_watch.h"
#include "platform/win_types.h"

// Block size in which the job is handed to WritePort.
constexpr size_t kPrintBlockSize = 16384;
// Block size in which a regular file is handed to a monitor that takes blocks from files.
constexpr size_t kPrintFileBlockSize = 262144;

struct PrintRequest {
  std::string port;                    // the port's name
  std::optional<std::string> printer;  // the printer; else one named after the port (added)
  std::u16string user;
  std::u16string document;
  std::u16string datatype = u"RAW";
  std::string source;   // a file, or "-" for standard input
  unsigned copies = 1;  // times a file is sent within the job; standard input goes once
  // The file must be a regular file of this user, not a symbolic link: what a backend that
  // runs as root is handed by its scheduler, and nothing else.
  bool ownFileOnly = false;
  // The file stays as it is until the job ends (a scheduler's own spool file of the job): the
  // port need not keep a copy of it for a new attempt.
  bool fileKept = false;
};

enum class PrintOutcome {
  kPrinted,          // EndDocPort succeeded, every block was taken, not cancelled
  kUnknownPort,      // OpenPort refused the name
  kNoReservedPorts,  // an LPR port, without the right to bind its source ports
  kNoPrinter,        // the printer could not be found or added
  kUnreadable,       // the document could not be opened or read to its end
  kTooLarge,         // 4 GiB or more: a job's byte counts are 32-bit
  kNotQueued,        // the spooler could not queue the job
  kNotStarted,       // StartDocPort failed
  kRefused,          // WritePort did not take a block
  kCancelled,        // cancelled: by a signal, another process or the monitor
  kNotReached,       // EndDocPort failed
};

struct PrintResult {
  PrintOutcome outcome = PrintOutcome::kPrinted;
  std::string message;  // what went wrong, for a person; "" when printed
  DWORD jobId = 0;
  uint64_t handed = 0;  // bytes WritePort took
  DWORD error = 0;      // last-error of the monitor call that failed (kNotStarted, kRefused,
                        // kNotReached)
};

// Queues the job, runs OpenPort, StartDocPort, WritePort in kPrintBlockSize blocks (a regular
// file: WritePortFromFile, or WritePortFromKeptFile for a kept one, in kPrintFileBlockSize
// blocks, when the monitor has it), EndDocPort and ClosePort, and removes the job's record.
// The watch cancels the job on a termination signal; progress hears how far it got and, when
// printed, "job N printed (B bytes to PORT)". A job whose document did not reach the port whole
// ends as a cancelled one, so that the port never treats the part as the whole.
PrintResult PrintDocument(const PrintRequest& request, const LoadedMonitor& monitor,
                          PrintProgress* progress, PrintWatch* watch);
