// Critical sections, events on condition variables, and mutexes held as flock'ed lock files.
#include "platform/sync.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>

#include "platform/environment.h"
#include "platform/private_folder.h"
#include "platform/text.h"
#include "platform/thread.h"

void InitializeCriticalSection(CRITICAL_SECTION* /*section*/) {}
void DeleteCriticalSection(CRITICAL_SECTION* /*section*/) {}
void EnterCriticalSection(CRITICAL_SECTION* section) {
  section->mutex.lock();
}
void LeaveCriticalSection(CRITICAL_SECTION* section) {
  section->mutex.unlock();
}

namespace {

using Steady = std::chrono::steady_clock;

// ---- Events ----

struct EventState {
  std::mutex mutex;
  std::condition_variable changed;
  bool manualReset = false;
  bool signalled = false;
};

class EventObject final : public KernelObject {
 public:
  explicit EventObject(std::shared_ptr<EventState> state) : state_(std::move(state)) {}

  DWORD waitReal(DWORD realMilliseconds) override {
    EventState& s = *state_;
    std::unique_lock<std::mutex> lock(s.mutex);
    auto set = [&s] { return s.signalled; };
    if (realMilliseconds == INFINITE) {
      s.changed.wait(lock, set);
    } else if (!s.changed.wait_for(lock, std::chrono::milliseconds(realMilliseconds), set)) {
      return WAIT_TIMEOUT;
    }
    // An auto-reset event is taken by the one waiter that sees it set; waiters woken with it
    // find it clear and wait on.
    if (!s.manualReset) s.signalled = false;
    return WAIT_OBJECT_0;
  }

  void set(bool signalled) {
    EventState& s = *state_;
    std::lock_guard<std::mutex> lock(s.mutex);
    s.signalled = signalled;
    if (!signalled) return;
    if (s.manualReset) {
      s.changed.notify_all();
    } else {
      s.changed.notify_one();
    }
  }

 private:
  std::shared_ptr<EventState> state_;
};

// Named events of this process, alive while a handle holds them.
std::mutex gNamedEventsLock;
std::map<std::u16string, std::weak_ptr<EventState>>& NamedEvents() {
  static auto* events = new std::map<std::u16string, std::weak_ptr<EventState>>;
  return *events;
}

EventObject* EventFromHandle(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return nullptr;
  return dynamic_cast<EventObject*>(static_cast<KernelObject*>(handle));
}

// ---- Mutexes ----

// Polling interval while another open file description holds the lock file.
constexpr auto kLockPoll = std::chrono::milliseconds(5);

// Ownership is flock(LOCK_EX) on this handle's own open file description, so handles
// exclude each other across processes and within one. Within the handle, an owner thread and
// a count make it recursive and keep other threads of the process out.
class MutexObject final : public KernelObject {
 public:
  explicit MutexObject(int fd) : fd_(fd) {}
  ~MutexObject() override {
    if (fd_ < 0) return;
    if (count_ > 0) flock(fd_, LOCK_UN);
    close(fd_);
  }

  DWORD waitReal(DWORD realMilliseconds) override {
    DWORD me = GetCurrentThreadId();
    std::optional<Steady::time_point> deadline;
    if (realMilliseconds != INFINITE)
      deadline = Steady::now() + std::chrono::milliseconds(realMilliseconds);
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      if (owner_ == me) {
        ++count_;
        return WAIT_OBJECT_0;
      }
      if (owner_ == 0 && takeLocked(me)) return WAIT_OBJECT_0;
      Steady::time_point now = Steady::now();
      if (deadline && now >= *deadline) return WAIT_TIMEOUT;
      // A release through this handle wakes us; one elsewhere is only seen by polling.
      bool polling = owner_ == 0 && fd_ >= 0;
      if (polling) {
        auto slice = deadline ? std::min<Steady::duration>(kLockPoll, *deadline - now) : kLockPoll;
        changed_.wait_for(lock, slice);
      } else if (deadline) {
        changed_.wait_until(lock, *deadline);
      } else {
        changed_.wait(lock);
      }
    }
  }

  bool tryTake() {
    std::lock_guard<std::mutex> lock(mutex_);
    return owner_ == 0 && takeLocked(GetCurrentThreadId());
  }

