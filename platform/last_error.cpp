// The calling thread's last-error value.
#include "platform/win_types.h"

namespace {
thread_local DWORD tLastError = ERROR_SUCCESS;
}

void SetLastError(DWORD error) {
  tLastError = error;
}
DWORD GetLastError() {
  return tLastError;
}
