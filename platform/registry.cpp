// The registry: keys and values kept in the reg_keys and reg_values tables of the database.
#include "platform/registry.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/database.h"
#include "platform/text.h"

// An open key. Its id is never reused (AUTOINCREMENT), so a key deleted meanwhile is noticed.
// The name lists are what the last enumeration at index 0 read.
struct RegKeyHandle {
  struct Value {
    std::u16string name;
    DWORD type;
    std::string data;
  };

  RegKeyHandle(int64_t keyId, std::string keyPathFold, DWORD keyAccess)
      : id(keyId), pathFold(std::move(keyPathFold)), access(keyAccess) {}

  int64_t id;
  std::string pathFold;  // folded path from the root, UTF-8: "hklm\system\ports"
  DWORD access;
  std::mutex cacheMutex;
  bool subkeysRead = false;
  std::vector<std::u16string> subkeys;
  bool valuesRead = false;
  std::vector<Value> values;
};

namespace {

// Names are stored as UTF-8 of their UTF-16 text; path_fold is unique, so opening a key at
// any depth is one indexed lookup. Rows 1 and 2 are the roots.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS reg_keys(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  parent INTEGER NOT NULL,
  name TEXT NOT NULL,
  path_fold TEXT NOT NULL UNIQUE);
CREATE INDEX IF NOT EXISTS reg_keys_parent ON reg_keys(parent, path_fold);
CREATE TABLE IF NOT EXISTS reg_values(
  key_id INTEGER NOT NULL,
  name TEXT NOT NULL,
  name_fold TEXT NOT NULL,
  type INTEGER NOT NULL,
  data BLOB NOT NULL,
  PRIMARY KEY(key_id, name_fold)) WITHOUT ROWID;
INSERT OR IGNORE INTO reg_keys(id, parent, name, path_fold)
  VALUES(1, 0, 'HKEY_LOCAL_MACHINE', 'hklm'), (2, 0, 'HKEY_CURRENT_USER', 'hkcu');
)sql";

constexpr std::string_view kFindKey = "SELECT id FROM reg_keys WHERE path_fold = ?1";
constexpr std::string_view kKeyExists = "SELECT 1 FROM reg_keys WHERE id = ?1";
constexpr std::string_view kInsertKey =
    "INSERT INTO reg_keys(parent, name, path_fold) VALUES(?1, ?2, ?3)";
constexpr std::string_view kHasSubkey = "SELECT 1 FROM reg_keys WHERE parent = ?1 LIMIT 1";
constexpr std::string_view kListSubkeys =
    "SELECT name FROM reg_keys WHERE parent = ?1 ORDER BY path_fold";
constexpr std::string_view kDeleteKey = "DELETE FROM reg_keys WHERE id = ?1";
constexpr std::string_view kDeleteKeyValues = "DELETE FROM reg_values WHERE key_id = ?1";
// Writes only while the key exists; the first spelling of the value name is kept.
constexpr std::string_view kSetValue =
    "INSERT INTO reg_values(key_id, name, name_fold, type, data) "
    "SELECT ?1, ?2, ?3, ?4, ?5 WHERE EXISTS(SELECT 1 FROM reg_keys WHERE id = ?1) "
    "ON CONFLICT(key_id, name_fold) DO UPDATE SET type = excluded.type, data = excluded.data";
constexpr std::string_view kGetValue =
    "SELECT type, data FROM reg_values WHERE key_id = ?1 AND name_fold = ?2";
constexpr std::string_view kDeleteValue =
    "DELETE FROM reg_values WHERE key_id = ?1 AND name_fold = ?2";
constexpr std::string_view kListValues =
    "SELECT name, type, data FROM reg_values WHERE key_id = ?1 ORDER BY name_fold";

constexpr int64_t kMachineRootId = 1;
constexpr int64_t kUserRootId = 2;

// A database failure inside a callback; mapped to an error number from the SQLite code.
constexpr LONG kDatabaseFailed = -1;

RegKeyHandle gMachineRoot(kMachineRootId, "hklm", KEY_ALL_ACCESS);
RegKeyHandle gUserRoot(kUserRootId, "hkcu", KEY_ALL_ACCESS);

std::mutex gHandlesMutex;
std::unordered_set<RegKeyHandle*> gHandles;  // every handle opened and not yet closed

std::atomic<bool> gbSchemaRegistered{false};

// Registers the tables once; a failure (no file yet) is tried again by the next call.
bool EnsureRegistrySchema() {
  if (gbSchemaRegistered.load(std::memory_order_acquire)) return true;
  if (!EnsureSchema("registry", kSchema)) return false;
  gbSchemaRegistered.store(true, std::memory_order_release);
  return true;
}

