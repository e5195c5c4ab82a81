// Kernel-object handles: events, threads, processes, files and named mutexes are objects
// behind a HANDLE; CloseHandle releases one, WaitForSingleObject waits on one.
#pragma once

#include "platform/clock.h"
#include "platform/win_types.h"

constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_ABANDONED = 0x80;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;

// Base of every object behind a HANDLE. Signalled() and the wait are object-specific.
class KernelObject {
 public:
  virtual ~KernelObject() = default;
  // Waits until the object is signalled or the real-time limit passes (INFINITE: no limit).
  virtual DWORD waitReal(DWORD realMilliseconds) = 0;
};

BOOL CloseHandle(HANDLE handle);
// Waits in clock time (the time scale applies).
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);

// Closes a handle when it goes out of scope.
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept;
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle() { reset(); }

  HANDLE get() const { return handle_; }
  HANDLE release() {
    HANDLE handle = handle_;
    handle_ = nullptr;
    return handle;
  }
  void reset(HANDLE handle = nullptr);
  explicit operator bool() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_ = nullptr;
};
