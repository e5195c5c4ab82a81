// The RAW port kind's settings: record creation and its registry values.
#include <cstring>

#include "core/port_list.h"
#include "core/registry_store.h"
#include "core/spl_mem.h"
#include "platform/text.h"
#include "transport/raw_port.h"

// Fills the port only once the allocation has succeeded, so a FALSE return leaves it unchanged.
// Only the host name is taken from settings; the port number starts at the default until
// RawGetRegPort finds a stored one.
BOOL RawCreatePortEntry(IniPort* port, const void* settings) {
  const auto* source = static_cast<const RawPort*>(settings);
  SplSemLock lock;
  auto* raw = static_cast<RawPort*>(AllocSplMem(sizeof(RawPort)));
  if (!raw) return FALSE;
  CopyWideField(raw->hostName, source->hostName);
  raw->portNumber = kRawDefaultPort;
  port->settings = raw;
  port->timeout = kRawDefaultTimeout;
  return TRUE;
}

// The defaults live on this stack frame, so they are valid only during the call.
BOOL RawCreateRegPortEntry(const char16_t* name) {
  RawPort defaults{};
  return CreatePortEntry(&defaults, name, kProtocolRaw) != nullptr;
}

// Stops at the first write that fails, leaving the values already written in place.
BOOL RawCreateRegPort(HKEY key, const void* settings) {
  const auto* raw = static_cast<const RawPort*>(settings);
  return RegSetDWORD(key, u"Timeout", kRawDefaultTimeout) &&
         RegSetString(key, u"HostName", raw->hostName) &&
         RegSetDWORD(key, u"PortNum", raw->portNumber);
}

// Needs port->settings to be allocated already. A missing PortNum keeps the current number, and
// the result is TRUE either way.
BOOL RawGetRegPort(IniPort* port, HKEY key) {
  auto* raw = static_cast<RawPort*>(port->settings);
  RegGetString(key, u"HostName", raw->hostName, sizeof(raw->hostName));
  DWORD portNumber = raw->portNumber;
  if (RegGetDWORD(key, u"PortNum", &portNumber)) raw->portNumber = WORD(portNumber);
  return TRUE;
}
