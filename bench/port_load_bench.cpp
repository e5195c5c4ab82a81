// Loading stored ports and enumerating them, with 100 and with 10,000 ports in the registry.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/monitor.h"
#include "core/port_list.h"
#include "core/registry_store.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "transport/raw_port.h"

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Figures {
  double load;
  double enumerate;
};

// Stores count RAW ports in a new registry file, then times a full start-up load on a fresh
// connection and one level-2 enumeration (sizing call and filling call). Best of three.
Figures Measure(const std::string& folder, int count) {
  std::string path = folder + "/ports-" + std::to_string(count) + ".db";
  SetRegistryPath(path);
  RunRegTransaction([&]() -> LONG {
    for (int i = 0; i < count; ++i) {
      RawPort raw{};
      CopyWide(raw.hostName, std::size(raw.hostName), u"10.0.0.1");
      raw.portNumber = 9100;
      std::u16string name = WideFromUtf8("PORT_" + std::to_string(100000 + i));
      if (!CreateRegPortInfo(&raw, name.c_str(), kProtocolRaw)) return LONG(ERROR_CANTWRITE);
    }
    return ERROR_SUCCESS;
  });

  Figures best{1e9, 1e9};
  for (int round = 0; round < 3; ++round) {
    {
      SplSemLock lock;
      ClearPortList();
    }
    SetRegistryPath("");
    SetRegistryPath(path);  // a connection of its own, as a starting spooler has
    Clock::time_point start = Clock::now();
    MONITOREX* table = InitializePrintMonitor(nullptr);
    double load = MillisecondsSince(start);
    if (!table) std::abort();

    start = Clock::now();
    DWORD needed = 0;
    DWORD returned = 0;
    table->Monitor.pfnEnumPorts(nullptr, 2, nullptr, 0, &needed, &returned);
    std::vector<BYTE> buffer(needed);
    table->Monitor.pfnEnumPorts(nullptr, 2, buffer.data(), needed, &needed, &returned);
    double enumerate = MillisecondsSince(start);
    if (returned != DWORD(count)) std::abort();
    best.load = std::min(best.load, load);
    best.enumerate = std::min(best.enumerate, enumerate);
  }
  return best;
}

}  // namespace

int main() {
  std::string folder = std::filesystem::temp_directory_path() / "harbrane-bench-XXXXXX";
  if (!mkdtemp(folder.data())) return 1;
  Figures small = Measure(folder, 100);
  Figures large = Measure(folder, 10000);
  std::filesystem::remove_all(folder);

  std::printf("ports    load (ms)   level-2 EnumPortsW (ms)\n");
  std::printf("%5d    %9.3f   %9.3f\n", 100, small.load, small.enumerate);
  std::printf("%5d    %9.3f   %9.3f\n", 10000, large.load, large.enumerate);
  // Linear growth gives a per-port ratio near 1; quadratic growth gives about 100.
  std::printf("per-port cost, 10000 vs 100 ports: load %.2fx, enumeration %.2fx\n",
              (large.load / 10000) / (small.load / 100),
              (large.enumerate / 10000) / (small.enumerate / 100));
  std::printf("full load of 10000 ports: %.1f ms (aim: under 100 ms)\n", large.load);
  return 0;
}
