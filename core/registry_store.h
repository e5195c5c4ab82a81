// Ports kept in the registry: one key per port under the monitor's key.
#pragma once

#include <string>
#include <string_view>

#include "core/port.h"

// The monitor's key under HKEY_LOCAL_MACHINE, and the key that holds one key per port.
inline constexpr char16_t gszMonitorKey[] =
    u"System\\CurrentControlSet\\Control\\Print\\Monitors\\Harbrane Port";
inline constexpr char16_t gszPortsKey[] =
    u"System\\CurrentControlSet\\Control\\Print\\Monitors\\Harbrane Port\\Ports";
// The path of a port's key under HKEY_LOCAL_MACHINE (inline: the host builds it too).
inline std::u16string PortKeyPath(std::u16string_view name) {
  std::u16string path(gszPortsKey);
  path += u'\\';
  path += name;
  return path;
}

// Creates the port's key and, only when it is new, writes PrintMode, NonSpool and the
// kind's values. An existing key is left untouched and the call fails with the last-error
// ERROR_ALREADY_EXISTS (another process may have added the port meanwhile).
BOOL CreateRegPortInfo(const void* settings, const char16_t* name, DWORD protocol);
// Reads the common values and the kind's values into the record.
BOOL GetRegPortInfo(IniPort* port, const char16_t* name);
BOOL DeleteRegPortInfo(const char16_t* name);
// Loads every stored port not yet in the list. REQUIRES: SpoolerSection held.
void EnumWinIniPorts();
// Creates the record of one stored port with its kind's defaults.
BOOL CreateRegPortEntry(const char16_t* name);

BOOL ReadRegistry(HKEY root, const char16_t* subKey, const char16_t* valueName, void* data,
                  DWORD* size, DWORD* type);
BOOL WriteRegistry(const char16_t* subKey, const char16_t* valueName, const void* data, DWORD size,
                   DWORD type);
BOOL RegSetDWORD(HKEY key, const char16_t* valueName, DWORD value);
// Leaves *value untouched when the value is missing.
BOOL RegGetDWORD(HKEY key, const char16_t* valueName, DWORD* value);
// Writes a REG_SZ of characters x 2 bytes, without the terminator.
BOOL RegSetString(HKEY key, const char16_t* valueName, const char16_t* text);
// Reads a REG_SZ of at most maxBytes into a field of that many bytes, terminating it;
// a missing value leaves the field as it was.
BOOL RegGetString(HKEY key, const char16_t* valueName, char16_t* field, DWORD maxBytes);

// Digits 0-9, a-f, A-F in the given base; -1 for a base <= 0 or any other character; a
// digit not below the base ends the number.
LONG Myatol(const char16_t* text, int base);
