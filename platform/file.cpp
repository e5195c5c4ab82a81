// Spool files on file descriptors: safe creation, reading, writing, position and size.
#include "platform/file.h"
#include "platform/system_error.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/spool_folder.h"
#include "platform/write_behind.h"

namespace {

// The descriptor of an open file, closed with the object.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { reset(); }

  int get() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset(int fd = -1) {
    if (fd_ >= 0 && fd_ != fd) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

void* CloseDescriptor(void* fd) {
  close(int(reinterpret_cast<intptr_t>(fd)));
  return nullptr;
}

// Closes the descriptor of a file without a name on a thread of its own: the file goes with
// it, and freeing the blocks and cached pages of a large one takes a while that no caller
// needs to wait for. Without a thread it is closed here.
void ReleaseInBackground(FileDescriptor fd) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return;
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_attr_setstacksize(&attributes, 65536);
  pthread_t thread;
  if (pthread_create(&thread, &attributes, CloseDescriptor,
                     reinterpret_cast<void*>(intptr_t(fd.get()))) == 0) {
    fd.release();
  }
  pthread_attr_destroy(&attributes);
}

class FileObject final : public KernelObject {
 public:
  FileObject(FileDescriptor fd, bool nameless, std::unique_ptr<WriteBehind> behind)
      : fd_(std::move(fd)), nameless_(nameless), behind_(std::move(behind)) {}
  ~FileObject() override {
    behind_.reset();
    if (nameless_) ReleaseInBackground(std::move(fd_));
  }
  // A file is always signalled: writes behind are waited for by the calls that need them.
  DWORD waitReal(DWORD) override { return WAIT_OBJECT_0; }
  int fd() const { return fd_.get(); }
  WriteBehind* behind() const { return behind_.get(); }

 private:
  FileDescriptor fd_;
  bool nameless_;                        // delete-on-close: the name was removed at once
  std::unique_ptr<WriteBehind> behind_;  // ended before the descriptor closes
};

// The file behind a handle, or null with ERROR_INVALID_HANDLE. Handles of other kinds are
// told apart by their dynamic type.
FileObject* FileFromHandle(HANDLE handle) {
  FileObject* file = nullptr;
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
    file = dynamic_cast<FileObject*>(static_cast<KernelObject*>(handle));
  }
  if (!file) SetLastError(ERROR_INVALID_HANDLE);
  return file;
}

DWORD ErrorFromErrno(int error, DWORD fallback) {
  if (error == EWOULDBLOCK) return ERROR_SHARING_VIOLATION;  // the file's lock is held
  if (error == EINVAL) return ERROR_NEGATIVE_SEEK;
  return SystemErrorFromErrno(error, fallback);
}

// The file of a handle with every write queued behind it done; null with the last-error set
// when the handle is not a file or a write behind failed (the file is then incomplete).
FileObject* SettledFileFromHandle(HANDLE handle) {
  FileObject* file = FileFromHandle(handle);
  if (!file || !file->behind()) return file;
  if (int error = file->behind()->Drain(); error != 0) {
    SetLastError(ErrorFromErrno(error, ERROR_WRITE_FAULT));
    return nullptr;
  }
  return file;
}

HANDLE FailOpen(int error) {
  SetLastError(ErrorFromErrno(error, ERROR_CANTOPEN));
  return INVALID_HANDLE_VALUE;
}

}  // namespace

