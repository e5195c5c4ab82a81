// A web server of plain HTTP for tests: Python's http.server on loopback.
#include "testing/plain_http_server.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "testing/listening_daemon.h"
#include "testing/loopback_port.h"

namespace {

constexpr const char* kPython = "/usr/bin/python3";
constexpr auto kStartWait = std::chrono::seconds(60);

}  // namespace

PlainHttpServer::PlainHttpServer() {
  const std::string served = dir_.file("served");
  if (access(kPython, X_OK) != 0 || mkdir(served.c_str(), 0700) != 0) return;
  port_ = StartOnFreeLoopbackPort([&](WORD port) {
    std::vector<std::string> arguments = {
        "python3",   "-m",          "http.server", "--bind",
        "127.0.0.1", "--directory", served,        std::to_string(port)};
    pid_ = StartListeningDaemon(kPython, arguments, dir_.file("out"), port, kStartWait);
    return pid_ > 0;
  });
}

PlainHttpServer::~PlainHttpServer() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}
