// A real avahi-daemon for tests, with a D-Bus bus of its own, in a network namespace and on
// one interface that the test names, and printers that avahi-publish announces through it.
// Needs root: the daemon runs in a private mount namespace with a fresh /run (for its pid file
// and socket) and no static services.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "testing/background_program.h"
#include "testing/private_bus.h"
#include "testing/temp_dir.h"

class AvahiDaemon {
 public:
  // Starts the daemon's bus; the daemon will be host hostName (hostName.local) on the
  // interface alone, IPv4 only, no wide-area DNS, in the network namespace at netnsPath
  // (empty: the caller's).
  AvahiDaemon(const std::string& netnsPath, const std::string& interface,
              const std::string& hostName);
  AvahiDaemon(const AvahiDaemon&) = delete;
  AvahiDaemon& operator=(const AvahiDaemon&) = delete;

  // Starts the daemon and waits (generously) until it says that its start is complete. False
  // when the bus or the daemon did not come up.
  bool Start();
  // Its bus, for clients: "DBUS_SYSTEM_BUS_ADDRESS=...".
  std::string systemBusEntry() const { return bus_.systemBusEntry(); }
  const std::string& busAddress() const { return bus_.address(); }
  // Announces service `name` of the type at the port with avahi-publish, and waits until the
  // name is established. False when it was not.
  bool Publish(const std::string& name, const std::string& type, int port);
  // The services of every type that the daemon knows and resolves now, as avahi-browse lists
  // them once its caches are read ("=;interface;IPv4;name;type;domain;host;address;port;...").
  std::vector<std::string> ResolvedServices() const;
  // What the programs wrote, for a failure message.
  std::string Log() const;

 private:
  TempDir dir_;
  PrivateBus bus_{PrivateBus::Policy::kAvahi};
  std::unique_ptr<BackgroundProgram> daemon_;
  std::vector<std::unique_ptr<BackgroundProgram>> publishers_;
  std::string netnsPath_;
};
