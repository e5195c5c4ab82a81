// The private spool folder of this spooler, one per registry, under the temporary directory.
#include "platform/spool_folder.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "platform/database.h"
#include "platform/private_folder.h"
#include "platform/text.h"

namespace {

// The registry's path made absolute, so that two spellings of one file give one folder.
std::string AbsoluteRegistryPath() {
  std::string path = GetDatabasePath();
  if (path.empty() || path[0] == '/') return path;
  char cwd[4096];
  return getcwd(cwd, sizeof(cwd)) ? std::string(cwd) + "/" + path : path;
}

// The registry's file name, kept to letters, digits, "." "_" "-", then a hash of its whole
// path: "registry.db-5c2a...". The name says whose folder it is; the hash tells apart files
// of one name.
std::string FolderNameOf(const std::string& registry) {
  uint64_t hash = 14695981039346656037ull;  // FNV-1a, 64 bits
  for (unsigned char c : registry) hash = (hash ^ c) * 1099511628211ull;
  std::string name = registry.substr(registry.find_last_of('/') + 1).substr(0, 64);
  for (char& c : name) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '.' || c == '_' || c == '-';
    if (!plain) c = '_';
  }
  static const char kDigits[] = "0123456789abcdef";
  name += '-';
  for (int shift = 60; shift >= 0; shift -= 4) name += kDigits[(hash >> shift) & 15];
  return name;
}

}  // namespace

std::string GetSpoolFolderPath() {
  std::string user = TemporaryBase() + "/harbrane-spool-" + std::to_string(geteuid());
  return user + "/" + FolderNameOf(AbsoluteRegistryPath());
}

DWORD GetTempPathW(DWORD size, char16_t* buffer) {
  std::string path = GetSpoolFolderPath();
  // The user's folder first: the spooler's own lies inside it, and both must be private.
  for (const std::string& folder : {path.substr(0, path.find_last_of('/')), path}) {
    int opened = OpenPrivateFolder(folder);
    if (opened < 0) return 0;
    close(opened);
  }
  std::u16string wide = WideFromUtf8(path);
  if (!buffer || size <= wide.size()) return DWORD(wide.size() + 1);
  CopyWide(buffer, size, wide);
  return DWORD(wide.size());
}

std::string NativePathFromWide(const char16_t* path) {
  if (!path) return "";
  std::string native = Utf8FromWide(path);
  std::replace(native.begin(), native.end(), '\\', '/');
  return native;
}
