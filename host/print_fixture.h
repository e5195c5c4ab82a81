// The fixture of the tests that run harbrane print and the job commands as processes of their
// own against real peers on loopback.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/spooler_store.h"
#include "platform/registry.h"
#include "testing/background_program.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

using Steady = std::chrono::steady_clock;

// The clock of the print processes runs fast, so that 15-second waits pass in 150 ms.
inline const std::string kFastClock = "HARBRANE_TIME_SCALE=100";
// What "harbrane jobs" prints for an empty queue.
inline const std::string kJobsHeader =
    "ID\tPRINTER\tUSER\tDOCUMENT\tBYTES\tSTATUS\tSTALE\tMESSAGE\n";

inline constexpr char16_t kMonitorKey[] =
    u"System\\CurrentControlSet\\Control\\Print\\Monitors\\Harbrane Port";

// Sets a REG_DWORD value in the registry this process uses, creating the key.
inline void SetDword(const std::u16string& keyPath, const char16_t* name, DWORD value) {
  RegKey key;
  ASSERT_EQ(CreateRegKey(HKEY_LOCAL_MACHINE, keyPath.c_str(), KEY_ALL_ACCESS, key.put(), nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(SetRegValue(key.get(), name, REG_DWORD, &value, sizeof(value)), ERROR_SUCCESS);
}

// A harbrane process that runs beside the test.
using Background = BackgroundProgram;

class Print : public RegistryTest {
 protected:
  std::string Program() { return GetBuildBinFolder() + "/harbrane"; }
  std::vector<std::string> WithRegistry(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--registry", registryPath_});
    return arguments;
  }
  ProgramResult Harbrane(const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment = {},
                         const std::string& input = "") {
    return RunProgram(Program(), WithRegistry(arguments), environment, input);
  }
  void AddRawPort(const std::string& name, WORD port) {
    ProgramResult added = Harbrane({"add-port", "raw", "--name", name, "--host", "127.0.0.1",
                                    "--port-num", std::to_string(port)});
    ASSERT_EQ(added.status, 0) << added.err;
  }
  std::string WriteDocument(const std::string& name, const std::string& data) {
    std::string path = dir_.file(name);
    std::ofstream(path, std::ios::binary) << data;
    return path;
  }
  // A print to a peer that reads nothing yet, running in the background until the job shows
  // in the queue. Its id, or 0.
  DWORD StartBlockedPrint(std::unique_ptr<Background>* print, const std::string& port,
                          const std::string& document) {
    *print = std::make_unique<Background>(
        Program(), WithRegistry({"print", "--port", port, document}),
        std::vector<std::string>{kFastClock}, dir_.file("print" + std::to_string(++prints_)));
    if (!(*print)->started()) return 0;
    Steady::time_point deadline = Steady::now() + std::chrono::seconds(30);
    while (Steady::now() < deadline && (*print)->running()) {
      std::vector<SpoolerJob> jobs;
      if (ListSpoolerJobs(&jobs) && !jobs.empty()) return jobs.back().id;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
  }
  std::string JobsLine(DWORD id) {
    ProgramResult jobs = Harbrane({"jobs"});
    EXPECT_EQ(jobs.status, 0) << jobs.err;
    std::istringstream lines(jobs.out);
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with(std::to_string(id) + "\t")) return line;
    }
    return "";
  }

  int prints_ = 0;
};
