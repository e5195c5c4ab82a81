// The signals that ask a program to end, read by a waiting thread from a signal descriptor
// polled together with an event descriptor that ends the wait.
#include "platform/termination_signal.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>

namespace {

sigset_t TerminationSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  sigaddset(&set, SIGINT);
  return set;
}

int PollTimeout(DWORD timeoutMs) {
  if (timeoutMs == INFINITE) return -1;
  return timeoutMs > DWORD(INT_MAX) ? INT_MAX : int(timeoutMs);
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

TerminationSignalWait::TerminationSignalWait() {
  sigset_t set = TerminationSet();
  signals_ = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
  wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

TerminationSignalWait::~TerminationSignalWait() {
  if (signals_ >= 0) close(signals_);
  if (wake_ >= 0) close(wake_);
}

int TerminationSignalWait::Wait(DWORD timeoutMs) {
  pollfd watched[2] = {{signals_, POLLIN, 0}, {wake_, POLLIN, 0}};
  for (;;) {
    int ready = poll(watched, 2, PollTimeout(timeoutMs));
    // An interruption by another signal waits again; the time spent is lost, which only
    // makes this wait a little longer.
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return 0;
    if (watched[0].revents & POLLIN) {
      signalfd_siginfo taken;
      if (read(signals_, &taken, sizeof taken) == ssize_t(sizeof taken))
        return int(taken.ssi_signo);
    }
    // The wake's count is never read away: it stays readable for every later wait.
    if (watched[1].revents & POLLIN) return kTerminationWaitWoken;
    // A signal that another thread took first leaves nothing to read: wait on. An error on
    // a descriptor ends the wait as if the time had passed.
    if (!(watched[0].revents & POLLIN)) return 0;
  }
}

void TerminationSignalWait::Wake() {
  uint64_t one = 1;
  // Only a count at its limit refuses the write, and that one is readable already.
  [[maybe_unused]] ssize_t written = write(wake_, &one, sizeof one);
}
