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

// Writes a file anew with mode 0600 (readable by this user only): an existing regular file
// of this user at the name is replaced; a symbolic link, anything that is not a regular
// file, and a file of another user are refused and left untouched. False with *problem set
// when the file could not be written whole (a part written is removed).
bool WriteNewPrivateFile(const std::string& path, const void* data, size_t size,
                         std::string* problem);

// A regular file of this user opened for reading, never through a symbolic link.
class OwnFileReader {
 public:
  OwnFileReader() = default;
  ~OwnFileReader();
  OwnFileReader(const OwnFileReader&) = delete;
  OwnFileReader& operator=(const OwnFileReader&) = delete;

  // False with *problem set ("is a symbolic link", "No such file or directory").
  bool Open(const std::string& path, std::string* problem);
  // Up to size bytes from the position; 0 at the end, -1 on an error.
  long Read(void* buffer, size_t size);
  // The size when it was opened.
  unsigned long long size() const { return size_; }

 private:
  int fd_ = -1;
  unsigned long long size_ = 0;
};

// Removes a name that is a regular file of this user (never what a link points at). True
// when it is gone afterwards.
bool RemoveOwnFile(const std::string& path);