LONG DatabaseFailure(LONG fallback) {
  switch (GetLastDatabaseError() & 0xFF) {
    case SQLITE_CANTOPEN:
    case SQLITE_NOTADB:
    case SQLITE_PERM:
      return ERROR_CANTOPEN;
    case SQLITE_READONLY:
      return ERROR_ACCESS_DENIED;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return ERROR_BUSY;
    case SQLITE_NOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    default:
      return fallback;
  }
}

// Runs work(db) on the connection, inside a write transaction when write is set. work
// returns an error number, or kDatabaseFailed when a statement failed. A template, so that
// the callback handed to the database fits in std::function without an allocation.
template <typename Work>
LONG RunOnDatabase(bool write, Work&& work) {
  if (!EnsureRegistrySchema()) return DatabaseFailure(ERROR_CANTOPEN);
  LONG result = ERROR_SUCCESS;
  auto call = [&result, &work](sqlite3* db) {
    result = work(db);
    return result == ERROR_SUCCESS;
  };
  bool ok = write ? RunInTransaction(call) : WithDatabase(call);
  if (ok) return ERROR_SUCCESS;
  if (result == ERROR_SUCCESS || result == kDatabaseFailed) {
    return DatabaseFailure(write ? ERROR_CANTWRITE : ERROR_CANTREAD);
  }
  return result;
}

template <typename Work>
LONG ReadDatabase(Work&& work) {
  return RunOnDatabase(false, work);
}

template <typename Work>
LONG WriteDatabase(Work&& work) {
  return RunOnDatabase(true, work);
}

RegKeyHandle* ResolveKey(HKEY key) {
  if (key == HKEY_LOCAL_MACHINE) return &gMachineRoot;
  if (key == HKEY_CURRENT_USER) return &gUserRoot;
  if (!key) return nullptr;
  std::lock_guard lock(gHandlesMutex);
  return gHandles.count(key) ? key : nullptr;
}

