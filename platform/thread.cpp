// Threads on pthreads: a handle signalled at the end, exit codes and per-thread nice values.
#include "platform/thread.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>

#include "platform/completion.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define HARBRANE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define HARBRANE_SANITIZED 1
#endif
#endif

namespace {

// The stack request is honoured as a minimum only: the C library (the resolver, formatted
// output) and, more so, the sanitizers' instrumented frames need far more than the 16 KiB
// that the monitor asks for, so no thread gets less than this.
#ifdef HARBRANE_SANITIZED
constexpr size_t kStackFloor = 1024 * 1024;
#else
constexpr size_t kStackFloor = 256 * 1024;
#endif

size_t StackSizeFor(size_t requested) {
  size_t size = std::max({requested, size_t(PTHREAD_STACK_MIN), size_t(64 * 1024), kStackFloor});
  long page = sysconf(_SC_PAGESIZE);
  size_t pageSize = page > 0 ? size_t(page) : 4096;
  return (size + pageSize - 1) / pageSize * pageSize;
}

bool NiceForPriority(int priority, int* nice) {
  switch (priority) {
    case THREAD_PRIORITY_LOWEST:
      *nice = 19;
      return true;
    case -1:
      *nice = 10;
      return true;
    case THREAD_PRIORITY_NORMAL:
      *nice = 0;
      return true;
    case 1:
      *nice = -5;
      return true;
    case 2:
      *nice = -10;
      return true;
    default:
      return false;
  }
}

// Shared by the handle and the running thread, so that either may go first.
struct ThreadState {
  THREAD_START_ROUTINE start = nullptr;
  void* parameter = nullptr;
  Completion completion;

  // The kernel id while the thread runs, and a nice value not yet applied.
  std::mutex mutex;
  std::condition_variable started;
  pid_t tid = 0;
  bool ended = false;
  bool hasNice = false;
  int nice = 0;
};

class ThreadObject final : public KernelObject {
 public:
  explicit ThreadObject(std::shared_ptr<ThreadState> state) : state_(std::move(state)) {}
  DWORD waitReal(DWORD realMilliseconds) override {
    return state_->completion.waitReal(realMilliseconds);
  }
  ThreadState& state() { return *state_; }

 private:
  std::shared_ptr<ThreadState> state_;
};

ThreadObject* ThreadFromHandle(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return nullptr;
  return dynamic_cast<ThreadObject*>(static_cast<KernelObject*>(handle));
}

void* RunThread(void* raw) {
  std::unique_ptr<std::shared_ptr<ThreadState>> holder(
      static_cast<std::shared_ptr<ThreadState>*>(raw));
  ThreadState& state = **holder;
  pid_t tid = gettid();
  {
    std::lock_guard<std::mutex> lock(state.mutex);
    state.tid = tid;
    if (state.hasNice) setpriority(PRIO_PROCESS, id_t(tid), state.nice);
    state.started.notify_all();
  }
  DWORD code = state.start(state.parameter);
  {
    // From here on the id may be reused by another thread, so no one applies a nice to it.
    std::lock_guard<std::mutex> lock(state.mutex);
    state.ended = true;
  }
  state.completion.finish(code);
  return nullptr;
}

HANDLE StartThread(size_t stackSize, THREAD_START_ROUTINE start, void* parameter, const int* nice,
                   DWORD* threadId) {
  if (!start) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto state = std::make_shared<ThreadState>();
  state->start = start;
  state->parameter = parameter;
  if (nice) {
    state->hasNice = true;
    state->nice = *nice;
  }
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Detached: closing the handle lets the thread run on, and nothing joins it.
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_attr_setstacksize(&attributes, StackSizeFor(stackSize));
  auto* holder = new std::shared_ptr<ThreadState>(state);
  pthread_t thread;
  int error = pthread_create(&thread, &attributes, RunThread, holder);
  pthread_attr_destroy(&attributes);
  if (error != 0) {
    delete holder;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (threadId) {
    std::unique_lock<std::mutex> lock(state->mutex);
    state->started.wait(lock, [&] { return state->tid != 0; });
    *threadId = DWORD(state->tid);
  }
  return new ThreadObject(std::move(state));
}

}  // namespace

HANDLE CreateThread(void* /*security*/, size_t stackSize, THREAD_START_ROUTINE start,
                    void* parameter, DWORD /*flags*/, DWORD* threadId) {
  return StartThread(stackSize, start, parameter, nullptr, threadId);
}

HANDLE CreateLowPriorityThread(THREAD_START_ROUTINE start, void* parameter) {
  int nice = 19;
  return StartThread(16384, start, parameter, &nice, nullptr);
}

BOOL SetThreadPriority(HANDLE thread, int priority) {
  ThreadObject* object = ThreadFromHandle(thread);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  int nice = 0;
  if (!NiceForPriority(priority, &nice)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ThreadState& state = object->state();
  std::lock_guard<std::mutex> lock(state.mutex);
  if (state.ended) return TRUE;
  // Not started yet: the thread applies it itself first thing. Running: Linux keeps the nice
  // value per thread, so setting it on the thread's id changes that thread only.
  state.hasNice = true;
  state.nice = nice;
  if (state.tid != 0 && setpriority(PRIO_PROCESS, id_t(state.tid), nice) != 0) {
    SetLastError(errno == EACCES || errno == EPERM ? ERROR_ACCESS_DENIED : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode) {
  ThreadObject* object = ThreadFromHandle(thread);
  if (!object || !exitCode) {
    SetLastError(object ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *exitCode = object->state().completion.code(STILL_ACTIVE);
  return TRUE;
}

DWORD GetCurrentThreadId() {
  return DWORD(gettid());
}
