// Child processes: posix_spawn without a shell, and a reaper thread per child for the exit.
#include "platform/process.h"
#include "platform/system_error.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string_view>

#include "platform/completion.h"
#include "platform/thread.h"

extern char** environ;

namespace {

struct ProcessState {
  pid_t pid = 0;
  Completion completion;
};

class ProcessObject final : public KernelObject {
 public:
  explicit ProcessObject(std::shared_ptr<ProcessState> state) : state_(std::move(state)) {}
  DWORD waitReal(DWORD realMilliseconds) override {
    return state_->completion.waitReal(realMilliseconds);
  }
  ProcessState& state() { return *state_; }

 private:
  std::shared_ptr<ProcessState> state_;
};

ProcessObject* ProcessFromHandle(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return nullptr;
  return dynamic_cast<ProcessObject*>(static_cast<KernelObject*>(handle));
}

DWORD ExitCodeFromStatus(int status) {
  if (WIFEXITED(status)) return DWORD(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return DWORD(128 + WTERMSIG(status));
  return 255;
}

// Waits for this one child only (never for any child), so that other children of the
// process stay for their own owners to reap; every waiter of the handle waits on the state.
DWORD ReapChild(void* raw) {
  std::unique_ptr<std::shared_ptr<ProcessState>> holder(
      static_cast<std::shared_ptr<ProcessState>*>(raw));
  ProcessState& state = **holder;
  int status = 0;
  pid_t result;
  do {
    result = waitpid(state.pid, &status, 0);
  } while (result < 0 && errno == EINTR);
  // ECHILD: someone else reaped it (or children are ignored); its status is lost.
  state.completion.finish(result == state.pid ? ExitCodeFromStatus(status) : 255);
  return 0;
}

DWORD ErrorFromSpawn(int error) {
  if (error == EAGAIN) return ERROR_NOT_ENOUGH_MEMORY;  // no room for another process
  return SystemErrorFromErrno(error, ERROR_INVALID_PARAMETER);
}

// Attributes for the child: no blocked signals and default dispositions, whatever this
// process set for itself (an ignored SIGPIPE, say).
class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawnattr_init(&attributes_);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes_, &none);
    posix_spawnattr_setsigdefault(&attributes_, &all);
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawn_file_actions_init(&actions_);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // Only the standard streams go to the child, not sockets or lock files of ours.
    posix_spawn_file_actions_addclosefrom_np(&actions_, 3);
#endif
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  const posix_spawnattr_t* attributes() const {
    return &attributes_;
  }
  const posix_spawn_file_actions_t* actions() const {
    return &actions_;
  }

 private:
  posix_spawnattr_t attributes_;
  posix_spawn_file_actions_t actions_;
};

}  // namespace

HANDLE StartProcess(const std::string& program, const std::vector<std::string>& arguments,
                    const std::vector<std::string>& environment) {
  if (program.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  std::vector<char*> argv;
  if (arguments.empty()) argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  // This environment without the variables given anew, then those.
  std::vector<char*> envp;
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string_view text(*entry);
    bool replaced = false;
    for (const std::string& given : environment) {
      size_t equals = given.find('=');
      if (equals != std::string::npos && text.size() > equals &&
          text.substr(0, equals + 1) == std::string_view(given).substr(0, equals + 1)) {
        replaced = true;
      }
    }
    if (!replaced) envp.push_back(*entry);
  }
  for (const std::string& given : environment) envp.push_back(const_cast<char*>(given.c_str()));
  envp.push_back(nullptr);

  SpawnSetup setup;
  pid_t pid = 0;
  int error = posix_spawn(&pid, program.c_str(), setup.actions(), setup.attributes(), argv.data(),
                          envp.data());
  if (error != 0) {
    SetLastError(ErrorFromSpawn(error));
    return nullptr;
  }
  auto state = std::make_shared<ProcessState>();
  state->pid = pid;
  auto* holder = new std::shared_ptr<ProcessState>(state);
  HANDLE reaper = CreateThread(nullptr, 16384, ReapChild, holder, 0, nullptr);
  if (!reaper) {
    // Without a reaper nobody would learn of the exit: end the child rather than leak it.
    delete holder;
    kill(pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  CloseHandle(reaper);
  return new ProcessObject(std::move(state));
}

BOOL GetExitCodeProcess(HANDLE process, DWORD* exitCode) {
  ProcessObject* object = ProcessFromHandle(process);
  if (!object || !exitCode) {
    SetLastError(object ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *exitCode = object->state().completion.code(STILL_ACTIVE);
  return TRUE;
}

DWORD GetProcessId(HANDLE process) {
  ProcessObject* object = ProcessFromHandle(process);
  return object ? DWORD(object->state().pid) : 0;
}

BOOL TerminateProcess(HANDLE process) {
  ProcessObject* object = ProcessFromHandle(process);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // A process that has ended (and may be reaped) is not signalled: its id may be another's.
  if (object->state().completion.code(STILL_ACTIVE) != STILL_ACTIVE) return TRUE;
  return kill(object->state().pid, SIGTERM) == 0 || errno == ESRCH;
}
