// A real HTTP proxy for tests: tinyproxy on loopback.
#include "testing/tiny_proxy.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <vector>

#include "testing/listening_daemon.h"
#include "testing/loopback_port.h"

namespace {

// Runs the installed tinyproxy as a child process, with its configuration and output in a
// temporary folder. The constructor has a port picked and Start called with it; the destructor
// ends the child before the folder member is removed.
constexpr const char* kTinyProxy = "/usr/bin/tinyproxy";
constexpr auto kStartWait = std::chrono::seconds(60);

}  // namespace

TinyProxy::TinyProxy() {
  if (access(kTinyProxy, X_OK) != 0) return;
  port_ = StartOnFreeLoopbackPort([this](WORD port) { return Start(port); });
}

TinyProxy::~TinyProxy() {
  // Without this guard, the initial pid_ of -1 would make kill signal every process it may.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  // Waiting reaps the child, so no zombie stays behind.
  waitpid(pid_, nullptr, 0);
}

bool TinyProxy::Start(WORD port) {
  {
    // The inner scope closes and flushes the file before the daemon reads it.
    std::ofstream config(dir_.file("tinyproxy.conf"));
    config << "Port " << port << "\nListen 127.0.0.1\nAllow 127.0.0.1\nTimeout 600\n"
           << "LogLevel Connect\nLogFile \"" << dir_.file("log") << "\"\nDisableViaHeader Yes\n";
    if (!config) return false;
  }
  std::vector<std::string> arguments = {"tinyproxy", "-d", "-c", dir_.file("tinyproxy.conf")};
  pid_ = StartListeningDaemon(kTinyProxy, arguments, dir_.file("out"), port, kStartWait);
  return pid_ > 0;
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
