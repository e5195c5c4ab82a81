// The registry: keys and typed values kept in one SQLite database file.
//
// Keys form a tree under two roots (HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER). Key and value
// names compare case-insensitively (FoldWide) but keep the spelling they were created with.
// Values keep their exact bytes: REG_SZ data is UTF-16LE written with the length the caller
// gives. Every write is one transaction, so a process killed at any moment leaves a
// readable database holding every write that returned. Safe for concurrent use by threads
// of one process and by several processes on the same file.
//
// Functions return ERROR_SUCCESS or a system error number, like the registry they stand for.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/win_types.h"

struct RegKeyHandle;
using HKEY = RegKeyHandle*;

inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(uintptr_t{0x80000001});
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(uintptr_t{0x80000002});

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;

constexpr DWORD KEY_QUERY_VALUE = 0x0001;
constexpr DWORD KEY_SET_VALUE = 0x0002;
constexpr DWORD KEY_CREATE_SUB_KEY = 0x0004;
constexpr DWORD KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr DWORD KEY_READ = 0x20019;
constexpr DWORD KEY_WRITE = 0x20006;
constexpr DWORD KEY_ALL_ACCESS = 0xF003F;

constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Longest key name, in characters; a longer name is refused with ERROR_INVALID_PARAMETER.
constexpr size_t kMaxRegKeyNameLength = 255;

// Chooses the database file: the given path, else $HARBRANE_REGISTRY (ignored in
// secure-execution mode; set but empty, no file is used), else
// /var/lib/harbrane/registry.db when that folder is writable, else
// $XDG_STATE_HOME/harbrane/registry.db (~/.local/state when unset). Takes effect for the
// next opening; call before the first registry access (tests may call it again to switch files).
void SetRegistryPath(const std::string& path);
// The file that is or will be used.
std::string GetRegistryPath();
// Opens the file now. False when it cannot be used, with *reason saying why in one line
// ("registry /x/registry.db is a symbolic link"); a file that is refused is left untouched.
bool CheckRegistry(std::string* reason);

// Writing values through a key opened without KEY_SET_VALUE, and creating a subkey under
// one opened without KEY_CREATE_SUB_KEY, give ERROR_ACCESS_DENIED (reads are not checked).
// A key deleted since it was opened gives ERROR_KEY_DELETED. Handles refer to the file that
// was in use when they were opened.

// Opens an existing key; subKey is a path of names separated by "\" (empty: the key itself).
LONG OpenRegKey(HKEY parent, const char16_t* subKey, DWORD access, HKEY* result);
// Opens a key, creating it and any missing keys above it; disposition (optional) receives
// REG_CREATED_NEW_KEY or REG_OPENED_EXISTING_KEY.
LONG CreateRegKey(HKEY parent, const char16_t* subKey, DWORD access, HKEY* result,
                  DWORD* disposition);
LONG CloseRegKey(HKEY key);

// Writes a value (an existing value of that name is replaced); size is in bytes.
LONG SetRegValue(HKEY key, const char16_t* name, DWORD type, const void* data, DWORD size);
// Reads a value. data may be null to ask only for type and size. When data is non-null and
// *size is too small, *size receives the size needed and the result is ERROR_MORE_DATA.
// A missing value gives ERROR_FILE_NOT_FOUND.
LONG QueryRegValue(HKEY key, const char16_t* name, DWORD* type, void* data, DWORD* size);
// Removes one value.
LONG DeleteRegValue(HKEY key, const char16_t* name);

// Enumerates subkey names in a stable order (case-insensitive name order); the names are
// read once when index 0 is asked for, so one pass costs one query whatever the count.
// *nameLength is the buffer size in characters on entry and the name length on return.
// A buffer too small for the name and its terminator gives ERROR_MORE_DATA, *nameLength
// then being the size needed, terminator included. Past the end: ERROR_NO_MORE_ITEMS.
LONG EnumRegKey(HKEY key, DWORD index, char16_t* name, DWORD* nameLength);
// Enumerates the values of a key in name order: name, type and data as QueryRegValue gives them.
LONG EnumRegValue(HKEY key, DWORD index, char16_t* name, DWORD* nameLength, DWORD* type, void* data,
                  DWORD* size);

// Deletes a key that has no subkeys (ERROR_ACCESS_DENIED when it has some), with its values.
// An empty subKey deletes the key itself (never a root).
LONG DeleteRegKey(HKEY parent, const char16_t* subKey);

// Runs several registry reads on one state of the file, taking the read lock once: loading
// many keys this way is several times faster. Writes inside fail with ERROR_ACCESS_DENIED.
// work's result is returned. Other threads wait for the registry until it ends.
LONG RunRegReads(const std::function<LONG()>& work);

// Runs several registry calls as one transaction: a process killed meanwhile leaves all of
// their writes or none. work returns ERROR_SUCCESS to commit; any other result rolls back
// and is returned. Other threads wait for the registry until it ends, so keep it short.
// Calls may nest; a call that fails inside rolls back only its own writes.
LONG RunRegTransaction(const std::function<LONG()>& work);

// Closes a key when it goes out of scope.
class RegKey {
 public:
  RegKey() = default;
  explicit RegKey(HKEY key) : key_(key) {}
  RegKey(RegKey&& other) noexcept : key_(other.release()) {}
  RegKey& operator=(RegKey&& other) noexcept;
  RegKey(const RegKey&) = delete;
  RegKey& operator=(const RegKey&) = delete;
  ~RegKey() { reset(); }

  HKEY get() const { return key_; }
  HKEY* put() {
    reset();
    return &key_;
  }
  HKEY release() {
    HKEY key = key_;
    key_ = nullptr;
    return key;
  }
  void reset(HKEY key = nullptr);
  explicit operator bool() const { return key_ != nullptr; }

 private:
  HKEY key_ = nullptr;
};