LONG NewHandle(int64_t id, std::string pathFold, DWORD access, HKEY* result) {
  try {
    auto* handle = new RegKeyHandle(id, std::move(pathFold), access);
    std::lock_guard lock(gHandlesMutex);
    gHandles.insert(handle);
    *result = handle;
    return ERROR_SUCCESS;
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

// Appends the folded UTF-8 form of a name, as path_fold and name_fold hold it; ASCII names,
// the common case, are folded in place.
void AppendFolded(std::string* out, std::u16string_view name) {
  size_t at = out->size();
  out->resize(at + name.size());
  char* folded = out->data() + at;
  for (size_t i = 0; i < name.size(); ++i) {
    char16_t c = name[i];
    if (c >= 0x80) {
      out->resize(at);
      *out += Utf8FromWide(FoldWide(name));
      return;
    }
    folded[i] = static_cast<char>(FoldWideChar(c));
  }
}

std::string FoldName(std::u16string_view name) {
  std::string folded;
  AppendFolded(&folded, name);
  return folded;
}

// One name of a subkey path, and the length of the folded path up to and including it.
struct PathPart {
  std::u16string_view name;
  size_t foldedEnd;
};

// Builds the folded path of base\subKey, and the names on the way when parts is given. One
// trailing backslash is allowed; any other empty name, or a name longer than
// kMaxRegKeyNameLength, is refused. *path is base's own path when subKey is empty.
LONG BuildPath(const RegKeyHandle& base, const char16_t* subKey, std::string* path,
               std::vector<PathPart>* parts) {
  std::u16string_view text(subKey ? subKey : u"", WideLength(subKey));
  path->reserve(base.pathFold.size() + text.size() + 1);
  *path = base.pathFold;
  if (text.empty()) return ERROR_SUCCESS;
  if (text.back() == u'\\') text.remove_suffix(1);
  size_t start = 0;
  for (;;) {
    size_t end = text.find(u'\\', start);
    std::u16string_view name = text.substr(start, end == text.npos ? text.npos : end - start);
    if (name.empty() || name.size() > kMaxRegKeyNameLength) return ERROR_INVALID_PARAMETER;
    path->push_back('\\');
    AppendFolded(path, name);
    if (parts) parts->push_back({name, path->size()});
    if (end == text.npos) return ERROR_SUCCESS;
    start = end + 1;
  }
}

// ERROR_SUCCESS with *id set, ERROR_FILE_NOT_FOUND, or kDatabaseFailed.
LONG FindKey(sqlite3* db, std::string_view pathFold, int64_t* id) {
  Statement find(db, kFindKey);
  find.Bind(1, pathFold);
  if (find.Step()) {
    *id = find.ColumnInt64(0);
    return ERROR_SUCCESS;
  }
  return find.failed() ? kDatabaseFailed : ERROR_FILE_NOT_FOUND;
}

// ERROR_SUCCESS when the key is there, ERROR_KEY_DELETED when not, or kDatabaseFailed.
LONG CheckKeyExists(sqlite3* db, int64_t id) {
  Statement exists(db, kKeyExists);
  exists.Bind(1, id);
  if (exists.Step()) return ERROR_SUCCESS;
  return exists.failed() ? kDatabaseFailed : ERROR_KEY_DELETED;
}

// The reason a lookup under a key found nothing: the key itself went away, or the item
// really is missing.
LONG MissingUnder(sqlite3* db, int64_t id) {
  LONG exists = CheckKeyExists(db, id);
  return exists == ERROR_SUCCESS ? ERROR_FILE_NOT_FOUND : exists;
}

std::u16string_view ValueName(const char16_t* name) {
  return std::u16string_view(name ? name : u"", WideLength(name));
}

// Copies data out the way QueryRegValue and EnumRegValue report it.
LONG ReturnData(std::string_view bytes, void* data, DWORD* size) {
  DWORD needed = static_cast<DWORD>(bytes.size());
  if (data) {
    if (*size < needed) {
      *size = needed;
      return ERROR_MORE_DATA;
    }
    if (needed) std::memcpy(data, bytes.data(), needed);
  }
  if (size) *size = needed;
  return ERROR_SUCCESS;
}

// Copies a name into a buffer of *length characters, terminator included.
LONG ReturnName(std::u16string_view text, char16_t* name, DWORD* length) {
  if (*length <= text.size()) {
    *length = static_cast<DWORD>(text.size() + 1);
    return ERROR_MORE_DATA;
  }
  std::memcpy(name, text.data(), text.size() * sizeof(char16_t));
  name[text.size()] = 0;
  *length = static_cast<DWORD>(text.size());
  return ERROR_SUCCESS;
}

}  // namespace

void SetRegistryPath(const std::string& path) {
  SetDatabasePath(path);
}

std::string GetRegistryPath() {
  return GetDatabasePath();
}

bool CheckRegistry(std::string* reason) {
  if (EnsureRegistrySchema()) return true;
  std::string problem = GetDatabaseOpenProblem();
  *reason = "registry " +
            (problem.empty()
                 ? GetRegistryPath() + " cannot be used: " + sqlite3_errstr(GetLastDatabaseError())
                 : problem);
  return false;
}

LONG OpenRegKey(HKEY parent, const char16_t* subKey, DWORD access, HKEY* result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  RegKeyHandle* base = ResolveKey(parent);
  if (!base) return ERROR_INVALID_HANDLE;
  std::string path;
  if (LONG rc = BuildPath(*base, subKey, &path, nullptr)) return rc;
  bool same = path.size() == base->pathFold.size();
  int64_t id = 0;
  LONG rc = ReadDatabase([&](sqlite3* db) -> LONG {
    LONG found = FindKey(db, path, &id);
    if (found != ERROR_FILE_NOT_FOUND) return found;
    return same ? LONG{ERROR_KEY_DELETED} : MissingUnder(db, base->id);
  });
  if (rc != ERROR_SUCCESS) return rc;
  return NewHandle(id, std::move(path), access, result);
}

LONG CreateRegKey(HKEY parent, const char16_t* subKey, DWORD access, HKEY* result,
                  DWORD* disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  RegKeyHandle* base = ResolveKey(parent);
  if (!base) return ERROR_INVALID_HANDLE;
  std::string path;
  std::vector<PathPart> parts;
  if (LONG rc = BuildPath(*base, subKey, &path, &parts)) return rc;

  // Most calls open a key that is there already; that needs no write lock.
  int64_t id = 0;
  bool created = false;
  LONG rc = ReadDatabase([&](sqlite3* db) { return FindKey(db, path, &id); });
  if (rc == ERROR_FILE_NOT_FOUND) {
    if (parts.empty()) return ERROR_KEY_DELETED;
    if (!(base->access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
    rc = WriteDatabase([&](sqlite3* db) -> LONG {
      if (LONG exists = CheckKeyExists(db, base->id)) return exists;
      int64_t parentId = base->id;
      created = false;
      for (const PathPart& part : parts) {
        std::string_view prefix(path.data(), part.foldedEnd);
        if (!created) {
          LONG found = FindKey(db, prefix, &parentId);
          if (found == ERROR_SUCCESS) continue;
          if (found != ERROR_FILE_NOT_FOUND) return found;
          created = true;  // this key and every one below it are new
        }
        Statement insert(db, kInsertKey);
        insert.Bind(1, parentId).Bind(2, Utf8FromWide(part.name)).Bind(3, prefix);
        if (!insert.Run()) return kDatabaseFailed;
        parentId = sqlite3_last_insert_rowid(db);
      }
      id = parentId;
      return ERROR_SUCCESS;
    });
  }
  if (rc != ERROR_SUCCESS) return rc;
  if (LONG made = NewHandle(id, std::move(path), access, result)) return made;
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return ERROR_SUCCESS;
}

LONG CloseRegKey(HKEY key) {
  if (key == HKEY_LOCAL_MACHINE || key == HKEY_CURRENT_USER) return ERROR_SUCCESS;
  {
    std::lock_guard lock(gHandlesMutex);
    if (!key || gHandles.erase(key) == 0) return ERROR_INVALID_HANDLE;
  }
  delete key;
  return ERROR_SUCCESS;
}

LONG SetRegValue(HKEY key, const char16_t* name, DWORD type, const void* data, DWORD size) {
  RegKeyHandle* handle = ResolveKey(key);
  if (!handle) return ERROR_INVALID_HANDLE;
  if (!(handle->access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  if (!data && size) return ERROR_INVALID_PARAMETER;
  std::u16string_view text = ValueName(name);
  std::string spelling = Utf8FromWide(text);
  std::string fold = FoldName(text);
  return WriteDatabase([&](sqlite3* db) -> LONG {
    Statement set(db, kSetValue);
    set.Bind(1, handle->id).Bind(2, spelling).Bind(3, fold).Bind(4, int64_t{type});
    set.BindBlob(5, data, size);
    if (!set.Run()) return kDatabaseFailed;
    return sqlite3_changes(db) ? ERROR_SUCCESS : ERROR_KEY_DELETED;
  });
}

LONG QueryRegValue(HKEY key, const char16_t* name, DWORD* type, void* data, DWORD* size) {
  RegKeyHandle* handle = ResolveKey(key);
  if (!handle) return ERROR_INVALID_HANDLE;
  if (data && !size) return ERROR_INVALID_PARAMETER;
  std::string fold = FoldName(ValueName(name));
  LONG outcome = ERROR_SUCCESS;
  LONG rc = ReadDatabase([&](sqlite3* db) -> LONG {
    Statement get(db, kGetValue);
    get.Bind(1, handle->id).Bind(2, fold);
    if (!get.Step()) return get.failed() ? kDatabaseFailed : MissingUnder(db, handle->id);
    if (type) *type = static_cast<DWORD>(get.ColumnInt64(0));
    outcome = ReturnData(get.ColumnBlob(1), data, size);
    return ERROR_SUCCESS;
  });
  return rc != ERROR_SUCCESS ? rc : outcome;
}

LONG DeleteRegValue(HKEY key, const char16_t* name) {
  RegKeyHandle* handle = ResolveKey(key);
  if (!handle) return ERROR_INVALID_HANDLE;
  if (!(handle->access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  std::string fold = FoldName(ValueName(name));
  return WriteDatabase([&](sqlite3* db) -> LONG {
    Statement remove(db, kDeleteValue);
    remove.Bind(1, handle->id).Bind(2, fold);
    if (!remove.Run()) return kDatabaseFailed;
    return sqlite3_changes(db) ? ERROR_SUCCESS : MissingUnder(db, handle->id);
  });
}

LONG EnumRegKey(HKEY key, DWORD index, char16_t* name, DWORD* nameLength) {
  RegKeyHandle* handle = ResolveKey(key);
  if (!handle) return ERROR_INVALID_HANDLE;
  if (!name || !nameLength) return ERROR_INVALID_PARAMETER;
  bool read;
  {
    std::lock_guard lock(handle->cacheMutex);
    read = index == 0 || !handle->subkeysRead;
  }
  // The database is read without the cache lock: a registry transaction on another thread
  // may be waiting for that lock while holding the database.
  if (read) {
    std::vector<std::u16string> subkeys;
    LONG rc = ReadDatabase([&](sqlite3* db) -> LONG {
      Statement list(db, kListSubkeys);
      list.Bind(1, handle->id);
      while (list.Step()) subkeys.push_back(WideFromUtf8(list.ColumnText(0)));
      if (list.failed()) return kDatabaseFailed;
      return subkeys.empty() ? CheckKeyExists(db, handle->id) : ERROR_SUCCESS;
    });
    if (rc != ERROR_SUCCESS) return rc;
    std::lock_guard lock(handle->cacheMutex);
    handle->subkeys = std::move(subkeys);
    handle->subkeysRead = true;
  }
  std::lock_guard lock(handle->cacheMutex);
  if (index >= handle->subkeys.size()) return ERROR_NO_MORE_ITEMS;
  return ReturnName(handle->subkeys[index], name, nameLength);
}

LONG EnumRegValue(HKEY key, DWORD index, char16_t* name, DWORD* nameLength, DWORD* type, void* data,
                  DWORD* size) {
  RegKeyHandle* handle = ResolveKey(key);
  if (!handle) return ERROR_INVALID_HANDLE;
  if (!name || !nameLength || (data && !size)) return ERROR_INVALID_PARAMETER;
  bool read;
  {
    std::lock_guard lock(handle->cacheMutex);
    read = index == 0 || !handle->valuesRead;
  }
  if (read) {
    std::vector<RegKeyHandle::Value> values;
    LONG rc = ReadDatabase([&](sqlite3* db) -> LONG {
      Statement list(db, kListValues);
      list.Bind(1, handle->id);
      while (list.Step()) {
        values.push_back({WideFromUtf8(list.ColumnText(0)), static_cast<DWORD>(list.ColumnInt64(1)),
                          std::string(list.ColumnBlob(2))});
      }
      if (list.failed()) return kDatabaseFailed;
      return values.empty() ? CheckKeyExists(db, handle->id) : ERROR_SUCCESS;
    });
    if (rc != ERROR_SUCCESS) return rc;
    std::lock_guard lock(handle->cacheMutex);
    handle->values = std::move(values);
    handle->valuesRead = true;
  }
  std::lock_guard lock(handle->cacheMutex);
  if (index >= handle->values.size()) return ERROR_NO_MORE_ITEMS;
  const RegKeyHandle::Value& value = handle->values[index];
  if (LONG rc = ReturnName(value.name, name, nameLength)) return rc;
  if (type) *type = value.type;
  return ReturnData(value.data, data, size);
}

LONG DeleteRegKey(HKEY parent, const char16_t* subKey) {
  RegKeyHandle* base = ResolveKey(parent);
  if (!base) return ERROR_INVALID_HANDLE;
  std::string target;
  if (LONG rc = BuildPath(*base, subKey, &target, nullptr)) return rc;
  return WriteDatabase([&](sqlite3* db) -> LONG {
    int64_t id = 0;
    if (LONG found = FindKey(db, target, &id)) return found;
    if (id == kMachineRootId || id == kUserRootId) return LONG{ERROR_ACCESS_DENIED};
    Statement children(db, kHasSubkey);
    children.Bind(1, id);
    if (children.Step()) return LONG{ERROR_ACCESS_DENIED};
    if (children.failed()) return kDatabaseFailed;
    Statement values(db, kDeleteKeyValues);
    values.Bind(1, id);
    if (!values.Run()) return kDatabaseFailed;
    Statement key(db, kDeleteKey);
    key.Bind(1, id);
    return key.Run() ? LONG{ERROR_SUCCESS} : kDatabaseFailed;
  });
}

LONG RunRegTransaction(const std::function<LONG()>& work) {
  if (!EnsureRegistrySchema()) return DatabaseFailure(ERROR_CANTOPEN);
  LONG result = ERROR_SUCCESS;
  bool ok = RunInTransaction([&](sqlite3*) {
    try {
      result = work();
    } catch (...) {
      result = ERROR_NOT_ENOUGH_MEMORY;
    }
    return result == ERROR_SUCCESS;
  });
  if (ok) return ERROR_SUCCESS;
  return result == ERROR_SUCCESS ? DatabaseFailure(ERROR_CANTWRITE) : result;
}

LONG RunRegReads(const std::function<LONG()>& work) {
  if (!EnsureRegistrySchema()) return DatabaseFailure(ERROR_CANTOPEN);
  LONG result = ERROR_SUCCESS;
  bool ok = RunInReadTransaction([&](sqlite3*) {
    try {
      result = work();
    } catch (...) {
      result = ERROR_NOT_ENOUGH_MEMORY;
    }
    return true;
  });
  return ok ? result : DatabaseFailure(ERROR_CANTREAD);
}

RegKey& RegKey::operator=(RegKey&& other) noexcept {
  if (this != &other) reset(other.release());
  return *this;
}

void RegKey::reset(HKEY key) {
  HKEY old = key_;
  key_ = key;
  if (old && old != key) CloseRegKey(old);
}
