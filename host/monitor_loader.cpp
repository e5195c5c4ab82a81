// Loading the port monitor library by name and initialising it.
#include "host/monitor_loader.h"

#include <dlfcn.h>

#include <cstdlib>

#include "platform/environment.h"
#include "platform/system_info.h"

std::string GetMonitorLibraryPath() {
  if (const char* path = GetTrustedEnvironment("HARBRANE_MONITOR"); path && *path) return path;
  return GetPathBesideProgram("libquorvale.so");
}

bool LoadMonitor(LoadedMonitor* monitor, std::string* error) {
  std::string path = GetMonitorLibraryPath();
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    *error = std::string("cannot load the port monitor: ") + dlerror();
    return false;
  }
  auto initialize = reinterpret_cast<InitializePrintMonitorFunction>(
      dlsym(library, kInitializePrintMonitorExport));
  auto addPrinterPort =
      reinterpret_cast<AddPrinterPortFunction>(dlsym(library, kAddPrinterPortExport));
  auto changePortConfig =
      reinterpret_cast<ChangePortConfigFunction>(dlsym(library, kChangePortConfigExport));
  if (!initialize || !addPrinterPort || !changePortConfig) {
    *error = path + " is not a port monitor (its entry points are missing)";
    return false;
  }
  MONITOREX* table = initialize(nullptr);
  if (!table) {
    *error = "the port monitor did not start";
    return false;
  }
  monitor->table = &table->Monitor;
  monitor->addPrinterPort = addPrinterPort;
  monitor->changePortConfig = changePortConfig;
  monitor->writePortFromFile =
      reinterpret_cast<WritePortFromFileFunction>(dlsym(library, kWritePortFromFileExport));
  monitor->writePortFromKeptFile =
      reinterpret_cast<WritePortFromFileFunction>(dlsym(library, kWritePortFromKeptFileExport));
  return true;
}
