// The LPR port kind's settings: record creation and its registry values.
#include "core/port_list.h"
#include "core/registry_store.h"
#include "core/spl_mem.h"
#include "platform/text.h"
#include "transport/lpr_port.h"

// Copies the caller's host, queue and port number into a record of the port's own, so later
// changes to the source don't reach it. When allocation fails, the port is left untouched.
BOOL LprCreatePortEntry(IniPort* port, const void* settings) {
  const auto* source = static_cast<const LprPort*>(settings);
  SplSemLock lock;
  auto* lpr = static_cast<LprPort*>(AllocSplMem(sizeof(LprPort)));
  if (!lpr) return FALSE;
  CopyWideField(lpr->hostName, source->hostName);
  CopyWideField(lpr->queueName, source->queueName);
  lpr->portNumber = source->portNumber;
  port->settings = lpr;
  port->timeout = kLprDefaultTimeout;
  return TRUE;
}

// Makes the port from a value-initialized record, so that LprGetRegPort has settings to fill from
// the registry afterwards.
BOOL LprCreateRegPortEntry(const char16_t* name) {
  LprPort defaults{};
  return CreatePortEntry(&defaults, name, kProtocolLpr) != nullptr;
}

BOOL LprCreateRegPort(HKEY key, const void* settings) {
  // The options are written off; the settings record carries them only for the dialogs.
  const auto* lpr = static_cast<const LprPort*>(settings);
  // The chain stops at the first failed write, and values written before it stay stored.
  // "PortName" holds the queue, not the port's own name.
  return RegSetDWORD(key, u"Timeout", kLprDefaultTimeout) &&
         RegSetString(key, u"HostName", lpr->hostName) &&
         RegSetString(key, u"PortName", lpr->queueName) &&
         RegSetDWORD(key, u"PortNum", lpr->portNumber) && RegSetDWORD(key, u"NonRFCPorts", 0) &&
         RegSetDWORD(key, u"NonByteCount", 0);
}

// Needs port->settings to exist already. Missing values don't fail the load: the result is TRUE
// regardless.
BOOL LprGetRegPort(IniPort* port, HKEY key) {
  auto* lpr = static_cast<LprPort*>(port->settings);
  // Sizes are passed in bytes, not characters.
  RegGetString(key, u"HostName", lpr->hostName, sizeof(lpr->hostName));
  RegGetString(key, u"PortName", lpr->queueName, sizeof(lpr->queueName));
  DWORD portNumber = lpr->portNumber;
  // The registry value is 32 bits wide, the field a WORD; without a stored value the field keeps
  // its number.
  if (RegGetDWORD(key, u"PortNum", &portNumber)) lpr->portNumber = WORD(portNumber);
  RegGetDWORD(key, u"NonRFCPorts", &lpr->nonRfcPorts);
  RegGetDWORD(key, u"NonByteCount", &lpr->nonByteCount);
  return TRUE;
}
