// The spooler's port commands that open dialogs: AddPortW and ConfigurePortW, each guarded
// by a named mutex and single-instance within the process.
#include "core/port_dialogs.h"

#include <atomic>
#include <string>

#include "core/port_list.h"
#include "core/resource_dialogs.h"
#include "core/unattended_policy.h"
#include "platform/handle.h"
#include "platform/message_box.h"
#include "platform/sync.h"
#include "platform/text.h"
#include "uitext/ini_text.h"
#include "wizard/wizard.h"

namespace {

// Set while this process shows the wizard or a configuration dialog.
std::atomic<bool> gbAddPortOpen{false};
std::atomic<bool> gbConfigPortOpen{false};

// The named mutex of a command: the format filled with the monitor's name, owned by the
// caller until the command ends.
UniqueHandle CreateCommandMutex(const char16_t* format) {
  std::u16string name = FormatIniText(format, gszMonitorName);
  return UniqueHandle(CreateMutexW(nullptr, TRUE, name.c_str()));
}

void ShowLimitMessage(HWND owner, const char16_t* key) {
  InstallUnattendedPolicy();
  MessageBoxFromIni(owner, u"ZULMSG.INI", u"MESSAGE", key, u"TITLE", MB_ICONEXCLAMATION | MB_OK,
                    nullptr);
}

}  // namespace

BOOL AddPortW(char16_t*, HWND owner, char16_t* monitorName) {
  if (!monitorName || !EqualsWideNoCase(monitorName, gszMonitorName)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  UniqueHandle mutex = CreateCommandMutex(u"Add %s");
  if (gbAddPortOpen.exchange(true)) {
    ShowLimitMessage(owner, u"ADD_PORT_LIMIT");
    SetLastError(ERROR_CANCELLED);
    return FALSE;
  }
  // The owner window may belong to another thread. The windowing model keeps no input state
  // shared between threads, so there is nothing to attach: the modal dialog disables its
  // owner and takes the focus on its own. Common controls need no initialisation either.
  InstallUnattendedPolicy();
  INT_PTR result = DialogBoxParamW(hInst, IDD_ADDPORT, owner, WizardProc, 0);
  gbAddPortOpen = false;
  if (result != 1) {
    SetLastError(ERROR_CANCELLED);
    return FALSE;
  }
  return TRUE;
}

BOOL ConfigurePortW(char16_t*, HWND owner, char16_t* portName) {
  // An unknown port fails with the caller's last-error untouched (making the mutex sets it).
  DWORD callerError = GetLastError();
  SetLastError(ERROR_SUCCESS);
  UniqueHandle mutex = CreateCommandMutex(u"Configure %s");
  // Another process (another harbrane configure) that shows a configuration dialog holds the
  // mutex: two dialogs would write over each other's values.
  bool heldElsewhere = GetLastError() == ERROR_ALREADY_EXISTS;
  if (heldElsewhere || gbConfigPortOpen.exchange(true)) {
    ShowLimitMessage(owner, u"CONF_PORT_LIMIT");
    return TRUE;
  }
  DWORD protocol = kProtocolCount;
  {
    SplSemLock lock;
    if (IniPort* port = portName ? FindIniKey(pIniFirstPort, portName) : nullptr) {
      protocol = port->protocol;
    }
  }
  BOOL result = FALSE;
  if (protocol < kProtocolCount) {
    InstallUnattendedPolicy();
    gPortFunc[protocol].dispConfigPort(owner, portName);
    result = TRUE;
  }
  gbConfigPortOpen = false;
  if (!result) {
    mutex.reset();
    SetLastError(callerError);
  }
  return result;
}
