// Threads: created with a stack request and started at once; a thread handle is signalled
// when the thread ends. Priority lowest maps to the largest nice value for that thread.
#pragma once

#include "platform/handle.h"

using THREAD_START_ROUTINE = DWORD (*)(void* parameter);

constexpr int THREAD_PRIORITY_LOWEST = -2;
constexpr int THREAD_PRIORITY_NORMAL = 0;

// stackSize is a request in bytes (16384 for the monitor's threads); the thread gets at
// least the system's minimum. Returns null on failure.
HANDLE CreateThread(void* security, size_t stackSize, THREAD_START_ROUTINE start, void* parameter,
                    DWORD flags, DWORD* threadId);
// Lowest, below normal (-1), normal, above normal (1) and highest (2) are nice values 19, 10,
// 0, -5 and -10 of that one thread. Raising it above normal may need privileges.
BOOL SetThreadPriority(HANDLE thread, int priority);
BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode);
// The kernel's id of the calling thread (gettid).
DWORD GetCurrentThreadId();

// A thread as the monitor makes its helpers: a 16384-byte stack request and the lowest
// priority, applied by the thread itself before the routine runs.
HANDLE CreateLowPriorityThread(THREAD_START_ROUTINE start, void* parameter);

constexpr DWORD STILL_ACTIVE = 259;
