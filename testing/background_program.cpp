// A program of the build running beside a test: its standard output and error go to files.
#include "testing/background_program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "testing/run_program.h"

// Spawns a program with its streams redirected to files or given descriptors, then follows it
// through two fields. pid_ is positive only while there is a child to reap. running() notices the
// end: it reaps the child without blocking, clears pid_ and stores the status that Wait returns. A
// failed spawn leaves both fields at -1, so started() is false and Wait returns -1 at once.
BackgroundProgram::BackgroundProgram(const std::string& program,
                                     const std::vector<std::string>& arguments,
                                     const std::vector<std::string>& environment,
                                     const std::string& outputs, int stderrFd, int stdinFd)
    : errPath_(outputs + ".err") {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdinFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, stdinFd, STDIN_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (outputs + ".out").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (stderrFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, stderrFd, STDERR_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  SpawnVectors vectors(program, arguments, environment);
  if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, vectors.argv(), vectors.envp()) != 0) {
    pid_ = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
}

BackgroundProgram::~BackgroundProgram() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    // SIGKILL cannot be caught, so this wait is short; without it the child would remain as a
    // zombie.
    waitpid(pid_, nullptr, 0);
  }
}

bool BackgroundProgram::running() {
  if (pid_ <= 0) return false;
  int status = 0;
  pid_t done = waitpid(pid_, &status, WNOHANG);
  if (done == 0) return true;
  pid_ = -1;
  // An exit with 3 gives 3; an end by SIGKILL, signal 9, gives 137.
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return false;
}

int BackgroundProgram::Wait(int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (running()) {
    if (std::chrono::steady_clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return status_;
}

void BackgroundProgram::Signal(int signalNumber) {
  // A reaped pid may come to belong to another process. running() clears pid_ on reaping, so the
  // signal can reach no process but this child.
  if (running()) kill(pid_, signalNumber);
}

void BackgroundProgram::Kill() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  // Reaps the child and keeps its status, so that running() is false afterwards.
  Wait();
}

std::string BackgroundProgram::err() const {
  std::ifstream in(errPath_, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}
