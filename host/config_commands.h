// The harbrane commands that change an existing port: its configuration dialog, and the same
// settings from the command line.
#pragma once

#include "host/command_line.h"
#include "host/monitor_loader.h"

// harbrane configure NAME: the port's configuration dialog, shown by the view. Refused when no
// view shows it (nobody could answer). Returns the exit status.
int RunConfigureCommand(const CommandLine& line, const LoadedMonitor& monitor, bool viewShown);
// harbrane set NAME --timeout S ...: the fields of the dialog changed, checked and saved by the
// dialog's own code; a refusal prints the dialog's message. Returns the exit status.
int RunSetCommand(const CommandLine& line, const LoadedMonitor& monitor);
