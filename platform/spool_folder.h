// The private spool folder: a folder of mode 0700 owned by this user under the temporary
// directory ($TMPDIR, else /tmp), created on first use. A folder of that name that belongs
// to another user, is not a folder, or is open to others is not used.
#pragma once

#include <string>

#include "platform/win_types.h"

// The folder path, terminated, without a trailing separator; size in characters. Returns
// the length; when it does not fit, the size needed (terminator included) and the buffer
// is left alone; 0 with the last-error set on failure.
DWORD GetTempPathW(DWORD size, char16_t* buffer);

// The native (UTF-8) form of a UTF-16 path in which callers joined names with "\": every
// backslash becomes "/". A null path gives "".
std::string NativePathFromWide(const char16_t* path);
