// The process's one SQLite connection to the shared database file, and cached statements on it.
//
// Several components keep their tables in the same file (the registry: reg_keys, reg_values;
// the spooler store: its own tables). Each one:
//   1. registers its tables once with EnsureSchema(name, sql); the SQL must be idempotent
//      (CREATE ... IF NOT EXISTS, INSERT OR IGNORE) because it runs again on every opening;
//   2. reads through WithDatabase and writes through RunInTransaction;
//   3. runs its SQL through Statement, which reuses one prepared statement per SQL text.
//
// The connection opens lazily on first use, in WAL mode with synchronous=NORMAL: a killed
// process never loses a committed transaction. The file is opened only when it is a regular
// file of this user (never through a symbolic link, nor when its -wal/-shm companions are
// links) holding our application id, our tables or nothing; else it is created exclusively
// with mode 0600 (its companions take that mode), in folders made with mode 0700. The mode
// of a file that is there already is left alone, and a file that is refused is not written. A
// process-wide recursive lock serialises every use of the connection, so a callback may call
// WithDatabase or RunInTransaction again on the same thread (a nested transaction is a savepoint of
// the outer one). A forked child never uses its parent's connection: fork handlers mark it, and the
// child's first use closes it and opens its own. A fork waits while another thread is inside a
// callback.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Chooses the database file; empty chooses again from the environment: $HARBRANE_REGISTRY
// (ignored in secure-execution mode; set but empty, no file is opened), else
// /var/lib/harbrane/registry.db when that folder is writable or can be created, else
// $XDG_STATE_HOME/harbrane/registry.db (~/.local/state when unset). The open connection is
// closed (after the running callback, when called from one); the next use opens the file.
void SetDatabasePath(const std::string& path);
// The file that is open, or the one the next use will open.
std::string GetDatabasePath();

// Runs the schema of one component in one transaction (opening the file when needed) and
// records it under a name, to run again whenever the connection opens a file. Registering a
// name again does nothing. False, and nothing recorded, when the file cannot be opened or
// the SQL failed; the caller may try again later.
bool EnsureSchema(const std::string& name, const std::string& sql);

// Runs work with the connection under the process-wide lock, opening the file when needed.
// Each statement is its own read; group reads in RunInTransaction when they must agree.
// False when the file cannot be opened or work returned false.
bool WithDatabase(const std::function<bool(sqlite3*)>& work);

// Runs work in a write transaction (BEGIN IMMEDIATE, retried while another process holds
// the write lock, up to the busy timeout): committed when work returns true, rolled back
// otherwise. Inside another transaction on the same thread it is a savepoint, released or
// rolled back on its own. False when work returned false or the transaction failed.
bool RunInTransaction(const std::function<bool(sqlite3*)>& work);

// Runs work in one read transaction: every read inside sees the same state of the file, and
// the read lock is taken once instead of once per statement (much faster for many small
// reads). Writes inside it fail with SQLITE_READONLY. Inside a write transaction it simply
// runs work. False when work returned false or the transaction failed.
bool RunInReadTransaction(const std::function<bool(sqlite3*)>& work);

// Why the last opening of the file failed, as "PATH is a symbolic link", or "" when the file
// was opened or the reason is only the SQLite result code.
std::string GetDatabaseOpenProblem();

// The SQLite result code of the calling thread's last failed opening, transaction or
// statement (SQLITE_CANTOPEN, SQLITE_BUSY, SQLITE_FULL...); SQLITE_OK after none.
int GetLastDatabaseError();

// A prepared statement taken from the connection's cache for its SQL text; reset and its
// bindings cleared when it goes out of scope. Use only inside WithDatabase or
// RunInTransaction, with the connection given to the callback. Parameters count from 1,
// columns from 0.
class Statement {
 public:
  Statement(sqlite3* db, std::string_view sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // False when the SQL could not be prepared; every later call then fails.
  bool ok() const { return stmt_ != nullptr; }
  sqlite3_stmt* get() const { return stmt_; }

  Statement& Bind(int index, int64_t value);
  Statement& Bind(int index, std::string_view text);
  // Binds a blob; a zero size binds an empty blob, never NULL.
  Statement& BindBlob(int index, const void* data, size_t size);

  // One step: true while a row is ready (SQLITE_ROW). At the end or on a failure, false;
  // failed() tells which.
  bool Step();
  // Steps to the end; true on SQLITE_DONE.
  bool Run();
  bool failed() const { return failed_; }

  int64_t ColumnInt64(int column) const;
  std::string_view ColumnText(int column) const;
  std::string_view ColumnBlob(int column) const;

 private:
  sqlite3_stmt* stmt_ = nullptr;
  bool* inUse_ = nullptr;  // the cache entry's flag; null when prepared for this use alone
  bool failed_ = false;
};
