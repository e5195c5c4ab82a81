// The end of a thread or a process as a waitable state: not yet, or ended with a code.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/handle.h"

class Completion {
 public:
  void finish(DWORD code) {
    std::lock_guard<std::mutex> lock(mutex_);
    code_ = code;
    done_ = true;
    changed_.notify_all();
  }

  // The exit code once ended, else `running` (STILL_ACTIVE for the callers).
  DWORD code(DWORD running) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return done_ ? code_ : running;
  }

  DWORD waitReal(DWORD realMilliseconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    auto ended = [this] { return done_; };
    if (realMilliseconds == INFINITE) {
      changed_.wait(lock, ended);
      return WAIT_OBJECT_0;
    }
    return changed_.wait_for(lock, std::chrono::milliseconds(realMilliseconds), ended)
               ? WAIT_OBJECT_0
               : WAIT_TIMEOUT;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool done_ = false;
  DWORD code_ = 0;
};
