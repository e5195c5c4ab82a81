// A private dbus-daemon: a session bus, or a bus with a system bus's policy for avahi-daemon.
#include "testing/private_bus.h"

#include <chrono>
#include <fstream>

#include "testing/poll_until.h"
#include "testing/test_data.h"

namespace {

constexpr const char* kDbusDaemon = "/usr/bin/dbus-daemon";

// A system bus's rules: method calls only to the bus and to avahi-daemon, whose name alone may
// be owned; signals and the replies asked for pass.
constexpr const char* kAvahiPolicy = R"(
  <policy context="default">
    <allow user="*"/>
    <deny own="*"/>
    <deny send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_requested_reply="true" send_type="method_return"/>
    <allow send_requested_reply="true" send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
    <allow receive_type="signal"/>
    <allow send_destination="org.freedesktop.DBus"/>
    <allow own="org.freedesktop.Avahi"/>
    <allow send_destination="org.freedesktop.Avahi"/>
  </policy>
)";

}  // namespace

PrivateBus::PrivateBus(Policy policy) {
  std::vector<std::string> arguments = {"--nofork", "--print-address=1"};
  if (policy == Policy::kSession) {
    arguments.push_back("--session");
    arguments.push_back("--address=unix:path=" + dir_.file("bus"));
  } else {
    std::ofstream(dir_.file("bus.conf"))
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n  <type>system</type>\n  <listen>unix:path="
        << dir_.file("bus") << "</listen>\n  <auth>EXTERNAL</auth>\n"
        << kAvahiPolicy << "</busconfig>\n";
    arguments.push_back("--config-file=" + dir_.file("bus.conf"));
  }
  daemon_ = std::make_unique<BackgroundProgram>(kDbusDaemon, arguments, std::vector<std::string>{},
                                                dir_.file("daemon"));
  // The daemon prints its address once it listens.
  std::string said;
  PollUntil(
      [&] {
        said = ReadWholeFile(dir_.file("daemon.out"));
        return said.find('\n') != std::string::npos || !daemon_->running();
      },
      std::chrono::seconds(30));
  size_t end = said.find('\n');
  if (end != std::string::npos) address_ = said.substr(0, end);
}
