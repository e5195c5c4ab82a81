// A real line printer daemon for tests, started by scripts/lpd_peer.sh on loopback.
#include "testing/lpd_daemon.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <thread>

#include "testing/loopback_port.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

std::string LpdPeerScript() {
  return (std::filesystem::path(__FILE__).parent_path().parent_path() / "scripts/lpd_peer.sh")
      .string();
}

LpdDaemon::LpdDaemon(const TempDir& dir, const std::string& name,
                     std::vector<std::string> arguments)
    : folder_(dir.file(name)), port_(FreeLoopbackPort()) {
  // The daemons drop to their own users (lp, daemon), which must reach the queue inside.
  chmod(dir.path().c_str(), 0755);
  arguments.insert(arguments.begin() + 1, {folder_, std::to_string(port_)});
  arguments.insert(arguments.begin(), LpdPeerScript());
  std::vector<char*> argv;
  std::string shell = "/bin/bash";
  argv.push_back(shell.data());
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::string output = folder_ + ".out";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  if (posix_spawn(&pid_, "/bin/bash", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
}

LpdDaemon::~LpdDaemon() {
  if (pid_ <= 0) return;
  // The script has become unshare: its end ends the namespace and every process in it.
  kill(pid_, SIGKILL);
  Reap(std::chrono::seconds(10));
  Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
  while (IsListening(port_) && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

bool LpdDaemon::WaitReady(std::string* why) {
  // Long enough that only a broken daemon reaches it on a heavily loaded machine.
  Clock::time_point deadline = Clock::now() + std::chrono::seconds(200);
  while (pid_ > 0 && Clock::now() < deadline) {
    if (IsListening(port_)) return true;
    if (Reap(std::chrono::milliseconds(0))) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  *why = "the daemon did not start: " + output();
  return false;
}

bool LpdDaemon::Reap(std::chrono::milliseconds within) {
  Clock::time_point deadline = Clock::now() + within;
  for (;;) {
    int status = 0;
    pid_t ended = waitpid(pid_, &status, WNOHANG);
    if (ended == pid_ || (ended < 0 && errno != EINTR)) {
      pid_ = -1;
      return true;
    }
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}
