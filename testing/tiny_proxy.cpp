// A real HTTP proxy for tests: tinyproxy on loopback.
#include "testing/tiny_proxy.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "testing/loopback_port.h"

extern char** environ;

namespace {

using Steady = std::chrono::steady_clock;

constexpr const char* kTinyProxy = "/usr/bin/tinyproxy";
constexpr auto kStartWait = std::chrono::seconds(60);
constexpr int kStartTries = 5;

}  // namespace

TinyProxy::TinyProxy() {
  if (access(kTinyProxy, X_OK) != 0) return;
  for (int attempt = 0; attempt < kStartTries && !ok(); ++attempt) {
    WORD port = FreeLoopbackPort();
    if (port != 0 && Start(port)) port_ = port;
  }
}

TinyProxy::~TinyProxy() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

bool TinyProxy::Start(WORD port) {
  {
    std::ofstream config(dir_.file("tinyproxy.conf"));
    config << "Port " << port << "\nListen 127.0.0.1\nAllow 127.0.0.1\nTimeout 600\n"
           << "LogLevel Connect\nLogFile \"" << dir_.file("log") << "\"\nDisableViaHeader Yes\n";
    if (!config) return false;
  }
  std::vector<std::string> arguments = {"tinyproxy", "-d", "-c", dir_.file("tinyproxy.conf")};
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, dir_.file("out").c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = -1;
  if (posix_spawn(&pid, kTinyProxy, &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  if (pid <= 0) return false;

  Steady::time_point deadline = Steady::now() + kStartWait;
  while (Steady::now() < deadline) {
    if (waitpid(pid, nullptr, WNOHANG) != 0) return false;  // it ended: the port was taken
    if (IsListening(port)) {
      pid_ = pid;
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  return false;
}

std::string TinyProxy::address() const {
  return "127.0.0.1:" + std::to_string(port_);
}

std::string TinyProxy::Log() const {
  std::string log;
  for (const char* name : {"out", "log"}) {
    std::ifstream in(dir_.file(name));
    std::stringstream text;
    text << in.rdbuf();  // an empty file leaves text empty (and failed)
    log += text.str();
  }
  return log;
}
