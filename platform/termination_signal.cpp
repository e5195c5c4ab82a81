// The signals that ask a program to end, taken by a waiting thread.
#include "platform/termination_signal.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace {

sigset_t TerminationSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  sigaddset(&set, SIGINT);
  return set;
}

}  // namespace

void BlockTerminationSignals() {
  sigset_t set = TerminationSet();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void UnblockTerminationSignals() {
  sigset_t set = TerminationSet();
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

int WaitForTerminationSignal(DWORD timeoutMs) {
  sigset_t set = TerminationSet();
  timespec timeout{time_t(timeoutMs / 1000), long(timeoutMs % 1000) * 1000000L};
  for (;;) {
    int taken = sigtimedwait(&set, nullptr, &timeout);
    if (taken > 0) return taken;
    // An interruption by another signal waits again; the time spent is lost, which only
    // makes this wait a little longer.
    if (errno != EINTR) return 0;
  }
}

void EndByTerminationSignal(int signalNumber) {
  signal(signalNumber, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signalNumber);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  raise(signalNumber);
  // Not reached for the three signals; anything else still ends here.
  _exit(128 + signalNumber);
}
