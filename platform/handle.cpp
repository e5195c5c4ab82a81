// Closing and waiting on kernel-object handles.
#include "platform/handle.h"

namespace {

bool IsValidHandle(HANDLE handle) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

}  // namespace

BOOL CloseHandle(HANDLE handle) {
  if (!IsValidHandle(handle)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  delete static_cast<KernelObject*>(handle);
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  if (!IsValidHandle(handle)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  return static_cast<KernelObject*>(handle)->waitReal(ScaleWaitToReal(milliseconds));
}

UniqueHandle& UniqueHandle::operator=(UniqueHandle&& other) noexcept {
  if (this != &other) reset(other.release());
  return *this;
}

void UniqueHandle::reset(HANDLE handle) {
  HANDLE old = handle_;
  handle_ = handle;
  if (IsValidHandle(old) && old != handle) CloseHandle(old);
}
