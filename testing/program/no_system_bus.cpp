// No test reaches the machine's D-Bus system bus, and through it an avahi-daemon of the
// machine and the real network: every test program starts with the system bus's address
// naming no socket. A test that needs a bus starts one of its own and names it.
#include <cstdlib>

namespace {

const bool gNoSystemBus =
    setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/harbrane-test-no-system-bus", 1) == 0;

}  // namespace
