// Opening files whose names come from outside: never through a symbolic link, only regular
// files, and only files of this user where they are written.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

// Opens path for reading and writing when it is a regular file of this user, else creates
// it exclusively with mode 0600. A symbolic link (dangling or not), anything
// that is not a regular file, and a file of another user are refused and left untouched;
// *problem then says why in a few words ("is a symbolic link"). Returns the descriptor
// (close-on-exec), or -1.
int OpenOwnFile(const std::string& path, std::string* problem);

// Opens path for reading when it is a regular file of this user, refusing and leaving alone
// anything else as OpenOwnFile does (a missing file too). Returns the descriptor, or -1.
int OpenOwnFileForReading(const std::string& path, std::string* problem);

// Checks a file that another program creates beside one of ours (a journal): missing, or a
// regular file of this user that is not a symbolic link. Else false with *problem set.
bool IsMissingOrOwnFile(const std::string& path, std::string* problem);

// Reads a whole regular file, never through a symbolic link and never waiting on a FIFO or
// a device, of at most limit bytes; *mode (optional) receives its permission bits. False
// with errno set: ENOENT for a missing file, ELOOP for a link, EISDIR for a folder, EINVAL
// for anything else that is not a regular file, EFBIG for one too large.
bool ReadRegularFile(const std::string& path, size_t limit, std::string* bytes,
                     mode_t* mode = nullptr);
