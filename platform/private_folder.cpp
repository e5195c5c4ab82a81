// Creating and checking folders that only this user may use.
#include "platform/private_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/environment.h"
#include "platform/win_types.h"

int OpenPrivateFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    SetLastError(errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND);
    return -1;
  }
  // O_NOFOLLOW refuses a symbolic link in place of the folder; the checks then apply to the
  // folder actually opened, so it cannot be swapped between check and use.
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return -1;
  }
  struct stat info;
  bool usable = fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
                ((info.st_mode & 077) == 0 || fchmod(fd, 0700) == 0);
  if (!usable) {
    close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return -1;
  }
  return fd;
}

std::string TemporaryBase() {
  const char* tmp = GetTrustedEnvironment("TMPDIR");
  std::string base = tmp && *tmp ? tmp : "/tmp";
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}
