// The harbrane commands that list, add, show and delete ports.
#pragma once

#include "host/command_line.h"
#include "host/monitor_loader.h"

// Each returns the program's exit status: 0 done, 1 refused or failed, 2 wrong usage.
int RunPortsCommand(const CommandLine& line, const LoadedMonitor& monitor);
int RunAddPortCommand(const CommandLine& line, const LoadedMonitor& monitor);
int RunShowCommand(const CommandLine& line);
int RunDeletePortCommand(const CommandLine& line, const LoadedMonitor& monitor);

// Writes "harbrane: message" on standard error and returns status.
int ReportError(const std::string& message, int status = 1);
