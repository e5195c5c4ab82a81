// The host's printers and jobs in the shared database file, and the spooler calls on them.
#include "host/spooler_store.h"

#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/database.h"
#include "platform/text.h"

namespace {

// Names are matched through name_key, the UTF-8 of the folded name; the other texts keep
// their spelling. Job ids come from AUTOINCREMENT, so a deleted job's id never returns. A
// job's status text lives in a table of its own, so that files made before it still open;
// it goes with its job.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS spl_printers(
  name_key TEXT PRIMARY KEY NOT NULL,
  name TEXT NOT NULL,
  port TEXT NOT NULL,
  attributes INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS spl_jobs(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  printer_key TEXT NOT NULL,
  printer_name TEXT NOT NULL,
  machine_name TEXT NOT NULL,
  user_name TEXT NOT NULL,
  document TEXT NOT NULL,
  datatype TEXT NOT NULL,
  status INTEGER NOT NULL,
  size INTEGER NOT NULL,
  submitted INTEGER NOT NULL,
  owner_pid INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS spl_jobs_printer ON spl_jobs(printer_key, id);
CREATE TABLE IF NOT EXISTS spl_job_texts(
  job_id INTEGER PRIMARY KEY NOT NULL,
  status_text TEXT NOT NULL);
CREATE TRIGGER IF NOT EXISTS spl_job_texts_gone AFTER DELETE ON spl_jobs BEGIN
  DELETE FROM spl_job_texts WHERE job_id = old.id;
END;
)sql";

// The columns ReadJob expects, in order.
#define JOB_COLUMNS                                                                          \
  "id, printer_name, machine_name, user_name, document, datatype, status, size, submitted, " \
  "owner_pid, (SELECT status_text FROM spl_job_texts WHERE job_id = id)"
// JOB_COLUMNS fills columns 0 to 10, so a query that appends one more reads it at index 11. This
// number, the macro and ReadJob have to change together.
constexpr int kJobColumnCount = 11;

// Both timeouts are in milliseconds and the same for each printer; the table has no column for
// them.
constexpr DWORD kDeviceNotSelectedTimeout = 15000;
constexpr DWORD kTransmissionRetryTimeout = 45000;
constexpr const char16_t* kPrintProcessor = u"harbrane";

// What a printer HANDLE points at: the name as the store spells it and its key, both copied when
// the printer was opened. Port and attributes are left out, because StoreGetPrinter reads them
// afresh.
struct StorePrinterHandle {
  std::u16string name;
  std::string key;
};

// Handles given out by OpenPrinterW and not yet closed, so that a stale or foreign handle is
// refused instead of followed.
std::mutex gHandleMutex;
// Guarded by gHandleMutex. The set holds addresses only; the object belongs to the caller's handle
// until StoreClosePrinter deletes it.
std::unordered_set<const StorePrinterHandle*> gOpenHandles;

// Jobs this process has marked for deletion, so that the loop that hands a job to the port
// learns of it before the next block without reading the file.
std::mutex gDeletingMutex;
// Guarded by gDeletingMutex. An id enters when a status update made here leaves the deleting bit
// set, and goes when DeleteSpoolerJob removes the job.
std::unordered_set<DWORD> gDeletingJobs;

// status is the job's whole status after an update, not just the bits that were set. So a mark
// made by another process is picked up too, as soon as this one changes the job's status.
void NoteDeleting(DWORD id, DWORD status) {
  if ((status & JOB_STATUS_DELETING) == 0) return;
  std::lock_guard lock(gDeletingMutex);
  gDeletingJobs.insert(id);
}

void ForgetDeleting(DWORD id) {
  std::lock_guard lock(gDeletingMutex);
  gDeletingJobs.erase(id);
}

// Names that fold to the same text share one key and therefore one printer. Lookups have to go
// through here, since the tables are searched by key and not by spelling.
std::string KeyOf(const std::u16string& name) {
  return Utf8FromWide(FoldWide(name));
}

std::u16string WideColumn(const Statement& statement, int column) {
  return WideFromUtf8(statement.ColumnText(column));
}

// The last-error for a failure the database reported.
DWORD DatabaseErrorCode() {
  // SQLite's extended codes keep the primary code in the low byte: 517 (SQLITE_BUSY_SNAPSHOT) &
  // 0xFF is 5, SQLITE_BUSY.
  switch (GetLastDatabaseError() & 0xFF) {
    case SQLITE_CANTOPEN:
      return ERROR_CANTOPEN;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return ERROR_BUSY;
    case SQLITE_NOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    default:
      return ERROR_CANTWRITE;
  }
}

// Ends a store call: error is the reason the work gave, ERROR_SUCCESS when the database failed.
bool Finish(bool ok, DWORD error) {
  // Success leaves the last-error alone. On failure the database's own error is read at this
  // point, so no other database call may come between the failed work and Finish.
  if (ok) return true;
  SetLastError(error != ERROR_SUCCESS ? error : DatabaseErrorCode());
  return false;
}

// The false it returns also converts to FALSE, so functions returning BOOL can use it in the same
// way.
bool Fail(DWORD error) {
  SetLastError(error);
  return false;
}

// Registering again costs a scan of a few names; it also covers a file chosen since.
bool EnsureStoreSchema() {
  // The schema creates things only if they do not exist, so running it on a file already in use
  // leaves the rows as they are.
  return EnsureSchema("spooler_store", kSchema);
}

bool IsProcessGone(int64_t pid) {
  // Zero and negative numbers would make kill address process groups instead of one process, and
  // larger ones do not fit pid_t, so such an owner counts as gone.
  if (pid <= 0 || pid > INT_MAX) return true;
  // Signal 0 sends nothing and only checks. Only ESRCH means gone: EPERM comes from a living
  // process of another user. A process id that the system has given to a new process counts as
  // alive.
  return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Remembers per process id whether its process is gone, for one listing.
class StaleCheck {
 public:
  // Many jobs of one process cost one kill call and get the same answer. The answers grow old, so
  // each listing makes its own StaleCheck.
  bool IsGone(int64_t pid) {
    auto found = gone_.find(pid);
    if (found != gone_.end()) return found->second;
    bool gone = IsProcessGone(pid);
    gone_.emplace(pid, gone);
    return gone;
  }

 private:
  std::unordered_map<int64_t, bool> gone_;
};

// Reads by position, so the order has to be that of JOB_COLUMNS. stale is no column; callers work
// it out from ownerPid afterwards.
void ReadJob(const Statement& statement, SpoolerJob* job) {
  job->id = static_cast<DWORD>(statement.ColumnInt64(0));
  job->printer = WideColumn(statement, 1);
  job->machine = WideColumn(statement, 2);
  job->user = WideColumn(statement, 3);
  job->document = WideColumn(statement, 4);
  job->datatype = WideColumn(statement, 5);
  job->status = static_cast<DWORD>(statement.ColumnInt64(6));
  job->size = static_cast<uint64_t>(statement.ColumnInt64(7));
  job->submitted = statement.ColumnInt64(8);
  job->ownerPid = statement.ColumnInt64(9);
  job->statusText = WideColumn(statement, 10);
}

std::u16string LocalMachineName() {
  char name[256] = {};
  // gethostname may cut a long name without ending it. The array is zeroed and its last byte is
  // kept out of the call, so the text ends in any case.
  if (gethostname(name, sizeof(name) - 1) != 0) return u"localhost";
  return WideFromUtf8(name);
}

// Status becomes (status & ~clearBits) | setBits. With printerKey, only a job of that printer
// is changed. ERROR_INVALID_PARAMETER when there is no such job.
bool UpdateJobStatus(DWORD id, const std::string* printerKey, DWORD setBits, DWORD clearBits,
                     DWORD* newStatus) {
  // ERROR_SUCCESS here means that the work had no reason of its own, so Finish reports the
  // database's error.
  if (!EnsureStoreSchema()) return Finish(false, ERROR_SUCCESS);
  DWORD error = ERROR_SUCCESS;
  DWORD status = 0;
  bool ok = RunInTransaction([&](sqlite3* db) {
    // RETURNING hands back the new status from the same statement, so no other writer can get in
    // between. Bits are cleared before they are set: status 9 with clearBits 1 and setBits 4
    // becomes (9 & ~1) | 4 = 12, and a bit given in both ends up set.
    Statement update(db, printerKey ? "UPDATE spl_jobs SET status = (status & ~?1) | ?2 "
                                      "WHERE id = ?3 AND printer_key = ?4 RETURNING status"
                                    : "UPDATE spl_jobs SET status = (status & ~?1) | ?2 "
                                      "WHERE id = ?3 RETURNING status");
    update.Bind(1, int64_t{clearBits}).Bind(2, int64_t{setBits}).Bind(3, int64_t{id});
    if (printerKey) update.Bind(4, *printerKey);
    if (!update.Step()) {
      // No row and no failure means that no job matched. After a real failure error stays
      // ERROR_SUCCESS, which sends Finish to the database's code.
      if (!update.failed()) error = ERROR_INVALID_PARAMETER;
      return false;
    }
    status = static_cast<DWORD>(update.ColumnInt64(0));
    // Step stopped at the returned row; the statement is run to its end inside the transaction,
    // and a failure there fails the update.
    return update.Run();
  });
  // The mark is noted only after the transaction succeeded, so a failed update does not make the
  // port loop drop a job that is still wanted.
  if (ok) NoteDeleting(id, status);
  if (ok && newStatus) *newStatus = status;
  return Finish(ok, error);
}

// The job's status text becomes text; an empty text removes it. With printerKey, only a job
// of that printer is changed. ERROR_INVALID_PARAMETER when there is no such job.
bool WriteStatusText(DWORD id, const std::string* printerKey, const std::u16string& text) {
  if (!EnsureStoreSchema()) return Finish(false, ERROR_SUCCESS);
  DWORD error = ERROR_SUCCESS;
  bool ok = RunInTransaction([&](sqlite3* db) {
    // The texts table has no foreign key, so the upsert below would accept a text for a job that
    // does not exist. Checking in the same transaction keeps the job from vanishing between check
    // and write.
    Statement job(db, printerKey ? "SELECT 1 FROM spl_jobs WHERE id = ?1 AND printer_key = ?2"
                                 : "SELECT 1 FROM spl_jobs WHERE id = ?1");
    job.Bind(1, int64_t{id});
    if (printerKey) job.Bind(2, *printerKey);
    if (!job.Step()) {
      if (!job.failed()) error = ERROR_INVALID_PARAMETER;
      return false;
    }
    if (text.empty()) {
      // Deleting a row that is not there succeeds as well, so clearing an already empty text is no
      // error.
      Statement remove(db, "DELETE FROM spl_job_texts WHERE job_id = ?1");
      return remove.Bind(1, int64_t{id}).Run();
    }
    // job_id is the primary key, so a job has at most one text and a later one replaces it.
    Statement upsert(db,
                     "INSERT INTO spl_job_texts(job_id, status_text) VALUES(?1, ?2) "
                     "ON CONFLICT(job_id) DO UPDATE SET status_text = excluded.status_text");
    return upsert.Bind(1, int64_t{id}).Bind(2, Utf8FromWide(text)).Run();
  });
  return Finish(ok, error);
}

// --- Buffers of the spooler calls ---

// One text to pack after the structure: the member that points at it and its content.
template <typename Info>
struct PackedText {
  // A pointer to member lets one PackInfo fill structures of different types. Both pointers refer
  // to the caller's objects, which have to live until PackInfo returns.
  char16_t* Info::*member;
  const std::u16string* text;
};

// Copies info to the start of buffer with the texts packed after it, each member pointing at
// its copy. Structures hold pointers, so their size keeps every text char16_t-aligned when
// the buffer is pointer-aligned. Texts left out, or given as null, keep the member's value
// (null).
template <typename Info>
BOOL PackInfo(Info info, std::initializer_list<PackedText<Info>> texts, BYTE* buffer, DWORD size,
              DWORD* needed) {
  // The first pass only adds up sizes. With a structure of 32 bytes and the texts "P1" and
  // "FILE:", that is 32 + 6 + 12 = 50 bytes; the second pass puts the texts at offsets 32 and 38.
  size_t total = sizeof(Info);
  for (const PackedText<Info>& text : texts) {
    if (text.text) total += (text.text->size() + 1) * sizeof(char16_t);
  }
  // The size is reported as a DWORD; a larger total would wrap and tell the caller to bring too
  // small a buffer.
  if (total > UINT32_MAX) return Fail(ERROR_NOT_ENOUGH_MEMORY);
  *needed = static_cast<DWORD>(total);
  // needed is already set here, so a caller can ask for the size with no buffer and size 0, then
  // call again. That is why the size is tested before the null buffer.
  if (size < total) return Fail(ERROR_INSUFFICIENT_BUFFER);
  if (!buffer) return Fail(ERROR_INVALID_PARAMETER);

  size_t offset = sizeof(Info);
  for (const PackedText<Info>& text : texts) {
    if (!text.text) continue;
    size_t bytes = (text.text->size() + 1) * sizeof(char16_t);
    // The byte count includes the terminating null, which c_str provides.
    std::memcpy(buffer + offset, text.text->c_str(), bytes);
    info.*text.member = reinterpret_cast<char16_t*>(buffer + offset);
    offset += bytes;
  }
  // The structure goes in last, because its pointers were only filled in by the loop. info is this
  // function's own copy, so the caller's stays unchanged.
  std::memcpy(buffer, &info, sizeof(Info));
  return TRUE;
}

// The printer a handle stands for; false (ERROR_INVALID_HANDLE) for one not open.
bool LookUpHandle(HANDLE printer, StorePrinterHandle* copy) {
  // The handle is looked up by its address and followed only once found. The copy is made under
  // the lock, so another thread may close the handle while the caller goes on working with the
  // copy.
  std::lock_guard lock(gHandleMutex);
  auto found = gOpenHandles.find(static_cast<const StorePrinterHandle*>(printer));
  if (!printer || found == gOpenHandles.end()) return Fail(ERROR_INVALID_HANDLE);
  *copy = **found;
  return true;
}

BOOL StoreOpenPrinter(const char16_t* printerName, HANDLE* printer) {
  if (!printer) return Fail(ERROR_INVALID_PARAMETER);
  *printer = nullptr;
  if (!printerName || !*printerName) return Fail(ERROR_INVALID_PRINTER_NAME);
  SpoolerPrinter found;
  if (!FindSpoolerPrinter(printerName, &found)) return FALSE;
  // Name and key come from the row that was found, not from the caller's spelling.
  auto handle = std::make_unique<StorePrinterHandle>(found.name, KeyOf(found.name));
  {
    std::lock_guard lock(gHandleMutex);
    // insert can throw, so the unique_ptr keeps the object until the address is in the set; only
    // then does ownership pass to the caller.
    gOpenHandles.insert(handle.get());
  }
  *printer = handle.release();
  return TRUE;
}

BOOL StoreClosePrinter(HANDLE printer) {
  auto* handle = static_cast<StorePrinterHandle*>(printer);
  {
    std::lock_guard lock(gHandleMutex);
    // The erase decides who closes: of two calls with the same handle one finds it, and the other
    // gets ERROR_INVALID_HANDLE. Only the first reaches the delete.
    if (!handle || gOpenHandles.erase(handle) == 0) return Fail(ERROR_INVALID_HANDLE);
  }
  delete handle;
  return TRUE;
}

BOOL StoreGetPrinter(HANDLE printer, DWORD level, BYTE* buffer, DWORD size, DWORD* needed) {
  StorePrinterHandle handle;
  if (!LookUpHandle(printer, &handle)) return FALSE;
  if (level != 5) return Fail(ERROR_INVALID_LEVEL);
  if (!needed) return Fail(ERROR_INVALID_PARAMETER);
  SpoolerPrinter found;
  // The row is read again on each call, so a port changed since the printer was opened shows up. A
  // printer deleted meanwhile gives ERROR_INVALID_PRINTER_NAME.
  if (!FindSpoolerPrinter(handle.name, &found)) return FALSE;

  PRINTER_INFO_5W info = {};
  info.Attributes = found.attributes;
  info.DeviceNotSelectedTimeout = kDeviceNotSelectedTimeout;
  info.TransmissionRetryTimeout = kTransmissionRetryTimeout;
  return PackInfo(
      info,
      {{&PRINTER_INFO_5W::pPrinterName, &found.name}, {&PRINTER_INFO_5W::pPortName, &found.port}},
      buffer, size, needed);
}

// The job of the printer with its place in the printer's queue (1 for the oldest).
bool ReadPrinterJob(const std::string& printerKey, DWORD id, SpoolerJob* job, DWORD* position) {
  if (!EnsureStoreSchema()) return Finish(false, ERROR_SUCCESS);
  DWORD error = ERROR_SUCCESS;
  bool ok = WithDatabase([&](sqlite3* db) {
    // The place is counted when asked for, not stored: with jobs 3, 7 and 9 on a printer, job 7 is
    // at 2 and moves to 1 once job 3 is deleted. The key in the WHERE clause keeps a handle from
    // reading another printer's job.
    Statement select(db,
                     "SELECT " JOB_COLUMNS
                     ", (SELECT COUNT(*) FROM spl_jobs AS q WHERE q.printer_key = j.printer_key "
                     "AND q.id <= j.id) FROM spl_jobs AS j WHERE j.id = ?1 AND j.printer_key = ?2");
    select.Bind(1, int64_t{id}).Bind(2, printerKey);
    if (!select.Step()) {
      if (!select.failed()) error = ERROR_INVALID_PARAMETER;
      return false;
    }
    ReadJob(select, job);
    *position = static_cast<DWORD>(select.ColumnInt64(kJobColumnCount));
    return true;
  });
  return Finish(ok, error);
}

// pStatus is null while the job has no status text, as a spooler gives it.
const std::u16string* StatusTextOf(const SpoolerJob& job) {
  // The pointer leads into job itself, so it is good only while that object lives.
  return job.statusText.empty() ? nullptr : &job.statusText;
}

// Handle, level and needed are checked before the database is read. Both levels take their data
// from the same job record and differ only in the structure that PackInfo fills.
BOOL StoreGetJob(HANDLE printer, DWORD jobId, DWORD level, BYTE* buffer, DWORD size,
                 DWORD* needed) {
  StorePrinterHandle handle;
  if (!LookUpHandle(printer, &handle)) return FALSE;
  if (level != 1 && level != 2) return Fail(ERROR_INVALID_LEVEL);
  if (!needed) return Fail(ERROR_INVALID_PARAMETER);
  SpoolerJob job;
  DWORD position = 0;
  if (!ReadPrinterJob(handle.key, jobId, &job, &position)) return FALSE;

  if (level == 1) {
    JOB_INFO_1W info = {};
    info.JobId = job.id;
    info.Status = job.status;
    // The store keeps no priorities, so each job reports 1.
    info.Priority = 1;
    info.Position = position;
    return PackInfo(info,
                    {{&JOB_INFO_1W::pPrinterName, &job.printer},
                     {&JOB_INFO_1W::pMachineName, &job.machine},
                     {&JOB_INFO_1W::pUserName, &job.user},
                     {&JOB_INFO_1W::pDocument, &job.document},
                     {&JOB_INFO_1W::pDatatype, &job.datatype},
                     {&JOB_INFO_1W::pStatus, StatusTextOf(job)}},
                    buffer, size, needed);
  }
  const std::u16string printProcessor = kPrintProcessor;
  // An empty text gives the members a pointer to an empty string in the buffer, where leaving them
  // out would give null.
  const std::u16string empty;
  JOB_INFO_2W info = {};
  info.JobId = job.id;
  info.Status = job.status;
  info.Priority = 1;
  info.Position = position;
  // The field has 32 bits while the store counts in 64: a job of 5368709120 bytes is reported as
  // 4294967295 instead of wrapping round to 1073741824.
  info.Size = job.size > UINT32_MAX ? UINT32_MAX : static_cast<DWORD>(job.size);
  return PackInfo(info,
                  {{&JOB_INFO_2W::pPrinterName, &job.printer},
                   {&JOB_INFO_2W::pMachineName, &job.machine},
                   {&JOB_INFO_2W::pUserName, &job.user},
                   {&JOB_INFO_2W::pDocument, &job.document},
                   {&JOB_INFO_2W::pNotifyName, &job.user},
                   {&JOB_INFO_2W::pDatatype, &job.datatype},
                   {&JOB_INFO_2W::pPrintProcessor, &printProcessor},
                   {&JOB_INFO_2W::pParameters, &empty},
                   {&JOB_INFO_2W::pDriverName, &empty},
                   {&JOB_INFO_2W::pStatus, StatusTextOf(job)}},
                  buffer, size, needed);
}

// Level 1 with command 0 sets the job's status text from pStatus (null or empty clears it);
// the store keeps nothing else of the record.
BOOL SetJobFromInfo1(const StorePrinterHandle& handle, DWORD jobId, const BYTE* info) {
  if (!info) return Fail(ERROR_INVALID_PARAMETER);
  const auto* record = reinterpret_cast<const JOB_INFO_1W*>(info);
  // A null pStatus becomes the empty text, which WriteStatusText takes as the order to remove the
  // row.
  std::u16string text = record->pStatus ? record->pStatus : u"";
  return WriteStatusText(jobId, &handle.key, text);
}

// Translates a spooler command into bits for UpdateJobStatus, limited to jobs of the handle's
// printer. Apart from the status text at level 1, a command is accepted at level 0 only.
BOOL StoreSetJob(HANDLE printer, DWORD jobId, DWORD level, BYTE* info, DWORD command) {
  StorePrinterHandle handle;
  if (!LookUpHandle(printer, &handle)) return FALSE;
  if (level == 1 && command == 0) return SetJobFromInfo1(handle, jobId, info);
  // Level 1 with any command other than 0 ends up here too and is refused as a wrong level.
  if (level != 0) return Fail(ERROR_INVALID_LEVEL);
  DWORD setBits = 0;
  DWORD clearBits = 0;
  switch (command) {
    case JOB_CONTROL_PAUSE:
      setBits = JOB_STATUS_PAUSED;
      break;
    case JOB_CONTROL_RESUME:
      clearBits = JOB_STATUS_PAUSED;
      break;
    case JOB_CONTROL_CANCEL:
      // Cancel only marks the job. The row stays until DeleteSpoolerJob or PruneStaleJobs removes
      // it, which gives the loop feeding the port time to notice the mark.
      setBits = JOB_STATUS_DELETING;
      break;
    case JOB_CONTROL_SENT_TO_PRINTER:
      setBits = JOB_STATUS_PRINTED;
      break;
    default:
      return Fail(ERROR_INVALID_PARAMETER);
  }
  return UpdateJobStatus(jobId, &handle.key, setBits, clearBits, nullptr);
}

// The monitor calls these through a plain function table: nothing the standard library
// throws (bad_alloc) may cross it.
template <auto Function>
struct Guard;

// The specialization takes the argument types from the function itself, so Call has the same
// signature and fits the same slot of the table.
template <typename... Args, BOOL (*Function)(Args...)>
struct Guard<Function> {
  static BOOL Call(Args... args) {
    try {
      return Function(args...);
    } catch (...) {
      // Whatever was thrown is reported as lack of memory, and the caller sees an ordinary FALSE.
      return Fail(ERROR_NOT_ENOUGH_MEMORY);
    }
  }
};

}  // namespace

// Adds a printer or, when the key is already there, replaces its port and attributes. The name
// keeps the spelling it was first added with, because the update leaves that column out.
bool AddSpoolerPrinter(const std::u16string& name, const std::u16string& port, DWORD attributes) {
  if (name.empty()) return Fail(ERROR_INVALID_PRINTER_NAME);
  if (port.empty()) return Fail(ERROR_INVALID_PARAMETER);
  if (!EnsureStoreSchema()) return Finish(false, ERROR_SUCCESS);
  bool ok = RunInTransaction([&](sqlite3* db) {
    Statement upsert(db,
                     "INSERT INTO spl_printers(name_key, name, port, attributes) "
                     "VALUES(?1, ?2, ?3, ?4) ON CONFLICT(name_key) DO UPDATE SET "
                     "port = excluded.port, attributes = excluded.attributes");
    return upsert.Bind(1, KeyOf(name))
        .Bind(2, Utf8FromWide(name))
        .Bind(3, Utf8FromWide(port))
        .Bind(4, int64_t{attributes})
        .Run();
  });
  return Finish(ok, ERROR_SUCCESS);
}

bool DeleteSpoolerPrinter(const std::u16string& name) {
  if (!EnsureStoreSchema()) return Finish(false, ERROR_SUCCESS);
  const std::string key = KeyOf(name);
  DWORD error = ERROR_SUCCESS;
  bool ok = RunInTransaction([&](sqlite3* db) {
    // No foreign key ties jobs to printers, so a printer that still has jobs is refused here with
    // ERROR_BUSY. Being in the same transaction as the delete, the check leaves no gap for a new
    // job.
    Statement jobs(db, "SELECT 1 FROM spl_jobs WHERE printer_key = ?1 LIMIT 1");
    if (jobs.Bind(1, key).Step()) {
      error = ERROR_BUSY;
      return false;
    }
    // Step is false both for no row and for a failure; only a true "no jobs" may go on to the
    // delete.
    if (jobs.failed()) return false;
    Statement remove(db, "DELETE FROM spl_printers WHERE name_key = ?1");
    if (!remove.Bind(1, key).Run()) return false;
    // Deleting nothing is no error to SQLite, so the count of changed rows tells whether the
    // printer existed. It belongs to the latest statement and has to be read before another one
    // runs.
    if (sqlite3_changes(db) == 0) {
      error = ERROR_INVALID_PRINTER_NAME;
      return false;
    }
    return true;
  });
  return Finish(ok, error);
}

// The caller's record is written only when a row was found; the columns are copied out while the
// statement still stands on that row.
bool FindSpoolerPrinter(const std::u16string& name, SpoolerPrinter* printer) {
  if (!printer) return Fail(ERROR_INVALID_PARAMETER);
  if (!EnsureStoreSchema()) return Finish(false, ERROR_SUCCESS);
  DWORD error = ERROR_SUCCESS;
  bool ok = WithDatabase([&](sqlite3* db) {
    Statement select(db, "SELECT name, port, attributes FROM spl_printers WHERE name_key = ?1");
    if (!select.Bind(1, KeyOf(name)).Step()) {
      if (!select.failed()) error = ERROR_INVALID_PRINTER_NAME;
      return false;
    }
    printer->name = WideColumn(select, 0);
    printer->port = WideColumn(select, 1);
    printer->attributes = static_cast<DWORD>(select.ColumnInt64(2));
    return true;
  });
  return Finish(ok, error);
}

bool ListSpoolerPrinters(std::vector<SpoolerPrinter>* printers) {
  if (!printers) return Fail(ERROR_INVALID_PARAMETER);
  printers->clear();
  if (!EnsureStoreSchema()) return Finish(false, ERROR_SUCCESS);
  bool ok = WithDatabase([&](sqlite3* db) {
    Statement select(db, "SELECT name, port, attributes FROM spl_printers ORDER BY name_key");
    while (select.Step()) {
      printers->push_back({WideColumn(select, 0), WideColumn(select, 1),
                           static_cast<DWORD>(select.ColumnInt64(2))});
    }
    // The loop ends the same way at the last row and at an error. After an error the list may hold
    // the rows read so far, so callers have to heed the return value.
    return !select.failed();
  });
  return Finish(ok, ERROR_SUCCESS);
}

// Returns the new job's id, or 0 with the last-error set; 0 is never a job's id. The job starts as
// spooling with size 0, and SetSpoolerJobSize fills in the size later.
DWORD CreateSpoolerJob(const std::u16string& printer, const std::u16string& user,
                       const std::u16string& document, const std::u16string& datatype) {
  if (!EnsureStoreSchema()) {
    // Called only for the last-error it sets, since this function answers with a number.
    Finish(false, ERROR_SUCCESS);
    return 0;
  }
  DWORD error = ERROR_SUCCESS;
  int64_t id = 0;
  bool ok = RunInTransaction([&](sqlite3* db) {
    // The printer's own spelling is copied from its row; no row, no job.
    Statement insert(db,
                     "INSERT INTO spl_jobs(printer_key, printer_name, machine_name, user_name, "
                     "document, datatype, status, size, submitted, owner_pid) "
                     "SELECT name_key, name, ?2, ?3, ?4, ?5, ?6, 0, ?7, ?8 FROM spl_printers "
                     "WHERE name_key = ?1 RETURNING id");
    // The owner is this process, which is what later lets the stale check tell that nobody is
    // working on the job any more.
    insert.Bind(1, KeyOf(printer))
        .Bind(2, Utf8FromWide(LocalMachineName()))
        .Bind(3, Utf8FromWide(user))
        .Bind(4, Utf8FromWide(document))
        .Bind(5, Utf8FromWide(datatype))
        .Bind(6, int64_t{JOB_STATUS_SPOOLING})
        .Bind(7, static_cast<int64_t>(time(nullptr)))
        .Bind(8, static_cast<int64_t>(getpid()));
    if (!insert.Step()) {
      // The insert selects from the printer's row, so no returned id without a failure means that
      // there is no such printer.
      if (!insert.failed()) error = ERROR_INVALID_PRINTER_NAME;
      return false;
    }
    id = insert.ColumnInt64(0);
    if (!insert.Run()) return false;
    // Job ids travel as DWORD; past that the queue cannot take more.
    if (id <= 0 || id > UINT32_MAX) {
      // The id is known only after the insert, so the work is failed afterwards rather than
      // handing out an id cut to 32 bits.
      error = ERROR_NOT_ENOUGH_MEMORY;
      return false;
    }
    return true;
  });
  return Finish(ok, error) ? static_cast<DWORD>(id) : 0;
}

bool SetSpoolerJobSize(DWORD id, uint64_t size) {
  // SQLite integers are signed 64-bit numbers; a larger size would be stored as a negative one.
  if (size > INT64_MAX) return Fail(ERROR_INVALID_PARAMETER);
  if (!EnsureStoreSchema()) return Finish(false, ERROR_SUCCESS);
  DWORD error = ERROR_SUCCESS;
  bool ok = RunInTransaction([&](sqlite3* db) {
    Statement update(db, "UPDATE spl_jobs SET size = ?1 WHERE id = ?2");
    if (!update.Bind(1, static_cast<int64_t>(size)).Bind(2, int64_t{id}).Run()) return false;
    // SQLite counts the rows an UPDATE matched, even when the value stays the same, so setting the
    // same size twice does not look like a missing job.
    if (sqlite3_changes(db) == 0) {
      error = ERROR_INVALID_PARAMETER;
      return false;
    }
    return true;
  });
  return Finish(ok, error);
}

bool SetSpoolerJobStatus(DWORD id, DWORD setBits, DWORD clearBits, DWORD* newStatus) {
  // The null key lifts the limit to one printer that StoreSetJob sets; the id alone picks the job.
  return UpdateJobStatus(id, nullptr, setBits, clearBits, newStatus);
}

bool SetSpoolerJobStatusText(DWORD id, const std::u16string& text) {
  return WriteStatusText(id, nullptr, text);
}

// Answers from memory under a short lock, cheap enough to ask between two blocks. A mark that this
// process has not noted yet shows only in the job's stored status.
bool IsSpoolerJobDeletingHere(DWORD id) {
  std::lock_guard lock(gDeletingMutex);
  return gDeletingJobs.count(id) != 0;
}

bool GetSpoolerJob(DWORD id, SpoolerJob* job) {
  if (!job) return Fail(ERROR_INVALID_PARAMETER);
  if (!EnsureStoreSchema()) return Finish(false, ERROR_SUCCESS);
  DWORD error = ERROR_SUCCESS;
  bool ok = WithDatabase([&](sqlite3* db) {
    Statement select(db, "SELECT " JOB_COLUMNS " FROM spl_jobs WHERE id = ?1");
    if (!select.Bind(1, int64_t{id}).Step()) {
      if (!select.failed()) error = ERROR_INVALID_PARAMETER;
      return false;
    }
    ReadJob(select, job);
    return true;
  });
  // The owner is checked only after a successful read, since ownerPid has no value from the store
  // otherwise.
  if (ok) job->stale = IsProcessGone(job->ownerPid);
  return Finish(ok, error);
}

bool ListSpoolerJobs(std::vector<SpoolerJob>* jobs) {
  if (!jobs) return Fail(ERROR_INVALID_PARAMETER);
  jobs->clear();
  if (!EnsureStoreSchema()) return Finish(false, ERROR_SUCCESS);
  bool ok = WithDatabase([&](sqlite3* db) {
    Statement select(db, "SELECT " JOB_COLUMNS " FROM spl_jobs ORDER BY id");
    while (select.Step()) {
      jobs->emplace_back();
      ReadJob(select, &jobs->back());
    }
    return !select.failed();
  });
  // The processes are checked after the database work is over, so the database is not held for it.
  StaleCheck check;
  for (SpoolerJob& job : *jobs) job.stale = check.IsGone(job.ownerPid);
  return Finish(ok, ERROR_SUCCESS);
}

// Removes the job's row; its status text goes through the trigger on spl_jobs.
bool DeleteSpoolerJob(DWORD id) {
  if (!EnsureStoreSchema()) return Finish(false, ERROR_SUCCESS);
  DWORD error = ERROR_SUCCESS;
  bool ok = RunInTransaction([&](sqlite3* db) {
    Statement remove(db, "DELETE FROM spl_jobs WHERE id = ?1");
    if (!remove.Bind(1, int64_t{id}).Run()) return false;
    if (sqlite3_changes(db) == 0) {
      error = ERROR_INVALID_PARAMETER;
      return false;
    }
    return true;
  });
  // The note goes only once the row is gone. After a failed delete the job is still marked, and
  // the port loop still has to learn of it.
  if (ok) ForgetDeleting(id);
  return Finish(ok, error);
}

// Deletes the jobs whose owner process has ended. Finding and deleting share one transaction, so
// the jobs go together or, on a failure, stay together.
bool PruneStaleJobs(size_t* removed) {
  if (!EnsureStoreSchema()) return Finish(false, ERROR_SUCCESS);
  size_t count = 0;
  bool ok = RunInTransaction([&](sqlite3* db) {
    // The ids are collected first and deleted after the loop, so that rows do not disappear under
    // the running SELECT.
    std::vector<int64_t> stale;
    StaleCheck check;
    Statement select(db, "SELECT id, owner_pid FROM spl_jobs");
    while (select.Step()) {
      if (check.IsGone(select.ColumnInt64(1))) stale.push_back(select.ColumnInt64(0));
    }
    if (select.failed()) return false;
    for (int64_t id : stale) {
      Statement remove(db, "DELETE FROM spl_jobs WHERE id = ?1");
      if (!remove.Bind(1, id).Run()) return false;
    }
    count = stale.size();
    return true;
  });
  // The count is optional, and the caller's variable stays as it was when the pruning failed.
  if (ok && removed) *removed = count;
  return Finish(ok, ERROR_SUCCESS);
}

SpoolerFunctions MakeStoreSpoolerFunctions() {
  SpoolerFunctions functions = {};
  // The store knows printers and jobs but no list of ports, so this entry stays null and has to
  // come from elsewhere.
  functions.enumPorts = nullptr;
  functions.openPrinter = Guard<StoreOpenPrinter>::Call;
  functions.closePrinter = Guard<StoreClosePrinter>::Call;
  functions.getPrinter = Guard<StoreGetPrinter>::Call;
  functions.getJob = Guard<StoreGetJob>::Call;
  functions.setJob = Guard<StoreSetJob>::Call;
  return functions;
}
