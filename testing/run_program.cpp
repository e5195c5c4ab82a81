// Running a program of the build from a test, with its output captured.
#include "testing/run_program.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

// Runs a child process to its end with pipes as its three standard streams. SpawnVectors prepares
// the argument and environment arrays, RunProgram hands them to posix_spawn, and a single poll
// loop then feeds the input and gathers both outputs before the child is reaped. The arrays point
// into strings owned by the SpawnVectors object, which therefore has to outlive the spawn call. A
// result whose status is still -1 means that no child was started.
extern char** environ;

SpawnVectors::SpawnVectors(const std::string& program, const std::vector<std::string>& arguments,
                           const std::vector<std::string>& environment)
    : argText_{program} {
  argText_.insert(argText_.end(), arguments.begin(), arguments.end());
  // An extra entry replaces the inherited one of its name: getenv takes the first.
  auto replaced = [&](const char* entry) {
    // For the inherited "PATH=/bin" the name length is 4: an extra "PATH=/x" has its '=' at index
    // 4 and replaces it, while "PATHEXT=1" has an 'E' there and does not.
    const char* equals = std::strchr(entry, '=');
    size_t nameLength = equals ? size_t(equals - entry) : std::strlen(entry);
    for (const std::string& extra : environment) {
      if (extra.size() > nameLength && extra[nameLength] == '=' &&
          extra.compare(0, nameLength, entry, nameLength) == 0) {
        return true;
      }
    }
    return false;
  };
  for (char** entry = environ; *entry; ++entry) {
    if (!replaced(*entry)) envText_.push_back(*entry);
  }
  envText_.insert(envText_.end(), environment.begin(), environment.end());
  // Pointers are taken only once both text vectors are complete, because growth moves the strings
  // and would leave earlier pointers dangling.
  for (std::string& text : argText_) argv_.push_back(text.data());
  argv_.push_back(nullptr);
  for (std::string& text : envText_) envp_.push_back(text.data());
  envp_.push_back(nullptr);
}

std::string GetBuildBinFolder() {
  const char* folder = std::getenv("HARBRANE_BIN");
  return folder ? folder : ".";
}

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment, const std::string& input) {
  ProgramResult result;
  // A program that exits before reading all its input must not kill the test.
  signal(SIGPIPE, SIG_IGN);
  int in[2], out[2], err[2];
  if (pipe(in) || pipe(out) || pipe(err)) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  // A child that kept in[1] would hold its own standard input open and never read its end.
  for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) {
    posix_spawn_file_actions_addclose(&actions, fd);
  }

  SpawnVectors vectors(program, arguments, environment);
  pid_t pid = 0;
  int spawned =
      posix_spawn(&pid, program.c_str(), &actions, nullptr, vectors.argv(), vectors.envp());
  posix_spawn_file_actions_destroy(&actions);
  // Once the parent drops the child's ends, reads of out[0] and err[0] can reach end of file.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // posix_spawn returns the error number itself, so errno is not consulted.
  if (spawned != 0) {
    close(in[1]), close(out[0]), close(err[0]);
    result.err = std::strerror(spawned);
    return result;
  }
  // Feed the input and collect both outputs without letting either pipe fill up.
  size_t written = 0;
  // Empty input is closed at once so that the child reads end of file; poll ignores an entry whose
  // descriptor is -1.
  if (input.empty()) close(in[1]), in[1] = -1;
  pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
  int open = 2;
  while (open > 0 || fds[2].fd >= 0) {
    if (poll(fds, 3, -1) < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      // POLLHUP also leads to a read, whose 0 closes the entry; otherwise poll would keep
      // returning at once for it.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buffer[4096];
      ssize_t got = read(fds[i].fd, buffer, sizeof(buffer));
      if (got <= 0) {
        close(fds[i].fd), fds[i].fd = -1, --open;
      } else {
        (i == 0 ? result.out : result.err).append(buffer, size_t(got));
      }
    }
    if (fds[2].fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t sent = write(fds[2].fd, input.data() + written, input.size() - written);
      if (sent > 0) written += size_t(sent);
      // A failed write, such as EPIPE from a child that stopped reading, ends the feeding but not
      // the collecting of output.
      if (sent <= 0 || written == input.size()) close(fds[2].fd), fds[2].fd = -1;
    }
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child killed by signal 9 gives 137.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}
