// The process's one SQLite connection: path choice, lazy opening, transactions, statement cache.
#include "platform/database.h"

#include <fcntl.h>
#include <pthread.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/checked_file.h"
#include "platform/environment.h"

namespace {

constexpr int kBusyTimeoutMs = 10000;
constexpr const char* kSystemFolder = "/var/lib/harbrane";
constexpr const char* kFileName = "registry.db";
// Marks a file as ours in its header ("Hrbr"), so that another program's database is never
// taken for a registry.
constexpr int kApplicationId = 0x48726272;

struct CachedStatement {
  sqlite3_stmt* stmt = nullptr;
  bool inUse = false;
};

// Statements are looked up by their SQL text without building a string for each lookup.
struct SqlHash {
  using is_transparent = void;
  size_t operator()(std::string_view sql) const { return std::hash<std::string_view>{}(sql); }
};

struct Schema {
  std::string name;
  std::string sql;
};

// A recursive lock that the fork's thread can give up in the child: the fork holds it (see
// InstallForkHandlers), and the child's only thread is that one, with the same pthread_t.
// A recursive pthread mutex could not be unlocked there (it records the kernel's thread id,
// which is new in the child), and making it anew would leave the hold unended for
// lock-order checkers, every lock the child takes then seeming to come after this one.
class DatabaseLock {
 public:
  DatabaseLock() = default;
  DatabaseLock(const DatabaseLock&) = delete;
  DatabaseLock& operator=(const DatabaseLock&) = delete;

  void lock() {
    pthread_t self = pthread_self();
    // Only the holder finds itself as the owner; depth is touched by the holder alone.
    if (pthread_equal(owner_.load(std::memory_order_relaxed), self)) {
      ++depth_;
      return;
    }
    pthread_mutex_lock(&mutex_);
    owner_.store(self, std::memory_order_relaxed);
    depth_ = 1;
  }
  void unlock() {
    // After ReleaseInChild, the unlocks of holds taken before the fork are no longer ours.
    if (!pthread_equal(owner_.load(std::memory_order_relaxed), pthread_self())) return;
    if (--depth_ > 0) return;
    owner_.store(pthread_t{}, std::memory_order_relaxed);
    pthread_mutex_unlock(&mutex_);
  }
  // In a forked child, on the fork's thread: ends its hold, however deep.
  void ReleaseInChild() {
    depth_ = 1;
    unlock();
  }

 private:
  pthread_mutex_t mutex_ = PTHREAD_MUTEX_INITIALIZER;  // a plain one: unlocked by its holder
  std::atomic<pthread_t> owner_{};
  int depth_ = 0;
};

// Everything below is guarded by gMutex.
DatabaseLock gMutex;
sqlite3* gpDb = nullptr;
bool gbInherited = false;    // gpDb was opened by the parent of this forked process
std::string gszChosenPath;   // as given to SetDatabasePath; empty: choose from the environment
std::string gszOpenPath;     // the file gpDb has open
std::string gszOpenProblem;  // why the last opening failed, "" when the reason is SQLite's
bool gbPathChanged = false;  // SetDatabasePath was called from inside a callback
int giCallDepth = 0;         // callbacks running (nested ones counted too)
int giTransactionDepth = 0;
bool gbReadTransaction = false;  // the outermost transaction is a read transaction
std::unordered_map<std::string, CachedStatement, SqlHash, std::equal_to<>> gStatements;
std::vector<Schema> gSchemas;
std::once_flag gForkHandlersOnce;

thread_local int tiLastError = SQLITE_OK;

std::string GetTrustedEnv(const char* name) {
  const char* value = GetTrustedEnvironment(name);
  return value ? value : "";
}

bool IsWritableFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
         access(path.c_str(), W_OK | X_OK) == 0;
}

