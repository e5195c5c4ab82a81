// The signals that ask a program to end (SIGTERM, SIGHUP, SIGINT), taken by a thread that
// waits for them instead of by their default action, so that the program can end its work
// the way it chooses.
#pragma once

#include "platform/clock.h"
#include "platform/win_types.h"

// Blocks the three signals in the calling thread; threads it starts later inherit that. Call
// before the first thread starts, or a thread that has them unblocked takes their default
// action. Child processes start with every signal unblocked (see process.h).
void BlockTerminationSignals();
// Gives the three back to their default action in the calling thread.
void UnblockTerminationSignals();
// Ends the process by the signal's default action, as if it had never been caught, so that
// whoever started the program sees which signal ended it.
[[noreturn]] void EndByTerminationSignal(int signalNumber);

// What TerminationSignalWait::Wait returns once Wake was called and no signal is pending.
constexpr int kTerminationWaitWoken = -1;

// A wait for the three signals that another thread can end at once. Only a signal that is
// blocked in every thread is taken here (see BlockTerminationSignals).
class TerminationSignalWait {
 public:
  TerminationSignalWait();
  ~TerminationSignalWait();
  TerminationSignalWait(const TerminationSignalWait&) = delete;
  TerminationSignalWait& operator=(const TerminationSignalWait&) = delete;

  // False when the wait could not be set up (no descriptors left); Wait then only times out.
  bool valid() const { return signals_ >= 0 && wake_ >= 0; }
  // Waits up to timeoutMs of real time (INFINITE: no limit). The number of a signal that
  // came, else kTerminationWaitWoken once Wake was called, else 0 when the time passed. A
  // pending signal always comes before the wake, so none is lost to it.
  int Wait(DWORD timeoutMs);
  // Ends the wait under way at once, and every later one; safe from any thread.
  void Wake();

 private:
  int signals_ = -1;  // signalfd of the three
  int wake_ = -1;     // eventfd, readable from the first Wake on
};
