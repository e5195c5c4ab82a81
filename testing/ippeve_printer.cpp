// A real IPP printer for tests: ippeveprinter on loopback, with a D-Bus system bus of its own.
#include "testing/ippeve_printer.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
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

constexpr const char* kIppEvePrinter = "/usr/sbin/ippeveprinter";
constexpr auto kStartWait = std::chrono::seconds(30);

// Spawns program with argv, its standard output and error appended to log. The child's pid,
// or -1.
pid_t Spawn(const char* program, std::vector<std::string> arguments, const std::string& log,
            const std::vector<std::string>& extraEnvironment) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment(extraEnvironment);
  for (char** entry = environ; *entry; ++entry) environment.emplace_back(*entry);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
  pid_t pid = -1;
  if (posix_spawn(&pid, program, &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

bool Accepts(WORD port) {
  int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (probe < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool connected = connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  close(probe);
  return connected;
}

bool Running(pid_t pid) {
  return pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0;
}

}  // namespace

IppEvePrinter::IppEvePrinter(const std::string& make, const std::string& model) {
  spool_ = dir_.file("spool");
  mkdir(spool_.c_str(), 0700);
  if (access(kIppEvePrinter, X_OK) != 0 || !bus_.ok()) return;
  StartOnFreeLoopbackPort([&](WORD port) {
    printer_ = Spawn(kIppEvePrinter,
                     {"ippeveprinter", "-r", "off", "-n", "localhost", "-p", std::to_string(port),
                      "-M", make, "-m", model, "-f", "application/pdf,application/postscript", "-c",
                      "/bin/true", "-k", "-d", spool_, "Harbrane Test"},
                     dir_.file("log"), {bus_.systemBusEntry()});
    if (printer_ > 0 && StartPrinter(port)) return true;
    Stop(&printer_);
    return false;
  });
}

IppEvePrinter::~IppEvePrinter() {
  Stop(&printer_);
}

std::string IppEvePrinter::uri() const {
  return "ipp://localhost:" + std::to_string(port_) + "/ipp/print";
}

std::vector<std::string> IppEvePrinter::KeptDocuments() const {
  std::vector<std::string> paths;
  if (DIR* dir = opendir(spool_.c_str())) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name[0] != '.' && !name.ends_with(".prn")) paths.push_back(spool_ + "/" + name);
    }
    closedir(dir);
  }
  return paths;
}

std::string IppEvePrinter::Log() const {
  std::ifstream in(dir_.file("log"));
  std::stringstream text;
  text << in.rdbuf();
  return bus_.err() + text.str();
}

bool IppEvePrinter::StartPrinter(WORD port) {
  Steady::time_point deadline = Steady::now() + kStartWait;
  while (Steady::now() < deadline && Running(printer_)) {
    if (Accepts(port)) {
      port_ = port;
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

void IppEvePrinter::Stop(pid_t* pid) {
  if (*pid <= 0) return;
  kill(*pid, SIGTERM);
  waitpid(*pid, nullptr, 0);
  *pid = -1;
}