std::string ParentFolder(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return "";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Creates every missing folder of path with mode 0700.
bool MakeFolders(const std::string& path) {
  if (path.empty()) return true;
  for (size_t pos = 1; pos <= path.size(); ++pos) {
    if (pos != path.size() && path[pos] != '/') continue;
    std::string part = path.substr(0, pos);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

// The default file. With create, a missing system folder is created when possible; without,
// it is only judged whether it could be. "" when HARBRANE_REGISTRY is set but empty.
std::string ChooseDefaultPath(bool create) {
  if (const char* fromEnv = GetTrustedEnvironment("HARBRANE_REGISTRY")) return fromEnv;
  if (IsWritableFolder(kSystemFolder)) return std::string(kSystemFolder) + "/" + kFileName;
  struct stat st;
  if (stat(kSystemFolder, &st) != 0 && errno == ENOENT) {
    bool possible = create ? mkdir(kSystemFolder, 0700) == 0 : IsWritableFolder("/var/lib");
    if (possible) return std::string(kSystemFolder) + "/" + kFileName;
  }
  std::string state = GetTrustedEnv("XDG_STATE_HOME");
  if (state.empty() || state[0] != '/') {
    std::string home = GetTrustedEnv("HOME");
    if (home.empty()) {
      if (const passwd* pw = getpwuid(getuid())) home = pw->pw_dir ? pw->pw_dir : "";
    }
    state = (home.empty() ? std::string("/tmp") : home) + "/.local/state";
  }
  return state + "/harbrane/" + kFileName;
}

void SetLastDatabaseError(int code) {
  tiLastError = code;
}

void CloseConnection() {
  for (auto& [sql, entry] : gStatements) sqlite3_finalize(entry.stmt);
  gStatements.clear();
  if (gpDb) sqlite3_close_v2(gpDb);
  gpDb = nullptr;
  gszOpenPath.clear();
  gbInherited = false;
  giCallDepth = 0;
  giTransactionDepth = 0;
  gbReadTransaction = false;
  gbPathChanged = false;
}

// Runs one statement of fixed text through the cache.
int RunFixed(sqlite3* db, std::string_view sql) {
  Statement statement(db, sql);
  if (!statement.ok()) return GetLastDatabaseError();
  int rc = sqlite3_step(statement.get());
  return rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc;
}

bool IsBusy(int rc) {
  return (rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED;
}

// Calls work, turning anything the standard library throws into a failure.
bool CallWork(const std::function<bool(sqlite3*)>& work, sqlite3* db) {
  ++giCallDepth;
  bool ok;
  try {
    ok = work(db);
  } catch (...) {
    SetLastDatabaseError(SQLITE_NOMEM);
    ok = false;
  }
  --giCallDepth;
  return ok;
}

// The transaction itself; gMutex is held and db is gpDb.
bool RunTransactionLocked(sqlite3* db, const std::function<bool(sqlite3*)>& work) {
  if (giTransactionDepth > 0) {
    if (gbReadTransaction) {
      SetLastDatabaseError(SQLITE_READONLY);
      return false;
    }
    int rc = RunFixed(db, "SAVEPOINT nested");
    if (rc != SQLITE_OK) {
      SetLastDatabaseError(rc);
      return false;
    }
    ++giTransactionDepth;
    bool ok = CallWork(work, db);
    --giTransactionDepth;
    if (ok && (rc = RunFixed(db, "RELEASE nested")) == SQLITE_OK) return true;
    if (rc != SQLITE_OK) SetLastDatabaseError(rc);
    RunFixed(db, "ROLLBACK TO nested");
    RunFixed(db, "RELEASE nested");
    return false;
  }

  // The busy handler waits for the write lock, but some contention (a reader restarting the
  // WAL, a recovery) is reported at once; keep trying until the same timeout.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
  int rc;
  while ((rc = RunFixed(db, "BEGIN IMMEDIATE")) != SQLITE_OK) {
    if (!IsBusy(rc) || std::chrono::steady_clock::now() >= deadline) {
      SetLastDatabaseError(rc);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ++giTransactionDepth;
  bool ok = CallWork(work, db);
  --giTransactionDepth;
  if (ok) {
    rc = RunFixed(db, "COMMIT");
    if (rc == SQLITE_OK) return true;
    SetLastDatabaseError(rc);
  }
  if (!sqlite3_get_autocommit(db)) RunFixed(db, "ROLLBACK");
  return false;
}

bool ApplySchema(sqlite3* db, const std::string& sql) {
  return RunTransactionLocked(db, [&sql](sqlite3* conn) {
    int rc = sqlite3_exec(conn, sql.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) SetLastDatabaseError(rc);
    return rc == SQLITE_OK;
  });
}

// Runs a pragma, retrying while another process holds the lock it needs.
bool RunPragma(sqlite3* db, const char* sql) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
  for (;;) {
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return true;
    if (!IsBusy(rc) || std::chrono::steady_clock::now() >= deadline) {
      SetLastDatabaseError(rc);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// A fork waits until no thread is inside the database, so that the child never inherits a
// connection in the middle of a statement; the child starts with a free lock and marks the
// connection as its parent's (cheaper than comparing process ids on every use).
void InstallForkHandlers() {
  pthread_atfork([] { gMutex.lock(); }, [] { gMutex.unlock(); },
                 [] {
                   gbInherited = gpDb != nullptr;
                   gMutex.ReleaseInChild();
                 });
}

// Runs a query of one integer column; false with the error recorded when it fails.
bool QueryInt(sqlite3* db, const char* sql, int64_t* value) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW) *value = sqlite3_column_int64(stmt, 0);
  sqlite3_finalize(stmt);
  if (rc == SQLITE_ROW || rc == SQLITE_DONE) return true;
  SetLastDatabaseError(rc);
  return false;
}

// Whether an opened file is ours: it carries our application id, or is empty, or (written
// before the id was given) holds our tables. *marked tells whether the id is there.
bool IsOurDatabase(sqlite3* db, bool* marked) {
  int64_t id = 0;
  int64_t tables = 0;
  int64_t ours = 0;
  if (!QueryInt(db, "PRAGMA application_id", &id)) return false;
  *marked = id == kApplicationId;
  if (*marked) return true;
  if (id != 0) return false;
  // The registry's key table, or (a file that only the spooler's commands have used) the
  // printer table of the host's spooler, each with the columns it has always had.
  if (!QueryInt(db, "SELECT count(*) FROM sqlite_master", &tables) ||
      !QueryInt(db,
                "SELECT (SELECT count(*) FROM pragma_table_info('reg_keys') "
                "        WHERE name IN ('id', 'parent', 'name', 'path_fold')) = 4 OR "
                "       (SELECT count(*) FROM pragma_table_info('spl_printers') "
                "        WHERE name IN ('name_key', 'name', 'port', 'attributes')) = 4",
                &ours)) {
    return false;
  }
  return tables == 0 || ours != 0;
}

// Records why the file at path cannot be used, and the SQLite code; false, for the caller
// to return.
bool RefuseFile(const std::string& path, const std::string& problem, int code = SQLITE_CANTOPEN) {
  gszOpenProblem = path + " " + problem;
  SetLastDatabaseError(code);
  return false;
}

bool OpenConnection() {
  std::call_once(gForkHandlersOnce, InstallForkHandlers);
  gszOpenProblem.clear();
  std::string path = gszChosenPath.empty() ? ChooseDefaultPath(true) : gszChosenPath;
  if (path.empty()) {
    gszOpenProblem = "HARBRANE_REGISTRY is set but empty";
    SetLastDatabaseError(SQLITE_CANTOPEN);
    return false;
  }
  if (!MakeFolders(ParentFolder(path))) {
    return RefuseFile(ParentFolder(path), std::string("cannot be created: ") + strerror(errno));
  }
  // The file is created with its final mode before SQLite sees it (SQLite gives the -wal and
  // -shm files the mode of the database file); one that is there already must be a regular
  // file of ours, and its mode is left as it is. The journals must not be links either.
  std::string problem;
  int fd = OpenOwnFile(path, &problem);
  if (fd < 0) return RefuseFile(path, problem);
  struct stat checked;
  bool statted = fstat(fd, &checked) == 0;
  close(fd);
  for (const char* suffix : {"-wal", "-shm"}) {
    if (!IsMissingOrOwnFile(path + suffix, &problem)) return RefuseFile(path + suffix, problem);
  }

  sqlite3* db = nullptr;
  int rc =
      sqlite3_open_v2(path.c_str(), &db,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW, nullptr);
  if (rc != SQLITE_OK) {
    SetLastDatabaseError(rc);
    sqlite3_close_v2(db);
    return RefuseFile(path, std::string("cannot be opened: ") + sqlite3_errstr(rc));
  }
  // The file SQLite opened must be the one checked.
  struct stat named;
  if (!statted || lstat(path.c_str(), &named) != 0 || named.st_dev != checked.st_dev ||
      named.st_ino != checked.st_ino) {
    sqlite3_close_v2(db);
    return RefuseFile(path, "changed while it was opened");
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  // Nothing is written to a file that is not ours, not even the journal mode in its header.
  bool marked = false;
  if (!IsOurDatabase(db, &marked)) {
    int error = GetLastDatabaseError();
    sqlite3_close_v2(db);
    if (error == SQLITE_OK) return RefuseFile(path, "is a database of another program");
    if (IsBusy(error))
      return RefuseFile(path, std::string("cannot be used: ") + sqlite3_errstr(error), error);
    return RefuseFile(
        path, std::string("is not a registry database (") + sqlite3_errstr(error) + ")", error);
  }
  // A larger page cache (8 MiB, filled only as used) keeps tens of thousands of keys in memory.
  if (!RunPragma(db, "PRAGMA journal_mode=WAL") || !RunPragma(db, "PRAGMA synchronous=NORMAL") ||
      !RunPragma(db, "PRAGMA cache_size=-8192") ||
      (!marked &&
       !RunPragma(db, ("PRAGMA application_id=" + std::to_string(kApplicationId)).c_str()))) {
    int error = GetLastDatabaseError();
    sqlite3_close_v2(db);
    return RefuseFile(path, std::string("cannot be used: ") + sqlite3_errstr(error), error);
  }
  gpDb = db;
  gbInherited = false;
  gszOpenPath = path;
  gbPathChanged = false;
  giTransactionDepth = 0;
  for (const Schema& schema : gSchemas) {
    if (!ApplySchema(db, schema.sql)) {
      int error = GetLastDatabaseError();
      CloseConnection();
      return RefuseFile(path, std::string("cannot be used: ") + sqlite3_errstr(error), error);
    }
  }
  return true;
}

// The connection for this process, opened when needed; gMutex is held.
sqlite3* AcquireConnection() {
  if (gpDb && gbInherited) {
    // Inherited from the parent: its locks belong to the parent, so it is closed (which
    // releases nothing of the parent's) and this process opens its own.
    CloseConnection();
  } else if (gpDb && gbPathChanged && giCallDepth == 0) {
    CloseConnection();
  }
  if (!gpDb && !OpenConnection()) return nullptr;
  return gpDb;
}

}  // namespace

void SetDatabasePath(const std::string& path) {
  std::lock_guard lock(gMutex);
  gszChosenPath = path;
  if (!gpDb) return;
  if (giCallDepth > 0 && !gbInherited) {
    gbPathChanged = true;  // statements of the running callback are still in use
  } else {
    CloseConnection();
  }
}

std::string GetDatabasePath() {
  std::lock_guard lock(gMutex);
  if (gpDb && !gbInherited && !gbPathChanged) return gszOpenPath;
  return gszChosenPath.empty() ? ChooseDefaultPath(false) : gszChosenPath;
}

bool EnsureSchema(const std::string& name, const std::string& sql) {
  std::lock_guard lock(gMutex);
  for (const Schema& schema : gSchemas) {
    if (schema.name == name) return true;
  }
  // Run now, so that a schema that fails is never recorded to fail every later opening.
  SetLastDatabaseError(SQLITE_OK);
  sqlite3* db = AcquireConnection();
  if (!db || !ApplySchema(db, sql)) return false;
  gSchemas.push_back({name, sql});
  return true;
}

bool WithDatabase(const std::function<bool(sqlite3*)>& work) {
  std::lock_guard lock(gMutex);
  SetLastDatabaseError(SQLITE_OK);
  sqlite3* db = AcquireConnection();
  return db && CallWork(work, db);
}

bool RunInTransaction(const std::function<bool(sqlite3*)>& work) {
  std::lock_guard lock(gMutex);
  SetLastDatabaseError(SQLITE_OK);
  sqlite3* db = AcquireConnection();
  return db && RunTransactionLocked(db, work);
}

bool RunInReadTransaction(const std::function<bool(sqlite3*)>& work) {
  std::lock_guard lock(gMutex);
  SetLastDatabaseError(SQLITE_OK);
  sqlite3* db = AcquireConnection();
  if (!db) return false;
  if (giTransactionDepth > 0) return CallWork(work, db);
  int rc = RunFixed(db, "BEGIN");
  if (rc != SQLITE_OK) {
    SetLastDatabaseError(rc);
    return false;
  }
  gbReadTransaction = true;
  ++giTransactionDepth;
  bool ok = CallWork(work, db);
  --giTransactionDepth;
  gbReadTransaction = false;
  if ((rc = RunFixed(db, "COMMIT")) != SQLITE_OK) {
    SetLastDatabaseError(rc);
    if (!sqlite3_get_autocommit(db)) RunFixed(db, "ROLLBACK");
    return false;
  }
  return ok;
}

int GetLastDatabaseError() {
  return tiLastError;
}

std::string GetDatabaseOpenProblem() {
  std::lock_guard lock(gMutex);
  return gszOpenProblem;
}

Statement::Statement(sqlite3* db, std::string_view sql) {
  // Only the shared connection has a cache; a statement on another connection is prepared
  // for this use alone.
  auto found = db == gpDb ? gStatements.find(sql) : gStatements.end();
  if (found != gStatements.end() && !found->second.inUse) {
    stmt_ = found->second.stmt;
    found->second.inUse = true;
    inUse_ = &found->second.inUse;
    return;
  }
  int rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()),
                              SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
  if (rc != SQLITE_OK || !stmt_) {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    failed_ = true;
    SetLastDatabaseError(rc != SQLITE_OK ? rc : SQLITE_MISUSE);
    return;
  }
  // A statement already in use (a nested use of the same SQL) is not cached twice.
  if (db == gpDb && found == gStatements.end()) {
    auto added = gStatements.emplace(std::string(sql), CachedStatement{stmt_, true});
    inUse_ = &added.first->second.inUse;
  }
}

Statement::~Statement() {
  if (!stmt_) return;
  if (!inUse_) {
    sqlite3_finalize(stmt_);
    return;
  }
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
  *inUse_ = false;
}

Statement& Statement::Bind(int index, int64_t value) {
  if (stmt_ && sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) failed_ = true;
  return *this;
}

Statement& Statement::Bind(int index, std::string_view text) {
  if (stmt_ && sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT,
                                   SQLITE_UTF8) != SQLITE_OK) {
    failed_ = true;
  }
  return *this;
}

Statement& Statement::BindBlob(int index, const void* data, size_t size) {
  if (!stmt_) return *this;
  int rc = size == 0 ? sqlite3_bind_zeroblob(stmt_, index, 0)
                     : sqlite3_bind_blob64(stmt_, index, data, size, SQLITE_TRANSIENT);
  if (rc != SQLITE_OK) failed_ = true;
  return *this;
}

bool Statement::Step() {
  if (!stmt_ || failed_) {
    failed_ = true;
    return false;
  }
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc != SQLITE_DONE) {
    failed_ = true;
    SetLastDatabaseError(rc);
  }
  return false;
}

bool Statement::Run() {
  while (Step()) {
  }
  return !failed_;
}

int64_t Statement::ColumnInt64(int column) const {
  return sqlite3_column_int64(stmt_, column);
}

std::string_view Statement::ColumnText(int column) const {
  const unsigned char* text = sqlite3_column_text(stmt_, column);
  int size = sqlite3_column_bytes(stmt_, column);
  return text ? std::string_view(reinterpret_cast<const char*>(text), size) : std::string_view();
}

std::string_view Statement::ColumnBlob(int column) const {
  const void* data = sqlite3_column_blob(stmt_, column);
  int size = sqlite3_column_bytes(stmt_, column);
  return data ? std::string_view(static_cast<const char*>(data), size) : std::string_view();
}
