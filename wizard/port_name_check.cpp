// The check of the port name the wizard builds (the port-name page and the e-mail page).
#include <iterator>
#include <string>

#include "core/port_list.h"
#include "core/port_name.h"
#include "platform/text.h"
#include "wizard/check_support.h"
#include "wizard/field_checks.h"
#include "wizard/wizard_state.h"

BOOL IsPortName(HWND page) {
  std::u16string name = FieldText(page, IDC_PORT_NAME);
  // A longer name than the field takes, or one that cannot be a registry key, would be cut
  // or refused when the port is stored.
  if (name.empty() || name.size() > size_t(kWizardPortNameLength) ||
      !IsStorablePortName(name.c_str())) {
    return RefuseField(page, u"NULL_PORT_ERROR", IDC_PORT_NAME);
  }
  DWORD error = 0;
  if (PortExists(nullptr, name.c_str(), &error)) {
    return RefuseField(page, u"PORTALREADYEXISTS_S", IDC_PORT_NAME, name.c_str());
  }
  CopyWide(gszPortName, std::size(gszPortName), name);
  return TRUE;
}
