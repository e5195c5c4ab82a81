// The one clock of the system. Tests may run it faster than real time: with a time scale of
// s, a wait of t ms lasts t / s real ms and the tick count advances s ms per real ms.
#pragma once

#include "platform/win_types.h"

// Milliseconds since an arbitrary start, wrapping at 2^32. Never goes back, also when the
// time scale changes.
DWORD GetTickCount();
// The same count without the wrap.
uint64_t GetTickCount64();
// Waits the given clock time.
void Sleep(DWORD milliseconds);
// Sets the time scale (>= 1; from $HARBRANE_TIME_SCALE when never set).
void SetClockScale(double scale);
double GetClockScale();
// The time scale that the text of $HARBRANE_TIME_SCALE stands for: a finite number >= 1, else 1.
double ParseClockScale(const char* text);
// Real milliseconds that a wait of the given clock time lasts (INFINITE stays INFINITE).
DWORD ScaleWaitToReal(DWORD milliseconds);

constexpr DWORD INFINITE = 0xFFFFFFFF;
