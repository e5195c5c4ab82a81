// The thread beside a running print: signals that cancel the job, and its status text.
#include "host/print_watch.h"

#include "host/spooler_store.h"
#include "platform/clock.h"
#include "platform/thread.h"

namespace {

// How long one wait for a signal lasts, and so how often the status text is read.
constexpr DWORD kWatchInterval = 250;  // ms of real time

}  // namespace

PrintWatch::PrintWatch(PrintProgress* progress) : progress_(progress) {
  if (wait_.valid())
    thread_ = UniqueHandle(CreateThread(nullptr, 0, &PrintWatch::Run, this, 0, nullptr));
  // Without the thread nobody takes the signals: they keep their default action.
  if (!thread_.get()) UnblockTerminationSignals();
}

PrintWatch::~PrintWatch() {
  wait_.Wake();
  if (thread_.get()) WaitForSingleObject(thread_.get(), INFINITE);
}

void PrintWatch::Attach(DWORD jobId) {
  std::lock_guard lock(mutex_);
  jobId_ = jobId;
  if (jobId_ && signal_) SetSpoolerJobStatus(jobId_, JOB_STATUS_DELETING, 0);
}

int PrintWatch::signal() {
  std::lock_guard lock(mutex_);
  return signal_;
}

DWORD PrintWatch::Run(void* parameter) {
  auto* watch = static_cast<PrintWatch*>(parameter);
  // Only a blocked signal is taken by the wait.
  BlockTerminationSignals();
  // The wake that stops the watch comes after every signal still pending, so none is lost:
  // the program ends by it all the same.
  for (;;) {
    int taken = watch->wait_.Wait(kWatchInterval);
    if (taken == kTerminationWaitWoken) return 0;
    if (taken) watch->OnSignal(taken);
    if (watch->progress_->WantsStatusText()) watch->ShowStatusText();
  }
}

// The first signal cancels the job, which then ends as any cancelled job does: its
// connection aborted, its record removed. A second one ends the program at once.
void PrintWatch::OnSignal(int signalNumber) {
  std::lock_guard lock(mutex_);
  if (signal_) {
    if (jobId_) DeleteSpoolerJob(jobId_);
    EndByTerminationSignal(signalNumber);
  }
  signal_ = signalNumber;
  if (jobId_) SetSpoolerJobStatus(jobId_, JOB_STATUS_DELETING, 0);
}

void PrintWatch::ShowStatusText() {
  DWORD jobId;
  {
    std::lock_guard lock(mutex_);
    jobId = jobId_;
  }
  SpoolerJob job;
  if (!jobId || !GetSpoolerJob(jobId, &job) || job.statusText == shownText_) return;
  shownText_ = job.statusText;
  progress_->ShowStatusText(jobId, shownText_);
}
