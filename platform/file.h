// Spool files behind a HANDLE: created safely in a private folder, read, written and sized.
#pragma once

#include <cstdint>

#include "platform/handle.h"

constexpr DWORD ERROR_SHARING_VIOLATION = 32;
constexpr DWORD ERROR_NEGATIVE_SEEK = 131;

// Origins of SetFilePointer.
constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFF;
constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFF;

// Opens the file for reading and writing, creating it (mode 0600) when missing; an existing
// file is used only when it is a regular file of this user with one link (never a symbolic
// link), and it starts empty. The file is not shared: while a handle holds it, another open
// fails with ERROR_SHARING_VIOLATION. Unless keep is true the name is removed at once, so the
// data lives only as long as the handle (delete-on-close). Returns INVALID_HANDLE_VALUE with
// the last-error set (ERROR_ACCESS_DENIED for a file that is refused) on failure.
//
// Writes to a delete-on-close file go behind: WriteFile returns once its bytes are queued, and
// a thread of the handle writes them out. Every other call on the handle first waits for the
// queue; a write that failed behind fails the next call instead (the file is incomplete), as
// does WaitForFileWrites.
HANDLE CreateSpoolFile(const char16_t* path, bool keep);

// Reads up to size bytes from the position; *read is 0 at the end of the file.
BOOL ReadFile(HANDLE file, void* buffer, DWORD size, DWORD* read, void* overlapped);
// Writes every byte at the position (a short count only with the last-error set and FALSE).
BOOL WriteFile(HANDLE file, const void* data, DWORD size, DWORD* written, void* overlapped);
// Reads up to size bytes of the open file fd from offset (its position is not used or moved),
// to its end; *read is 0 at the end. FALSE with the last-error set when the read fails.
BOOL ReadFileAt(int fd, uint64_t offset, void* buffer, DWORD size, DWORD* read);
// The length of the open file fd now. FALSE with the last-error set when it can't be had.
BOOL GetFileLengthOf(int fd, uint64_t* length);
// WriteFile of size bytes of the file source from offset (its own position is not used or
// moved): behind a delete-on-close handle they go from file to file, with no copy through
// this process where the kernel can; a source that ends before offset + size fails the
// writing as a failed write does.
BOOL WriteFileFrom(HANDLE file, int source, uint64_t offset, DWORD size, DWORD* written);
// Moves the position. With distanceHigh the distance is the 64-bit value high:low (and
// *distanceHigh receives the high half of the new position); without it the low half is
// signed. Returns the low half of the new position, or INVALID_SET_FILE_POINTER with the
// last-error set (a valid low half of all ones leaves the last-error ERROR_SUCCESS).
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method);
// The low half of the size; *sizeHigh, when given, receives the high half.
DWORD GetFileSize(HANDLE file, DWORD* sizeHigh);
// The descriptor of the file, for calls that read it by themselves at an offset of their own
// (pread, a send from the file) after WaitForFileRange; it stays the handle's, and its position
// is the writes' own. -1 with the last-error set when the handle is not a file.
int FileDescriptorOf(HANDLE file);
// Waits until the file's bytes from offset on, up to size of them, are in it: only for the
// writes behind the handle that bring them, not for those queued after. *available receives
// how many there are, 0 at the end of everything written and queued. FALSE with the
// last-error set when a write behind failed (the file is incomplete).
BOOL WaitForFileRange(HANDLE file, uint64_t offset, DWORD size, DWORD* available);
// Waits until every write queued behind the handle is in the file. FALSE with the last-error
// set when one failed.
BOOL WaitForFileWrites(HANDLE file);
