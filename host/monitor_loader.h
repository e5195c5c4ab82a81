// Loading the port monitor library by name and initialising it.
#pragma once

#include <string>

#include "config/port_config_change.h"
#include "core/monitor.h"

struct LoadedMonitor {
  MONITOR* table = nullptr;
  AddPrinterPortFunction addPrinterPort = nullptr;
  ChangePortConfigFunction changePortConfig = nullptr;
  // Optional: null for a monitor that takes its blocks only through WritePort.
  WritePortFromFileFunction writePortFromFile = nullptr;
  // Optional as well: WritePortFromFile for a file that stays unchanged until the job ends.
  WritePortFromFileFunction writePortFromKeptFile = nullptr;
};

// The library file: $HARBRANE_MONITOR (ignored in secure-execution mode), else
// libquorvale.so beside this program.
std::string GetMonitorLibraryPath();
// Loads the library, calls InitializePrintMonitor and keeps the table; the library stays
// loaded for the life of the process. On failure *error says why.
bool LoadMonitor(LoadedMonitor* monitor, std::string* error);
