// The private spool folder under the temporary directory.
#include "platform/spool_folder.h"

#include <unistd.h>

#include <algorithm>

#include "platform/private_folder.h"
#include "platform/text.h"

DWORD GetTempPathW(DWORD size, char16_t* buffer) {
  std::string path = TemporaryBase() + "/harbrane-spool-" + std::to_string(geteuid());
  int folder = OpenPrivateFolder(path);
  if (folder < 0) return 0;
  close(folder);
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
