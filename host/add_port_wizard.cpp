// harbrane add-port without a port kind: the monitor's add-port wizard, for a person.
#include "host/add_port_wizard.h"

#include "host/port_commands.h"
#include "host/usage.h"

// Checks the options and flags first, so wrong usage is reported even where no view exists, then
// refuses a missing view, and only then hands control to the monitor's pfnAddPort.
int RunAddPortWizard(const CommandLine& line, const LoadedMonitor& monitor, bool shown) {
  for (const auto& [name, value] : line.options) {
    // Thus --name P without a kind ends here.
    if (name != "registry" && name != "view") return ReportUsage("add-port");
  }
  if (!line.flags.empty()) return ReportUsage("add-port");
  if (!shown) {
    return ReportError(
        "the add-port wizard needs a screen (a display, or --view qt); without one, give the "
        "port's kind: add-port raw|lpr|ipp|email ...");
  }
  char16_t monitorName[] = u"Harbrane Port";
  if (!monitor.table->pfnAddPort(nullptr, nullptr, monitorName)) {
    return ReportError("no port was added");
  }
  return 0;
}
