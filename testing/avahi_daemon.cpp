// avahi-daemon with a configuration and a bus of the test's own, and avahi-publish.
#include "testing/avahi_daemon.h"

#include <chrono>
#include <fstream>
#include <sstream>

#include "testing/poll_until.h"
#include "testing/run_program.h"
#include "testing/test_data.h"

namespace {

// Runs avahi-daemon in a private mount namespace, and in a network namespace if one is named, from
// a configuration file that the constructor writes. Start has to succeed before Publish and
// ResolvedServices are of use, since avahi-publish and avahi-browse reach the daemon over the same
// private bus, handed to them in their environment. Success is read from the output files, polled
// up to this limit, which applies to a start and to a publication alike.
constexpr auto kStartWait = std::chrono::seconds(60);

}  // namespace

AvahiDaemon::AvahiDaemon(const std::string& netnsPath, const std::string& interface,
                         const std::string& hostName)
    : netnsPath_(netnsPath) {
  std::ofstream(dir_.file("avahi-daemon.conf"))
      << "[server]\nhost-name=" << hostName << "\ndomain-name=local\nuse-ipv4=yes\nuse-ipv6=no\nallow-interfaces="
                        << interface
                        << "\nenable-dbus=yes\ndisallow-other-stacks=yes\n"
                           "[wide-area]\nenable-wide-area=no\n"
                           "[publish]\npublish-hinfo=no\npublish-workstation=no\n"
                           "publish-aaaa-on-ipv4=no\npublish-a-on-ipv6=no\n"
                           "[reflector]\nenable-reflector=no\n";
}

bool AvahiDaemon::Start() {
  if (!bus_.ok()) return false;
  // Its pid file and socket go to a /run of its own; the machine's static services are hidden.
  std::string commands =
      "mount -t tmpfs tmpfs /run && mkdir /run/avahi-daemon &&"
      " mount -t tmpfs tmpfs /etc/avahi/services &&"
      " exec /usr/sbin/avahi-daemon -f " +
      dir_.file("avahi-daemon.conf") + " --no-drop-root --no-chroot --no-rlimits --no-proc-title";
  // With the path /ns the command becomes nsenter --net=/ns unshare --mount --propagation private
  // sh -c commands. Without a path, unshare is the program itself and the list starts at --mount.
  // Private propagation keeps the mounts from showing outside.
  std::vector<std::string> arguments;
  if (!netnsPath_.empty()) arguments = {"--net=" + netnsPath_, "unshare"};
  for (const char* word : {"--mount", "--propagation", "private", "sh", "-c"}) {
    arguments.push_back(word);
  }
  arguments.push_back(commands);
  daemon_ = std::make_unique<BackgroundProgram>(
      netnsPath_.empty() ? "/usr/bin/unshare" : "/usr/bin/nsenter", arguments,
      std::vector<std::string>{bus_.systemBusEntry(), "PATH=/usr/sbin:/usr/bin:/sbin:/bin"},
      dir_.file("daemon"));
  // The poll also stops when the daemon exits, so a failed start does not use up the whole wait;
  // the check of running() after it tells the two ends apart.
  return PollUntil(
             [&] {
               return ReadWholeFile(dir_.file("daemon.err")).find("Server startup complete") !=
                          std::string::npos ||
                      !daemon_->running();
             },
             kStartWait) &&
         daemon_->running();
}

bool AvahiDaemon::Publish(const std::string& name, const std::string& type, int port) {
  // The number of earlier publishers names the output files: publish0, then publish1. A publisher
  // that failed stays in the list, so its files are not overwritten.
  std::string outputs = dir_.file("publish" + std::to_string(publishers_.size()));
  publishers_.push_back(std::make_unique<BackgroundProgram>(
      "/usr/bin/avahi-publish", std::vector<std::string>{"-s", name, type, std::to_string(port)},
      std::vector<std::string>{bus_.systemBusEntry()}, outputs));
  BackgroundProgram& publisher = *publishers_.back();
  return PollUntil(
             [&] {
               // Both outputs are searched for the word. The publisher has to keep running after
               // it, because a service stays announced only as long as its avahi-publish lives.
               return (ReadWholeFile(outputs + ".out") + publisher.err()).find("Established") !=
                          std::string::npos ||
                      !publisher.running();
             },
             kStartWait) &&
         publisher.running();
}

std::vector<std::string> AvahiDaemon::ResolvedServices() const {
  ProgramResult listed =
      RunProgram("/usr/bin/avahi-browse", {"-a", "-r", "-t", "-p"}, {bus_.systemBusEntry()});
  std::vector<std::string> services;
  std::istringstream lines(listed.out);
  for (std::string line; std::getline(lines, line);) {
    // In the parsable output, "=" marks a resolved service; lines with "+" merely name one.
    if (line.rfind("=;", 0) == 0) services.push_back(line);
  }
  return services;
}

std::string AvahiDaemon::Log() const {
  std::string log = bus_.err() + (daemon_ ? daemon_->err() : std::string());
  for (const auto& publisher : publishers_) log += publisher->err();
  return log;
}
