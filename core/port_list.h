// The in-memory port list, its lock, and the packing of ports for enumeration.
#pragma once

#include "core/port.h"
#include "platform/spooler.h"

// Head of the list, ordered by name length, longest first. Guarded by SpoolerSection.
extern IniPort* pIniFirstPort;

// SpoolerSection, the one process-wide recursive lock of the monitor.
void EnterSplSem();
void LeaveSplSem();

// Holds SpoolerSection for a scope.
class SplSemLock {
 public:
  SplSemLock() { EnterSplSem(); }
  ~SplSemLock() { LeaveSplSem(); }
  SplSemLock(const SplSemLock&) = delete;
  SplSemLock& operator=(const SplSemLock&) = delete;
};

// Creates a record of the given kind (the kind's defaults applied to settings) and links it
// into the list. Null for a protocol of 4 or more or when memory runs out.
// REQUIRES: SpoolerSection held.
IniPort* CreatePortEntry(const void* settings, const char16_t* name, DWORD protocol);
// Unlinks and frees the record of that name (case-insensitive); ERROR_UNKNOWN_PORT when
// there is none. REQUIRES: SpoolerSection held.
BOOL DeletePortEntry(const char16_t* name);
// The first record from first on whose name equals name case-insensitively, or null.
IniPort* FindIniKey(IniPort* first, const char16_t* name);
// FindIniKey, then once more with the trailing colon toggled.
IniPort* FindPortFromList(IniPort* first, const char16_t* name);

// Bytes a record takes in an enumeration buffer at level 1 or 2 (0 for other levels).
// The structures are this platform's PORT_INFO_1W / PORT_INFO_2W, so their sizeof (with
// 64-bit pointers here) is counted, plus the strings with their terminators.
DWORD GetPortSize(const IniPort* port, DWORD level);
// Copies each source string below end, stores its address in the pointer field at the
// given byte offset of structure (null sources give null fields); offsets end with
// 0xFFFFFFFF. Returns the new end.
BYTE* PackStrings(const char16_t* const* sources, BYTE* structure, const DWORD* offsets, BYTE* end);
// Fills one PORT_INFO_1W or PORT_INFO_2W with strings packed below end; null for other levels.
BYTE* CopyIniPortToPort(const IniPort* port, DWORD level, BYTE* structure, BYTE* end);

// True when the spooler already knows a port of that name (any monitor). *error receives
// the system error when the spooler's enumeration can't be reached (then the result is false).
BOOL PortExists(const char16_t* server, const char16_t* name, DWORD* error);

// The monitor's name and the description of each port kind.
extern const char16_t gszMonitorName[];
const char16_t* GetPortDescription(DWORD protocol);

// Test seam, for tests and benchmarks only: removes every record, so that each starts from
// an empty list. REQUIRES: SpoolerSection held.
void ClearPortList();
