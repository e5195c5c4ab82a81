// The monitor's entry points: initialisation, enumeration, opening, deleting and adding ports.
#include "core/monitor.h"

#include <string>

#include "core/job_pipeline.h"
#include "core/port_dialogs.h"
#include "core/port_list.h"
#include "core/port_name.h"
#include "core/registry_store.h"
#include "core/unattended_policy.h"
#include "platform/message_box.h"
#include "platform/sockets.h"
#include "platform/text.h"
#include "resources/images.h"
#include "resources/string_table.h"
#include "uitext/ini_text.h"

namespace {

// Implements the table of calls through which the spooler lists, opens and deletes ports, and the
// export that adds one. InitializePrintMonitor has to come first: it fills the port list and
// starts the socket layer before it hands out the table. The calls that search or change the list
// hold the spooler lock, and a port handle is simply the address of its list entry. Ports are kept
// both in the list and in the registry, so adding and deleting touch the two together.
constexpr char16_t kInitErrorCaption[] = u"Harbrane エラーメッセージ";

// Filled by position, so the order must match MONITOR; the two null entries are pfnOpenPortEx and
// pfnAddPortEx. The size is that of the inner table, not of the whole record.
MONITOREX gMonitorEx = {
    sizeof(MONITOR),
    {
        EnumPortsW,
        OpenPort,
        nullptr,
        StartDocPort,
        WritePort,
        ReadPort,
        EndDocPort,
        ClosePort,
        AddPortW,
        nullptr,
        ConfigurePortW,
        DeletePortW,
        GetPrinterDataFromPort,
        SetPortTimeOuts,
    },
};

void ShowInitError(const std::u16string& text) {
  MessageBoxW(nullptr, text.c_str(), kInitErrorCaption, MB_ICONINFORMATION | MB_SETFOREGROUND);
}

}  // namespace

MONITOREX* InitializePrintMonitor(char16_t*) {
  InstallUnattendedPolicy();
  InstallUiImages();  // for a view that shows the dialogs
  EnterSplSem();
  EnumWinIniPorts();
  WSADATA data{};
  if (WSAStartup(MakeSocketVersion(1, 1), &data) != 0) {
    // The lock is given up before the message box, which stays until the user answers and would
    // otherwise hold up every thread that needs the list.
    LeaveSplSem();
    ShowInitError(LoadResourceString(IDS_CHECK_TCPIP));
    return nullptr;
  }
  // Only exactly 1.1 is accepted. On success the socket layer stays started for the jobs; on
  // refusal WSACleanup balances the start that did succeed.
  if (data.wVersion == MakeSocketVersion(1, 1)) {
    LeaveSplSem();
    return &gMonitorEx;
  }
  WSACleanup();
  LeaveSplSem();
  std::u16string text = LoadResourceString(IDS_WINSOCK_VERSION);
  size_t at = text.find(u"%s");
  if (at != std::u16string::npos) text.replace(at, 2, u"Harbrane");
  ShowInitError(text);
  return nullptr;
}

BOOL EnumPortsW(char16_t*, DWORD level, BYTE* ports, DWORD size, DWORD* needed, DWORD* returned) {
  SplSemLock lock;
  DWORD total = 0;
  for (IniPort* port = pIniFirstPort; port; port = port->next) total += GetPortSize(port, level);
  *needed = total;
  // The needed size is already stored, so a caller can ask with size 0 and come back with a buffer
  // that fits.
  if (size < total) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  *returned = 0;
  DWORD structureSize = level == 1 ? sizeof(PORT_INFO_1W) : sizeof(PORT_INFO_2W);
  BYTE* structure = ports;
  // Strings are packed downwards from the end, kept on a character boundary.
  BYTE* end = ports + (size & ~DWORD{1});
  // Structures grow upwards from the start while end moves down with each port's strings; with a
  // size of 101 the strings start below offset 100. A null end means the level was refused, which
  // is why any level but 1 could be sized as level 2 above.
  for (IniPort* port = pIniFirstPort; port; port = port->next) {
    end = CopyIniPortToPort(port, level, structure, end);
    if (!end) {
      SetLastError(ERROR_INVALID_LEVEL);
      return FALSE;
    }
    structure += structureSize;
    ++*returned;
  }
  return TRUE;
}

BOOL OpenPort(char16_t* name, HANDLE* port) {
  SplSemLock lock;
  IniPort* found = FindIniKey(pIniFirstPort, name);
  if (!found) return FALSE;
  *port = found;
  return TRUE;
}

BOOL ClosePort(HANDLE port) {
  // A job that was never ended is cut off, so that no printer takes a part for the whole.
  return AbortDocPort(port);
}

// Reports success with zero bytes, as nothing is ever read back from a port.
BOOL ReadPort(HANDLE, BYTE*, DWORD, DWORD* read) {
  if (read) *read = 0;
  return TRUE;
}

BOOL GetPrinterDataFromPort(HANDLE, DWORD, char16_t*, char16_t*, DWORD, char16_t*, DWORD, DWORD*) {
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

BOOL SetPortTimeOuts(HANDLE, void*, DWORD) {
  return FALSE;
}

BOOL DeletePortW(char16_t*, HWND, char16_t* portName) {
  SplSemLock lock;
  // The registry key goes only after the entry is gone, so a refused deletion leaves both in
  // place.
  if (!DeletePortEntry(portName)) return FALSE;
  DeleteRegPortInfo(portName);
  return TRUE;
}

BOOL AddPrinterPort(HWND owner, const void* settings, const char16_t* name, DWORD protocol) {
  BOOL result = FALSE;
  // Stands for a name that is refused before anything is created; the later steps replace it with
  // their own error.
  DWORD error = ERROR_INVALID_NAME;
  if (IsStorablePortName(name)) {
    // Covers the entry and its key, so no other holder of the lock sees one without the other, and
    // ends before the message box.
    SplSemLock lock;
    if (CreatePortEntry(settings, name, protocol)) {
      result = CreateRegPortInfo(settings, name, protocol);
      // Read at once, because DeletePortEntry and the message box may change the last error; it is
      // set again just before returning.
      error = GetLastError();
      if (!result) DeletePortEntry(name);
    } else {
      error = GetLastError();
    }
  }
  if (!result) {
    MessageBoxFromIni(owner, u"ZULMSG.INI", u"MESSAGE", u"ADD_PORT_ERROR", u"TITLE",
                      MB_ICONEXCLAMATION, nullptr);
    // The caller may tell a port that another process added from other failures.
    SetLastError(error);
  }
  return result;
}
