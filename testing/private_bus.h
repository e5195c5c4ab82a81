// A D-Bus bus daemon of a test's own, on a socket in a temporary folder, for programs that
// talk to the system bus (DBUS_SYSTEM_BUS_ADDRESS set to address()).
#pragma once

#include <memory>
#include <string>

#include "testing/background_program.h"
#include "testing/temp_dir.h"

class PrivateBus {
 public:
  enum class Policy {
    kSession,  // the session bus's: every connection may do anything
    kAvahi,    // a system bus's: only avahi-daemon's name may be owned and called
  };
  // Starts dbus-daemon and waits (generously) until it prints its address; ok() is false
  // when it did not come up.
  explicit PrivateBus(Policy policy);
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  bool ok() const { return !address_.empty(); }
  const std::string& address() const { return address_; }
  // "DBUS_SYSTEM_BUS_ADDRESS=<address>", for a program's environment.
  std::string systemBusEntry() const { return "DBUS_SYSTEM_BUS_ADDRESS=" + address_; }
  // What the daemon wrote to standard error.
  std::string err() const { return daemon_ ? daemon_->err() : std::string(); }

 private:
  TempDir dir_;
  std::unique_ptr<BackgroundProgram> daemon_;
  std::string address_;
};
