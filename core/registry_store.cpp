// Ports kept in the registry: creating, reading, deleting and loading port keys.
#include "core/registry_store.h"

#include <string>

#include "core/port_list.h"
#include "platform/text.h"

BOOL CreateRegPortInfo(const void* settings, const char16_t* name, DWORD protocol) {
  if (protocol >= kProtocolCount || !name) return FALSE;
  // The key and its values are written as one transaction: a process killed meanwhile
  // leaves the whole port or nothing, never a key that would load as a port of the wrong
  // kind.
  LONG result = RunRegTransaction([&]() -> LONG {
    RegKey key;
    DWORD disposition = 0;
    LONG created = CreateRegKey(HKEY_LOCAL_MACHINE, PortKeyPath(name).c_str(), KEY_WRITE | KEY_READ,
                                key.put(), &disposition);
    if (created != ERROR_SUCCESS) return created;
    // Inside the transaction the key can't appear meanwhile: of two processes adding one
    // name, the second finds the first one's key and fails instead of storing nothing.
    if (disposition != REG_CREATED_NEW_KEY) return LONG(ERROR_ALREADY_EXISTS);
    if (!RegSetDWORD(key.get(), u"PrintMode", protocol) ||
        !RegSetDWORD(key.get(), u"NonSpool", 0) ||
        !gPortFunc[protocol].createRegPort(key.get(), settings)) {
      return LONG(ERROR_CANTWRITE);
    }
    return ERROR_SUCCESS;
  });
  if (result != ERROR_SUCCESS) SetLastError(DWORD(result));
  return result == ERROR_SUCCESS;
}

BOOL GetRegPortInfo(IniPort* port, const char16_t* name) {
  RegKey key;
  if (OpenRegKey(HKEY_LOCAL_MACHINE, PortKeyPath(name).c_str(), KEY_READ, key.put()) !=
      ERROR_SUCCESS) {
    return FALSE;
  }
  DWORD protocol = port->protocol;
  RegGetDWORD(key.get(), u"PrintMode", &protocol);
  if (protocol >= kProtocolCount) return FALSE;
  port->protocol = protocol;
  RegGetDWORD(key.get(), u"Timeout", &port->timeout);
  RegGetDWORD(key.get(), u"NonSpool", &port->nonSpool);
  gPortFunc[protocol].getRegPort(port, key.get());
  return TRUE;
}

BOOL DeleteRegPortInfo(const char16_t* name) {
  return DeleteRegKey(HKEY_LOCAL_MACHINE, PortKeyPath(name).c_str()) == ERROR_SUCCESS;
}

void EnumWinIniPorts() {
  // One read of the whole registry: the ports come from one consistent picture, and the
  // file is locked once rather than once per value.
  RunRegReads([]() -> LONG {
    RegKey ports;
    if (OpenRegKey(HKEY_LOCAL_MACHINE, gszPortsKey, KEY_READ, ports.put()) != ERROR_SUCCESS) {
      return ERROR_SUCCESS;
    }
    char16_t name[kMaxRegKeyNameLength + 1];
    for (DWORD index = 0;; ++index) {
      DWORD length = DWORD(std::size(name));
      if (EnumRegKey(ports.get(), index, name, &length) != ERROR_SUCCESS) break;
      if (!FindPortFromList(pIniFirstPort, name)) CreateRegPortEntry(name);
    }
    return ERROR_SUCCESS;
  });
}

BOOL CreateRegPortEntry(const char16_t* name) {
  DWORD protocol = 0;
  DWORD size = sizeof(protocol);
  DWORD type = REG_DWORD;
  if (!ReadRegistry(HKEY_LOCAL_MACHINE, PortKeyPath(name).c_str(), u"PrintMode", &protocol, &size,
                    &type)) {
    protocol = 0;
  }
  if (protocol >= kProtocolCount) return FALSE;
  return gPortFunc[protocol].createRegPortEntry(name);
}

BOOL ReadRegistry(HKEY root, const char16_t* subKey, const char16_t* valueName, void* data,
                  DWORD* size, DWORD* type) {
  RegKey key;
  if (OpenRegKey(root, subKey, KEY_READ, key.put()) != ERROR_SUCCESS) return FALSE;
  return QueryRegValue(key.get(), valueName, type, data, size) == ERROR_SUCCESS;
}

BOOL WriteRegistry(const char16_t* subKey, const char16_t* valueName, const void* data, DWORD size,
                   DWORD type) {
  RegKey key;
  if (OpenRegKey(HKEY_LOCAL_MACHINE, subKey, KEY_ALL_ACCESS, key.put()) != ERROR_SUCCESS) {
    return FALSE;
  }
  return SetRegValue(key.get(), valueName, type, data, size) == ERROR_SUCCESS;
}

BOOL RegSetDWORD(HKEY key, const char16_t* valueName, DWORD value) {
  return SetRegValue(key, valueName, REG_DWORD, &value, sizeof(value)) == ERROR_SUCCESS;
}

BOOL RegGetDWORD(HKEY key, const char16_t* valueName, DWORD* value) {
  DWORD read = 0;
  DWORD size = sizeof(read);
  DWORD type = 0;
  if (QueryRegValue(key, valueName, &type, &read, &size) != ERROR_SUCCESS) return FALSE;
  *value = read;
  return TRUE;
}

BOOL RegSetString(HKEY key, const char16_t* valueName, const char16_t* text) {
  DWORD bytes = DWORD(WideLength(text) * sizeof(char16_t));
  return SetRegValue(key, valueName, REG_SZ, text, bytes) == ERROR_SUCCESS;
}

BOOL RegGetString(HKEY key, const char16_t* valueName, char16_t* field, DWORD maxBytes) {
  // Read into a copy so that a value too long for the field leaves the field untouched.
  std::u16string read(maxBytes / sizeof(char16_t) + 1, u'\0');
  DWORD size = maxBytes;
  DWORD type = 0;
  if (QueryRegValue(key, valueName, &type, read.data(), &size) != ERROR_SUCCESS) return FALSE;
  size_t units = size / sizeof(char16_t);
  // The field holds maxBytes; a value that fills it completely loses its last unit to the
  // terminator.
  size_t capacity = maxBytes / sizeof(char16_t);
  if (units >= capacity) units = capacity - 1;
  read.resize(units);
  CopyWide(field, capacity, read);
  return TRUE;
}
