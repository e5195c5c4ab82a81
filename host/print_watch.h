// The thread beside a running print: a termination signal (SIGTERM, SIGHUP, SIGINT) cancels
// the job as "harbrane cancel" does, and the job's status text is shown whenever the port
// monitor changes it (when the progress wants it).
#pragma once

#include <mutex>
#include <string>

#include "host/print_progress.h"
#include "platform/handle.h"
#include "platform/termination_signal.h"

class PrintWatch {
 public:
  // Starts the thread; progress must outlive the watch.
  explicit PrintWatch(PrintProgress* progress);
  // Stops the thread at once and waits for it.
  ~PrintWatch();
  PrintWatch(const PrintWatch&) = delete;
  PrintWatch& operator=(const PrintWatch&) = delete;

  // The job a signal cancels and whose status text is shown; 0 for none. A signal that came
  // before is applied to the job at once.
  void Attach(DWORD jobId);
  // The first termination signal that came, or 0.
  int signal();

 private:
  static DWORD Run(void* watch);
  void OnSignal(int signalNumber);
  void ShowStatusText();

  PrintProgress* progress_;
  TerminationSignalWait wait_;
  std::mutex mutex_;
  DWORD jobId_ = 0;  // guarded by mutex_
  int signal_ = 0;   // guarded by mutex_
  std::u16string shownText_;
  UniqueHandle thread_;
};
