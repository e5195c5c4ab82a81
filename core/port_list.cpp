// The in-memory port list: creation, deletion and look-up of port records.
#include "core/port_list.h"

#include <map>
#include <string>
#include <unordered_map>

#include "core/spl_mem.h"
#include "platform/sync.h"
#include "platform/text.h"

IniPort* pIniFirstPort = nullptr;

namespace {

CRITICAL_SECTION gSpoolerSection;

// Indexes over the list, kept in step with it under SpoolerSection: the record of each
// folded name, and the last record of each name length. They make look-up and insertion
// independent of the list's length, so loading many ports grows linearly.
std::unordered_map<std::u16string, IniPort*> gPortByName;
std::map<WORD, IniPort*> gLastOfLength;

WORD NameLength(const IniPort* port) {
  return WORD(WideLength(port->name));
}

// Links a record before the first record whose name is strictly shorter.
void LinkPort(IniPort* port) {
  WORD length = NameLength(port);
  // The predecessor is the last record of the shortest length that is not below ours.
  auto at = gLastOfLength.lower_bound(length);
  if (at == gLastOfLength.end()) {
    port->next = pIniFirstPort;
    pIniFirstPort = port;
  } else {
    port->next = at->second->next;
    at->second->next = port;
  }
  gLastOfLength[length] = port;
  gPortByName.emplace(FoldWide(port->name), port);
}

// Unlinks a record; previous is the record before it, or null when it is the head.
void UnlinkPort(IniPort* port, IniPort* previous) {
  (previous ? previous->next : pIniFirstPort) = port->next;
  WORD length = NameLength(port);
  auto last = gLastOfLength.find(length);
  if (last != gLastOfLength.end() && last->second == port) {
    if (previous && NameLength(previous) == length) {
      last->second = previous;
    } else {
      gLastOfLength.erase(last);
    }
  }
  gPortByName.erase(FoldWide(port->name));
}

void FreePort(IniPort* port) {
  FreeSplMem(port->settings);
  FreeSplMem(port);
}

}  // namespace

void EnterSplSem() {
  EnterCriticalSection(&gSpoolerSection);
}
void LeaveSplSem() {
  LeaveCriticalSection(&gSpoolerSection);
}

IniPort* CreatePortEntry(const void* settings, const char16_t* name, DWORD protocol) {
  if (protocol >= kProtocolCount || !name) return nullptr;
  size_t length = WideLength(name);
  if (length > 0xFFFF) return nullptr;
  // The list never holds two records whose names compare equal.
  if (FindIniKey(pIniFirstPort, name)) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return nullptr;
  }
  DWORD size = DWORD(sizeof(IniPort) + (length + 1) * sizeof(char16_t));
  auto* port = static_cast<IniPort*>(AllocSplMem(size));
  if (!port) return nullptr;
  port->name = InlinePortName(port);
  CopyWide(port->name, length + 1, name);
  port->signature = kIpoSignature;
  port->size = size;
  port->socket = INVALID_SOCKET;
  port->spoolFile = INVALID_HANDLE_VALUE;
  if (!gPortFunc[protocol].createPortEntry(port, settings)) {
    FreePort(port);
    return nullptr;
  }
  port->nonSpool = 0;
  port->protocol = protocol;
  LinkPort(port);
  return port;
}

BOOL DeletePortEntry(const char16_t* name) {
  IniPort* previous = nullptr;
  for (IniPort* port = pIniFirstPort; port; previous = port, port = port->next) {
    if (name && EqualsWideNoCase(port->name, name)) {
      UnlinkPort(port, previous);
      FreePort(port);
      return TRUE;
    }
  }
  SetLastError(ERROR_UNKNOWN_PORT);
  return FALSE;
}

IniPort* FindIniKey(IniPort* first, const char16_t* name) {
  if (!name) return nullptr;
  if (first == pIniFirstPort) {
    auto found = gPortByName.find(FoldWide(name));
    return found == gPortByName.end() ? nullptr : found->second;
  }
  for (IniPort* port = first; port; port = port->next) {
    if (EqualsWideNoCase(port->name, name)) return port;
  }
  return nullptr;
}

IniPort* FindPortFromList(IniPort* first, const char16_t* name) {
  if (IniPort* port = FindIniKey(first, name)) return port;
  size_t length = WideLength(name);
  if (length == 0) return nullptr;
  std::u16string toggled(name, length);
  if (toggled.back() == u':') {
    toggled.pop_back();
  } else {
    toggled.push_back(u':');
  }
  return FindIniKey(first, toggled.c_str());
}

void ClearPortList() {
  while (IniPort* port = pIniFirstPort) {
    pIniFirstPort = port->next;
    FreePort(port);
  }
  gPortByName.clear();
  gLastOfLength.clear();
}