HANDLE CreateSpoolFile(const char16_t* path, bool keep) {
  if (!path || !*path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  const std::string native = NativePathFromWide(path);
  // O_NOFOLLOW: a symbolic link at the name is never followed. No O_TRUNC here: a file that
  // turns out not to be ours must be left as it is.
  FileDescriptor fd(open(native.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (fd.get() < 0) return FailOpen(errno);
  // Not shared: a second open of the same file waits for nobody and fails.
  if (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return FailOpen(errno);
  // The checks apply to the file actually opened and locked: a regular file of this user
  // with exactly one name (no hard link to a file elsewhere, not unlinked meanwhile).
  struct stat info;
  if (fstat(fd.get(), &info) != 0) return FailOpen(errno);
  if (!S_ISREG(info.st_mode) || info.st_uid != geteuid() || info.st_nlink != 1) {
    return FailOpen(EACCES);
  }
  // Remove the name for delete-on-close, but only while it still names this file.
  if (!keep) {
    struct stat named;
    if (lstat(native.c_str(), &named) != 0 || named.st_dev != info.st_dev ||
        named.st_ino != info.st_ino || unlink(native.c_str()) != 0) {
      return FailOpen(EACCES);
    }
  }
  // A file left by an earlier job of ours starts empty, so that no old tail is delivered.
  if (info.st_size != 0 && ftruncate(fd.get(), 0) != 0) return FailOpen(errno);
  if (info.st_mode & 077) fchmod(fd.get(), 0600);
  // Nobody else can open a file without a name, so its writes may go behind.
  std::unique_ptr<WriteBehind> behind = keep ? nullptr : WriteBehind::Start(fd.get());
  return new FileObject(std::move(fd), !keep, std::move(behind));
}

BOOL ReadFile(HANDLE handle, void* buffer, DWORD size, DWORD* read, void* /*overlapped*/) {
  if (read) *read = 0;
  FileObject* file = SettledFileFromHandle(handle);
  if (!file) return FALSE;
  // Fill the buffer as far as the file goes: a short count means the end of the file.
  DWORD done = 0;
  while (done < size) {
    ssize_t count = ::read(file->fd(), static_cast<BYTE*>(buffer) + done, size - done);
    if (count < 0) {
      if (errno == EINTR) continue;
      if (read) *read = done;
      SetLastError(ErrorFromErrno(errno, ERROR_READ_FAULT));
      return FALSE;
    }
    if (count == 0) break;
    done += DWORD(count);
  }
  if (read) *read = done;
  return TRUE;
}

BOOL WriteFile(HANDLE handle, const void* data, DWORD size, DWORD* written, void* /*overlapped*/) {
  if (written) *written = 0;
  FileObject* file = FileFromHandle(handle);
  if (!file) return FALSE;
  if (WriteBehind* behind = file->behind()) {
    if (int error = behind->Queue(data, size); error != 0) {
      SetLastError(ErrorFromErrno(error, ERROR_WRITE_FAULT));
      return FALSE;
    }
    if (written) *written = size;
    return TRUE;
  }
  DWORD done = 0;
  while (done < size) {
    ssize_t count = ::write(file->fd(), static_cast<const BYTE*>(data) + done, size - done);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      if (written) *written = done;
      SetLastError(count < 0 ? ErrorFromErrno(errno, ERROR_WRITE_FAULT) : ERROR_WRITE_FAULT);
      return FALSE;
    }
    done += DWORD(count);
  }
  if (written) *written = done;
  return TRUE;
}

BOOL ReadFileAt(int fd, uint64_t offset, void* buffer, DWORD size, DWORD* read) {
  DWORD done = 0;
  while (done < size) {
    ssize_t count = pread(fd, static_cast<BYTE*>(buffer) + done, size - done, off_t(offset + done));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      *read = done;
      SetLastError(ErrorFromErrno(errno, ERROR_READ_FAULT));
      return FALSE;
    }
    if (count == 0) break;
    done += DWORD(count);
  }
  *read = done;
  return TRUE;
}

BOOL GetFileLengthOf(int fd, uint64_t* length) {
  struct stat info;
  if (fstat(fd, &info) != 0) {
    SetLastError(ErrorFromErrno(errno, ERROR_READ_FAULT));
    return FALSE;
  }
  *length = uint64_t(info.st_size);
  return TRUE;
}

BOOL WriteFileFrom(HANDLE handle, int source, uint64_t offset, DWORD size, DWORD* written) {
  if (written) *written = 0;
  FileObject* file = FileFromHandle(handle);
  if (!file) return FALSE;
  if (WriteBehind* behind = file->behind()) {
    if (int error = behind->QueueCopy(source, offset, size); error != 0) {
      SetLastError(ErrorFromErrno(error, ERROR_WRITE_FAULT));
      return FALSE;
    }
    if (written) *written = size;
    return TRUE;
  }
  // A file of its own (kept after the job) is written here, through a buffer.
  BYTE buffer[16384];
  DWORD done = 0;
  while (done < size) {
    DWORD count = 0;
    if (!ReadFileAt(source, offset + done, buffer, std::min<DWORD>(sizeof(buffer), size - done),
                    &count)) {
      if (written) *written = done;
      return FALSE;
    }
    if (count == 0) {
      // The source ended before the range.
      if (written) *written = done;
      SetLastError(ERROR_WRITE_FAULT);
      return FALSE;
    }
    DWORD piece = 0;
    BOOL ok = WriteFile(handle, buffer, count, &piece, nullptr);
    done += piece;
    if (!ok) {
      if (written) *written = done;
      return FALSE;
    }
  }
  if (written) *written = done;
  return TRUE;
}

DWORD SetFilePointer(HANDLE handle, LONG distance, LONG* distanceHigh, DWORD method) {
  FileObject* file = SettledFileFromHandle(handle);
  if (!file) return INVALID_SET_FILE_POINTER;
  if (method > FILE_END) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : SEEK_END;
  int64_t offset = distanceHigh
                       ? int64_t((uint64_t(uint32_t(*distanceHigh)) << 32) | uint32_t(distance))
                       : int64_t(distance);
  off_t position = lseek(file->fd(), off_t(offset), whence);
  if (position < 0) {
    SetLastError(ErrorFromErrno(errno, ERROR_INVALID_PARAMETER));
    return INVALID_SET_FILE_POINTER;
  }
  if (distanceHigh) *distanceHigh = LONG(uint64_t(position) >> 32);
  SetLastError(ERROR_SUCCESS);
  return DWORD(uint64_t(position) & 0xFFFFFFFF);
}

DWORD GetFileSize(HANDLE handle, DWORD* sizeHigh) {
  FileObject* file = SettledFileFromHandle(handle);
  if (!file) return INVALID_FILE_SIZE;
  uint64_t length = 0;
  if (!GetFileLengthOf(file->fd(), &length)) return INVALID_FILE_SIZE;
  if (sizeHigh) *sizeHigh = DWORD(length >> 32);
  SetLastError(ERROR_SUCCESS);
  return DWORD(length & 0xFFFFFFFF);
}

int FileDescriptorOf(HANDLE handle) {
  FileObject* file = FileFromHandle(handle);
  return file ? file->fd() : -1;
}

BOOL WaitForFileRange(HANDLE handle, uint64_t offset, DWORD size, DWORD* available) {
  *available = 0;
  FileObject* file = FileFromHandle(handle);
  if (!file) return FALSE;
  uint64_t length = 0;
  if (WriteBehind* behind = file->behind()) {
    if (int error = behind->WaitFor(offset + size, &length); error != 0) {
      SetLastError(ErrorFromErrno(error, ERROR_WRITE_FAULT));
      return FALSE;
    }
  } else if (!GetFileLengthOf(file->fd(), &length)) {
    return FALSE;
  }
  if (offset < length) *available = DWORD(std::min<uint64_t>(size, length - offset));
  return TRUE;
}

BOOL WaitForFileWrites(HANDLE handle) {
  return SettledFileFromHandle(handle) != nullptr;
}
