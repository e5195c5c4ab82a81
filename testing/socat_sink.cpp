// A real RAW peer for tests: socat listening on loopback and writing what it receives to a file.
#include "testing/socat_sink.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <vector>

#include "testing/loopback_port.h"

// Starts socat as a child process and follows it through its standard error, which serves both as
// the sign that it listens and as the log. Start spawns it and waits for that sign, Wait watches
// for its exit while draining the pipe, and Stop ends whatever is left and resets the fields. A
// positive pid_ means a child that has not been reaped; Wait and Stop both clear it after reaping,
// so neither signals or waits for a process that is already gone.
extern char** environ;

namespace {

using Steady = std::chrono::steady_clock;

constexpr const char* kSocat = "/usr/bin/socat";
constexpr int kListenWaitMs = 20000;

// Clamped at 0 because poll takes a negative timeout as waiting without limit.
int RemainingMs(Steady::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now());
  return left.count() > 0 ? int(left.count()) : 0;
}

}  // namespace

bool HaveSocat() {
  return access(kSocat, X_OK) == 0;
}

SocatSink::SocatSink(std::string path) : path_(std::move(path)) {
  if (!HaveSocat()) return;
  StartOnFreeLoopbackPort([this](WORD port) {
    // A failed Start can leave a child and open descriptors behind, so Stop must clear them before
    // another port is tried. log_ keeps the text of earlier tries.
    if (Start(port)) return true;
    Stop();
    return false;
  });
}

SocatSink::~SocatSink() {
  Stop();
}

bool SocatSink::Start(WORD port) {
  int pipeFds[2];
  // Both ends close when socat is executed, but the copy on its standard error does not inherit
  // the flag and stays open.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
  std::string listen = "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr";
  std::string open = "OPEN:" + path_ + ",creat";
  std::vector<char*> argv = {const_cast<char*>("socat"),
                             const_cast<char*>("-d"),
                             const_cast<char*>("-d"),
                             const_cast<char*>("-u"),
                             listen.data(),
                             open.data(),
                             nullptr};
  int spawned = posix_spawn(&pid_, kSocat, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // If this process kept the write end, the reads below would not see end of file when socat ends.
  close(pipeFds[1]);
  stderr_ = pipeFds[0];
  if (spawned != 0) {
    // After a failed spawn pid_ has no dependable value, and Stop would signal whatever it held.
    pid_ = -1;
    return false;
  }
  // A pidfd becomes readable when its process ends, so one poll can wait for exit and output
  // together.
  pidFd_ = int(syscall(SYS_pidfd_open, pid_, 0));

  // socat says "listening on" once its socket listens; its stderr closing means it ended.
  Steady::time_point deadline = Steady::now() + std::chrono::milliseconds(kListenWaitMs);
  // The whole log is searched because the phrase may arrive split over two reads.
  while (log_.find("listening on") == std::string::npos) {
    pollfd entry{stderr_, POLLIN, 0};
    int ready = poll(&entry, 1, RemainingMs(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    char buffer[512];
    ssize_t got = read(stderr_, buffer, sizeof(buffer));
    if (got <= 0) return false;
    log_.append(buffer, size_t(got));
  }
  port_ = port;
  return true;
}

// An end by SIGTERM (15) gives 143. Once a status has been returned pid_ is -1, so a further call
// returns -1.
int SocatSink::Wait(int timeoutMs) {
  if (pid_ <= 0) return -1;
  Steady::time_point deadline = Steady::now() + std::chrono::milliseconds(timeoutMs);
  // Keep its stderr drained while waiting for the process to end.
  for (;;) {
    int status = 0;
    pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      pid_ = -1;
      // What it said last may still be in the pipe: read it up to its end.
      char buffer[512];
      ssize_t got;
      while (stderr_ >= 0 && (got = read(stderr_, buffer, sizeof(buffer))) != 0) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        log_.append(buffer, size_t(got));
      }
      // With pid_ already cleared, this only closes the descriptors and resets port_, so ok() is
      // false from here on.
      Stop();
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // On a timeout the child and its descriptors are left as they are, so Wait can be called
    // again.
    if (done < 0 || RemainingMs(deadline) == 0) return -1;
    pollfd entries[2] = {{pidFd_, POLLIN, 0}, {stderr_, POLLIN, 0}};
    if (poll(entries, 2, RemainingMs(deadline)) > 0 && (entries[1].revents & POLLIN)) {
      char buffer[512];
      ssize_t got = read(stderr_, buffer, sizeof(buffer));
      if (got <= 0) {
        close(stderr_);
        stderr_ = -1;
      } else {
        log_.append(buffer, size_t(got));
      }
    }
    // With both descriptors gone nothing could wake poll before the deadline, so it gives up and
    // leaves the child to Stop.
    if (stderr_ < 0 && pidFd_ < 0) return -1;
  }
}

// Waits without a time limit after SIGTERM, so no zombie remains. Each field is reset, which makes
// a second call do nothing.
void SocatSink::Stop() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  if (pidFd_ >= 0) close(pidFd_);
  if (stderr_ >= 0) close(stderr_);
  pidFd_ = stderr_ = -1;
  port_ = 0;
}
