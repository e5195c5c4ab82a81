// A limit on the size of files the test process writes, for writes that fail like a full disk.
#pragma once

#include <sys/resource.h>

#include <csignal>

// While it lives, a write that would make any file of the process larger than the limit fails
// with EFBIG (SIGXFSZ is ignored meanwhile). Set it after the files that must grow are written.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool ok() const { return ok_; }

 private:
  rlimit saved_{};
  void (*savedHandler_)(int) = SIG_DFL;
  bool ok_ = false;
};
