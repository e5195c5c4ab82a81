// Critical sections (recursive), auto-reset and manual-reset events, named mutexes.
#pragma once

#include <mutex>

#include "platform/handle.h"

// A recursive lock: the thread that holds it may take it again.
struct CRITICAL_SECTION {
  std::recursive_mutex mutex;
};
void InitializeCriticalSection(CRITICAL_SECTION* section);
void DeleteCriticalSection(CRITICAL_SECTION* section);
void EnterCriticalSection(CRITICAL_SECTION* section);
void LeaveCriticalSection(CRITICAL_SECTION* section);

// An event; events of the same name within this process are one event (no name: a new
// one). manualReset false makes it auto-reset (one waiter wakes and the event clears).
HANDLE CreateEventW(void* security, BOOL manualReset, BOOL initialState, const char16_t* name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// A mutex named across processes (a lock file in the runtime folder, held with flock).
// The runtime folder is $XDG_RUNTIME_DIR/harbrane, else harbrane-<uid> in $TMPDIR or /tmp;
// the file name encodes the mutex name, so any name stays inside that folder. Every handle
// is a lock of its own, also two handles of one name in one process. A thread that owns a
// handle may wait on it again; it then releases it as often. No name: a mutex of this
// process only.
// The calling thread owns it when initialOwner is TRUE and no other process holds it;
// GetLastError() is ERROR_ALREADY_EXISTS when another handle to the name already exists.
// Released by ReleaseMutex or by closing the handle.
HANDLE CreateMutexW(void* security, BOOL initialOwner, const char16_t* name);
// FALSE with ERROR_NOT_OWNER when the calling thread does not own it through this handle.
BOOL ReleaseMutex(HANDLE mutex);

constexpr DWORD ERROR_NOT_OWNER = 288;
