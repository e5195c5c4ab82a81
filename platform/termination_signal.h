// The signals that ask a program to end (SIGTERM, SIGHUP, SIGINT), taken by a thread that
// waits for them instead of by their default action, so that the program can end its work
// the way it chooses.
#pragma once

#include "platform/win_types.h"

// Blocks the three signals in the calling thread; threads it starts later inherit that. Call
// before the first thread starts, or a thread that has them unblocked takes their default
// action. Child processes start with every signal unblocked (see process.h).
void BlockTerminationSignals();
// Gives the three back to their default action in the calling thread.
void UnblockTerminationSignals();
// Waits up to timeoutMs of real time for one of the three; the signal's number, or 0 when
// none came. Only a blocked signal is taken here.
int WaitForTerminationSignal(DWORD timeoutMs);
// Ends the process by the signal's default action, as if it had never been caught, so that
// whoever started the program sees which signal ended it.
[[noreturn]] void EndByTerminationSignal(int signalNumber);
