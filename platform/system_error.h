// System error numbers from errno, kept at one place.
#pragma once

#include <string>

#include "platform/win_types.h"

// The common meaning of an errno value as a system error number, else fallback. Callers
// map first the few values whose meaning depends on the call (a lock that is held, say).
DWORD SystemErrorFromErrno(int error, DWORD fallback);

// A few words on what a system error number means, for a message to a person ("the file is
// in use by another job"); "system error N" for a number without a text here.
std::string DescribeSystemError(DWORD error);
