// The host's printers and jobs, kept in the shared database file, and the spooler calls on them.
//
// Printers and jobs live in the same file as the registry, so that every harbrane process
// sees the same queue: one process sends a job while another lists, pauses, resumes or
// cancels it. Nothing is cached; every call reads the file afresh.
//
// Functions return false (or job id 0) on failure with the last-error set:
// ERROR_INVALID_PRINTER_NAME for an unknown or empty printer name, ERROR_INVALID_PARAMETER
// for an unknown job or a bad argument, ERROR_CANTOPEN / ERROR_BUSY / ERROR_CANTWRITE when
// the database fails.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/spooler.h"
#include "platform/win_types.h"

struct SpoolerPrinter {
  std::u16string name;  // the spelling it was first added with
  std::u16string port;
  DWORD attributes = 0;  // PRINTER_ATTRIBUTE_*
};

struct SpoolerJob {
  DWORD id = 0;
  std::u16string printer;
  std::u16string machine;
  std::u16string user;
  std::u16string document;
  std::u16string datatype;
  DWORD status = 0;           // JOB_STATUS_*
  uint64_t size = 0;          // bytes spooled so far
  int64_t submitted = 0;      // seconds since the Unix epoch
  int64_t ownerPid = 0;       // the host process that runs the job
  bool stale = false;         // the owning process is gone
  std::u16string statusText;  // why the job waits, as the port monitor put it; often empty
};

// Adds a printer, or replaces the port and attributes of the one that has the name (in any
// case; its spelling stays). The name and the port must not be empty.
bool AddSpoolerPrinter(const std::u16string& name, const std::u16string& port, DWORD attributes);
// Removes a printer. Fails with ERROR_BUSY while it still has jobs, stale ones included.
bool DeleteSpoolerPrinter(const std::u16string& name);
// The printer of that name, compared case-insensitively.
bool FindSpoolerPrinter(const std::u16string& name, SpoolerPrinter* printer);
// Every printer, by name.
bool ListSpoolerPrinters(std::vector<SpoolerPrinter>* printers);

// Queues a job on a known printer for this process, with status JOB_STATUS_SPOOLING, size 0,
// the local host name as machine and the current time. Returns its id (never reused), or 0.
DWORD CreateSpoolerJob(const std::u16string& printer, const std::u16string& user,
                       const std::u16string& document, const std::u16string& datatype);
bool SetSpoolerJobSize(DWORD id, uint64_t size);
// Status becomes (status & ~clearBits) | setBits in one transaction; newStatus, when given,
// receives the result.
bool SetSpoolerJobStatus(DWORD id, DWORD setBits, DWORD clearBits, DWORD* newStatus = nullptr);
// The job's status text (SetJobW level 1's pStatus); an empty text clears it.
bool SetSpoolerJobStatusText(DWORD id, const std::u16string& text);
// True once this process has set the job's JOB_STATUS_DELETING bit (a cancel through SetJobW
// or SetSpoolerJobStatus) and not yet deleted the job. Reads no file: cheap enough to ask
// before every block. A cancel by another process shows only in the job's record.
bool IsSpoolerJobDeletingHere(DWORD id);
bool GetSpoolerJob(DWORD id, SpoolerJob* job);
// Every job of every printer, oldest first, each with its stale flag.
bool ListSpoolerJobs(std::vector<SpoolerJob>* jobs);
bool DeleteSpoolerJob(DWORD id);
// Deletes every job whose owning process no longer exists; removed, when given, receives how
// many.
bool PruneStaleJobs(size_t* removed = nullptr);

// The spooler calls on the store: openPrinter, closePrinter, getPrinter (level 5), getJob
// (levels 1 and 2, pStatus the status text) and setJob (level 0: pause, resume, cancel, sent
// to printer; level 1 with command 0: the status text from pStatus). enumPorts is left null.
SpoolerFunctions MakeStoreSpoolerFunctions();
