// Whether this process may send from the reserved source ports that LPR ports use.
#include "host/reserved_ports.h"

#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "core/port.h"
#include "core/registry_store.h"
#include "platform/registry.h"

namespace {

// Decides from the effective user, the capability mask and the system's port limit whether low
// source ports can be bound, and from the registry whether a port needs them.
constexpr int kCapNetBindService = 10;
constexpr int kFirstLprSourcePort = 721;

bool HasEffectiveCapability(int capability) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("CapEff:", 0) != 0) continue;
    // The mask is hexadecimal after a tab, which stoull skips: 0000000000000400 has bit 10 set, so
    // shifting by 10 leaves 1.
    uint64_t mask = std::stoull(line.substr(7), nullptr, 16);
    return (mask >> capability) & 1;
  }
  return false;
}

}  // namespace

bool CanBindReservedPorts() {
  if (geteuid() == 0 || HasEffectiveCapability(kCapNetBindService)) return true;
  std::ifstream start("/proc/sys/net/ipv4/ip_unprivileged_port_start");
  int first = 1024;
  // A limit that can't be read counts as no permission; the usual 1024 is above 721 and gives
  // false too.
  return (start >> first) && first <= kFirstLprSourcePort;
}

bool IsStoredLprPort(const std::u16string& portName) {
  RegKey key;
  std::u16string path = PortKeyPath(portName);
  if (OpenRegKey(HKEY_LOCAL_MACHINE, path.c_str(), KEY_READ, key.put()) != ERROR_SUCCESS) {
    return false;
  }
  // Starting from LPR makes a port without the value count as one.
  DWORD protocol = kProtocolLpr;
  DWORD size = sizeof(protocol);
  DWORD type = 0;
  QueryRegValue(key.get(), u"PrintMode", &type, &protocol, &size);
  return protocol == kProtocolLpr;
}
