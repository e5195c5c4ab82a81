// Whether the spooler already knows a port of a given name, across all its monitors.
#include <memory>

#include "core/port_list.h"
#include "platform/library.h"
#include "platform/text.h"

namespace {
// The spooler's own enumeration, looked up once for the life of the process.
HMODULE hSpoolssDll = nullptr;
EnumPortsFunction pfnSpoolssEnumPorts = nullptr;
}  // namespace

BOOL PortExists(const char16_t* server, const char16_t* name, DWORD* error) {
  {
    SplSemLock lock;
    if (!pfnSpoolssEnumPorts) {
      hSpoolssDll = LoadLibraryW(u"SPOOLSS.DLL");
      if (hSpoolssDll) {
        pfnSpoolssEnumPorts =
            reinterpret_cast<EnumPortsFunction>(GetProcAddress(hSpoolssDll, "EnumPortsW"));
      }
      if (!pfnSpoolssEnumPorts) {
        *error = GetLastError();
        if (hSpoolssDll) FreeLibrary(hSpoolssDll);
        hSpoolssDll = nullptr;
        return FALSE;
      }
    }
  }
  auto* serverName = const_cast<char16_t*>(server);
  DWORD needed = 0;
  DWORD returned = 0;
  if (pfnSpoolssEnumPorts(serverName, 2, nullptr, 0, &needed, &returned)) return FALSE;
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return TRUE;

  std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[needed]);
  if (!buffer) return TRUE;
  if (!pfnSpoolssEnumPorts(serverName, 2, buffer.get(), needed, &needed, &returned)) return TRUE;
  auto* ports = reinterpret_cast<const PORT_INFO_2W*>(buffer.get());
  for (DWORD i = 0; i < returned; ++i) {
    if (ports[i].pPortName && name && EqualsWideNoCase(ports[i].pPortName, name)) return TRUE;
  }
  return FALSE;
}
