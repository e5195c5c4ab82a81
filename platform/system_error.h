// System error numbers from errno, kept at one place.
#pragma once

#include "platform/win_types.h"

// The common meaning of an errno value as a system error number, else fallback. Callers
// map first the few values whose meaning depends on the call (a lock that is held, say).
DWORD SystemErrorFromErrno(int error, DWORD fallback);