  BOOL release() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (owner_ != GetCurrentThreadId()) {
      SetLastError(ERROR_NOT_OWNER);
      return FALSE;
    }
    if (--count_ == 0) {
      if (fd_ >= 0) flock(fd_, LOCK_UN);
      owner_ = 0;
      changed_.notify_all();
    }
    return TRUE;
  }

 private:
  bool takeLocked(DWORD me) {
    if (fd_ >= 0) {
      int result;
      do {
        result = flock(fd_, LOCK_EX | LOCK_NB);
      } while (result != 0 && errno == EINTR);
      if (result != 0) return false;
    }
    owner_ = me;
    count_ = 1;
    return true;
  }

  int fd_;
  std::mutex mutex_;
  std::condition_variable changed_;
  DWORD owner_ = 0;
  DWORD count_ = 0;
};

MutexObject* MutexFromHandle(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return nullptr;
  return dynamic_cast<MutexObject*>(static_cast<KernelObject*>(handle));
}

std::string RuntimeFolderPath() {
  const char* runtime = GetTrustedEnvironment("XDG_RUNTIME_DIR");
  if (runtime && *runtime) return std::string(runtime) + "/harbrane";
  return TemporaryBase() + "/harbrane-" + std::to_string(geteuid());
}

// "mutex-" and the UTF-8 name with every byte outside [A-Za-z0-9._-] as %XX: no "/" can
// remain and the prefix keeps "." and ".." from being names of their own.
std::string LockFileName(const char16_t* name) {
  std::string result = "mutex-";
  for (unsigned char c : Utf8FromWide(name)) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '.' || c == '_' || c == '-';
    if (plain) {
      result += char(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      result += escaped;
    }
  }
  return result;
}

// Every open handle holds a shared OFD lock on the first byte (independent of the flock that
// stands for ownership). Getting the exclusive one first shows that no other handle to the
// name is open; it then turns into the shared one at once.
bool MarkOpenAndCheckOthers(int fd) {
  struct flock range = {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  range.l_start = 0;
  range.l_len = 1;
  bool alone = fcntl(fd, F_OFD_SETLK, &range) == 0;
  range.l_type = F_RDLCK;
  // Another handle's exclusive probe lasts only a moment, so waiting for it is short.
  while (fcntl(fd, alone ? F_OFD_SETLK : F_OFD_SETLKW, &range) != 0 && errno == EINTR) {
  }
  return !alone;
}

int OpenLockFile(const char16_t* name) {
  std::string fileName = LockFileName(name);
  if (fileName.size() > 250) {
    SetLastError(ERROR_INVALID_NAME);
    return -1;
  }
  int folder = OpenPrivateFolder(RuntimeFolderPath());
  if (folder < 0) return -1;
  int fd = openat(folder, fileName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  close(folder);
  struct stat info;
  if (fd >= 0 && (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
    close(fd);
    fd = -1;
  }
  if (fd < 0) SetLastError(ERROR_ACCESS_DENIED);
  return fd;
}

}  // namespace

HANDLE CreateEventW(void* /*security*/, BOOL manualReset, BOOL initialState, const char16_t* name) {
  if (!name || !*name) {
    auto state = std::make_shared<EventState>();
    state->manualReset = manualReset != FALSE;
    state->signalled = initialState != FALSE;
    SetLastError(ERROR_SUCCESS);
    return new EventObject(std::move(state));
  }
  std::lock_guard<std::mutex> lock(gNamedEventsLock);
  std::weak_ptr<EventState>& slot = NamedEvents()[std::u16string(name)];
  std::shared_ptr<EventState> state = slot.lock();
  if (state) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return new EventObject(std::move(state));
  }
  state = std::make_shared<EventState>();
  state->manualReset = manualReset != FALSE;
  state->signalled = initialState != FALSE;
  slot = state;
  SetLastError(ERROR_SUCCESS);
  return new EventObject(std::move(state));
}

BOOL SetEvent(HANDLE event) {
  EventObject* object = EventFromHandle(event);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  object->set(true);
  return TRUE;
}

BOOL ResetEvent(HANDLE event) {
  EventObject* object = EventFromHandle(event);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  object->set(false);
  return TRUE;
}

HANDLE CreateMutexW(void* /*security*/, BOOL initialOwner, const char16_t* name) {
  bool existed = false;
  int fd = -1;
  if (name && *name) {
    fd = OpenLockFile(name);
    if (fd < 0) return nullptr;
    existed = MarkOpenAndCheckOthers(fd);
  }
  auto* mutex = new MutexObject(fd);
  if (initialOwner) mutex->tryTake();
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return mutex;
}

BOOL ReleaseMutex(HANDLE mutex) {
  MutexObject* object = MutexFromHandle(mutex);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return object->release();
}
