// Opening and reading files from outside without following links or waiting on devices.
#include "platform/checked_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Why a file found at a name is refused, or "" when it is a regular file of this user.
std::string Judge(const struct stat& info) {
  if (S_ISLNK(info.st_mode)) return "is a symbolic link";
  if (!S_ISREG(info.st_mode)) return "is not a regular file";
  if (info.st_uid != geteuid()) return "belongs to another user";
  return "";
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// 0 for a regular file, else the errno that refuses it.
int RegularFileError(const struct stat& info) {
  if (S_ISREG(info.st_mode)) return 0;
  if (S_ISLNK(info.st_mode)) return ELOOP;
  return S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
}

}  // namespace

namespace {

// Opens the regular file of this user that named is the lstat of, with the flags. The name
// is judged before opening (a device is never opened) and the file opened is judged again,
// so that a file swapped in between is refused too.
int OpenJudged(const std::string& path, const struct stat& named, int flags, std::string* problem) {
  *problem = Judge(named);
  if (!problem->empty()) return -1;
  int fd = open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    *problem = errno == ELOOP ? "is a symbolic link" : std::strerror(errno);
    return -1;
  }
  struct stat opened;
  if (fstat(fd, &opened) != 0 || !SameFile(named, opened) || !(*problem = Judge(opened)).empty()) {
    if (problem->empty()) *problem = "changed while it was opened";
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

int OpenOwnFile(const std::string& path, std::string* problem) {
  struct stat named;
  if (lstat(path.c_str(), &named) != 0) {
    if (errno != ENOENT) {
      *problem = std::strerror(errno);
      return -1;
    }
    // O_EXCL with O_NOFOLLOW: a link planted meanwhile, even a dangling one, is not followed.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    if (errno != EEXIST || lstat(path.c_str(), &named) != 0) {
      *problem = std::strerror(errno);
      return -1;
    }
  }
  return OpenJudged(path, named, O_RDWR, problem);
}

int OpenOwnFileForReading(const std::string& path, std::string* problem) {
  struct stat named;
  if (lstat(path.c_str(), &named) != 0) {
    *problem = std::strerror(errno);
    return -1;
  }
  int fd = OpenJudged(path, named, O_RDONLY, problem);
  // Reads of a regular file never wait anyway; the flag only kept a device from blocking.
  if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

bool IsMissingOrOwnFile(const std::string& path, std::string* problem) {
  struct stat named;
  if (lstat(path.c_str(), &named) != 0) {
    if (errno == ENOENT) return true;
    *problem = std::strerror(errno);
    return false;
  }
  *problem = Judge(named);
  return problem->empty();
}

bool ReadRegularFile(const std::string& path, size_t limit, std::string* bytes, mode_t* mode) {
  bytes->clear();
  // The name is judged first, so that a device or a FIFO is never opened; O_NONBLOCK keeps
  // one swapped in meanwhile from making the open wait, and it is refused just below.
  struct stat named;
  if (lstat(path.c_str(), &named) != 0) return false;
  if (int error = RegularFileError(named)) {
    errno = error;
    return false;
  }
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info;
  int error = 0;
  if (fstat(fd, &info) != 0) {
    error = errno;
  } else if (int refused = RegularFileError(info)) {
    error = refused;
  } else if (size_t(info.st_size) > limit) {
    error = EFBIG;
  } else if (mode) {
    *mode = info.st_mode & 07777;
  }
  // Read to the end, but never past the limit: the file may grow while it is read.
  char chunk[65536];
  while (error == 0) {
    ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) error = errno;
    if (got <= 0) break;
    if (bytes->size() + size_t(got) > limit)
      error = EFBIG;
    else
      bytes->append(chunk, size_t(got));
  }
  close(fd);
  if (error == 0) return true;
  bytes->clear();
  errno = error;
  return false;
}

bool WriteNewPrivateFile(const std::string& path, const void* data, size_t size,
                         std::string* problem) {
  struct stat named;
  if (lstat(path.c_str(), &named) == 0) {
    *problem = Judge(named);
    if (!problem->empty()) return false;
    if (unlink(path.c_str()) != 0 && errno != ENOENT) {
      *problem = std::strerror(errno);
      return false;
    }
  }
  // O_EXCL with O_NOFOLLOW: a name planted meanwhile, a link even, is never written through.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    *problem = std::strerror(errno);
    return false;
  }
  const auto* bytes = static_cast<const char*>(data);
  size_t done = 0;
  int error = 0;
  while (done < size) {
    ssize_t put = write(fd, bytes + done, size - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      error = put < 0 ? errno : EIO;
      break;
    }
    done += size_t(put);
  }
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0) return true;
  *problem = std::strerror(error);
  unlink(path.c_str());
  return false;
}

OwnFileReader::~OwnFileReader() {
  if (fd_ >= 0) close(fd_);
}

bool OwnFileReader::Open(const std::string& path, std::string* problem) {
  struct stat named;
  if (lstat(path.c_str(), &named) != 0) {
    *problem = std::strerror(errno);
    return false;
  }
  *problem = Judge(named);
  if (!problem->empty()) return false;
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    *problem = errno == ELOOP ? "is a symbolic link" : std::strerror(errno);
    return false;
  }
  struct stat opened;
  if (fstat(fd, &opened) != 0 || !SameFile(named, opened) || !(*problem = Judge(opened)).empty()) {
    if (problem->empty()) *problem = "changed while it was opened";
    close(fd);
    return false;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (fd_ >= 0) close(fd_);
  fd_ = fd;
  size_ = (unsigned long long)(opened.st_size);
  return true;
}

long OwnFileReader::Read(void* buffer, size_t size) {
  for (;;) {
    ssize_t got = read(fd_, buffer, size);
    if (got < 0 && errno == EINTR) continue;
    return long(got);
  }
}

bool RemoveOwnFile(const std::string& path) {
  struct stat named;
  if (lstat(path.c_str(), &named) != 0) return errno == ENOENT;
  if (!Judge(named).empty()) return false;
  return unlink(path.c_str()) == 0 || errno == ENOENT;
}
