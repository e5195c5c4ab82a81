// harbrane add-port without a port kind: the monitor's add-port wizard, for a person.
#pragma once

#include "host/command_line.h"
#include "host/monitor_loader.h"

// Opens the wizard through the monitor's AddPort entry when a view shows it (shown); without
// one it is refused with a one-line message, since nobody could answer it. The settings
// options of add-port belong to a kind and are wrong usage here. 0 when the wizard added a
// port, 1 when it was cancelled, failed or refused, 2 for wrong usage.
int RunAddPortWizard(const CommandLine& line, const LoadedMonitor& monitor, bool shown);
