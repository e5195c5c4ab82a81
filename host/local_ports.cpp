// The spooler's enumeration of every port it knows: the monitor's, then the local ones.
#include "host/local_ports.h"

#include <glob.h>

#include <cstring>
#include <memory>

#include "host/spooler_store.h"
#include "platform/spooler.h"
#include "platform/text.h"

namespace {

constexpr char16_t kLocalMonitorName[] = u"Local Port";

struct PortEntry {
  std::u16string name;
  std::u16string monitor;
  std::u16string description;
};

const MONITOR* gpMonitor = nullptr;

// The monitor's own ports, in its list order.
bool ReadMonitorPorts(const MONITOR* monitor, std::vector<PortEntry>* entries) {
  DWORD needed = 0;
  DWORD returned = 0;
  if (monitor->pfnEnumPorts(nullptr, 2, nullptr, 0, &needed, &returned)) return true;
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
  std::unique_ptr<BYTE[]> buffer(new BYTE[needed]);
  if (!monitor->pfnEnumPorts(nullptr, 2, buffer.get(), needed, &needed, &returned)) return false;
  auto* ports = reinterpret_cast<const PORT_INFO_2W*>(buffer.get());
  for (DWORD i = 0; i < returned; ++i) {
    entries->push_back({ports[i].pPortName, ports[i].pMonitorName, ports[i].pDescription});
  }
  return true;
}

DWORD StringBytes(const std::u16string& text) {
  return DWORD((text.size() + 1) * sizeof(char16_t));
}

char16_t* PackString(const std::u16string& text, BYTE** end) {
  *end -= StringBytes(text);
  std::memcpy(*end, text.c_str(), StringBytes(text));
  return reinterpret_cast<char16_t*>(*end);
}

BOOL EnumHostPorts(char16_t*, DWORD level, BYTE* buffer, DWORD size, DWORD* needed,
                   DWORD* returned) {
  if (!gpMonitor) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
  }
  return EnumSpoolerPorts(gpMonitor, level, buffer, size, needed, returned);
}

}  // namespace

std::vector<LocalPort> ListLocalPorts() {
  std::vector<LocalPort> ports{{u"FILE:"}};
  glob_t found{};
  if (glob("/dev/usb/lp[0-9]*", 0, nullptr, &found) == 0) {
    for (size_t i = 0; i < found.gl_pathc; ++i) ports.push_back({WideFromUtf8(found.gl_pathv[i])});
  }
  globfree(&found);
  found = {};
  if (glob("/dev/lp[0-9]*", 0, nullptr, &found) == 0) {
    for (size_t i = 0; i < found.gl_pathc; ++i) ports.push_back({WideFromUtf8(found.gl_pathv[i])});
  }
  globfree(&found);
  return ports;
}

BOOL EnumSpoolerPorts(const MONITOR* monitor, DWORD level, BYTE* buffer, DWORD size, DWORD* needed,
                      DWORD* returned) {
  if (level != 1 && level != 2) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  std::vector<PortEntry> entries;
  if (!ReadMonitorPorts(monitor, &entries)) return FALSE;
  for (const LocalPort& local : ListLocalPorts()) {
    entries.push_back({local.name, kLocalMonitorName, kLocalMonitorName});
  }

  DWORD structureSize = level == 1 ? sizeof(PORT_INFO_1W) : sizeof(PORT_INFO_2W);
  DWORD total = 0;
  for (const PortEntry& entry : entries) {
    total += structureSize + StringBytes(entry.name);
    if (level == 2) total += StringBytes(entry.monitor) + StringBytes(entry.description);
  }
  *needed = total;
  if (size < total) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  BYTE* end = buffer + (size & ~DWORD{1});
  for (size_t i = 0; i < entries.size(); ++i) {
    if (level == 1) {
      reinterpret_cast<PORT_INFO_1W*>(buffer)[i].pName = PackString(entries[i].name, &end);
    } else {
      PORT_INFO_2W& info = reinterpret_cast<PORT_INFO_2W*>(buffer)[i];
      info.pPortName = PackString(entries[i].name, &end);
      info.pMonitorName = PackString(entries[i].monitor, &end);
      info.pDescription = PackString(entries[i].description, &end);
      info.fPortType = PORT_TYPE_WRITE;
      info.Reserved = 0;
    }
  }
  *returned = DWORD(entries.size());
  return TRUE;
}

void InstallHostSpooler(const MONITOR* monitor) {
  static SpoolerFunctions gSpooler = MakeStoreSpoolerFunctions();
  gpMonitor = monitor;
  gSpooler.enumPorts = EnumHostPorts;
  SetSpooler(&gSpooler);
}
