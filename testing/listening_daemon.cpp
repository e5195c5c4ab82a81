// Starting a daemon of a test peer and waiting until it listens on loopback.
#include "testing/listening_daemon.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "testing/loopback_port.h"

extern char** environ;

pid_t StartListeningDaemon(const char* program, std::vector<std::string> argv,
                           const std::string& outputPath, WORD port,
                           std::chrono::milliseconds wait) {
  std::vector<char*> pointers;
  for (std::string& argument : argv) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = -1;
  if (posix_spawn(&pid, program, &actions, nullptr, pointers.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  if (pid <= 0) return -1;

  using Steady = std::chrono::steady_clock;
  Steady::time_point deadline = Steady::now() + wait;
  while (Steady::now() < deadline) {
    if (waitpid(pid, nullptr, WNOHANG) != 0) return -1;  // it ended: the port was taken
    if (IsListening(port)) return pid;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  return -1;
}
