// The private spool folder of this spooler: one folder per registry (the spooler's jobs and
// their numbers live in it), inside a folder of this user under the temporary directory
// ($TMPDIR, else /tmp): harbrane-spool-<uid>/<registry file name>-<hash of its path>. Both
// are created on first use with mode 0700; a folder of that name that belongs to another
// user or is not a folder is not used, and a mode open to others is closed. Two spoolers of
// one user thus never share a spool file name.
#pragma once

#include <string>

#include "platform/win_types.h"

// The folder's path, whether or not it exists yet.
std::string GetSpoolFolderPath();

// The folder path, terminated, without a trailing separator; size in characters. Returns
// the length; when it does not fit, the size needed (terminator included) and the buffer
// is left alone; 0 with the last-error set on failure.
DWORD GetTempPathW(DWORD size, char16_t* buffer);

// The native (UTF-8) form of a UTF-16 path in which callers joined names with "\": every
// backslash becomes "/". A null path gives "".
std::string NativePathFromWide(const char16_t* path);
