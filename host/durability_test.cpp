// Ports survive processes: killed writers, and writers running at the same time.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <set>
#include <string>

#include "core/port.h"
#include "host/monitor_loader.h"
#include "platform/text.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"
#include "transport/raw_port.h"

namespace {

std::string PortName(const std::string& prefix, int index) {
  char name[32];
  std::snprintf(name, sizeof(name), "%s%05d", prefix.c_str(), index);
  return name;
}

// In a forked child: loads the monitor and adds RAW ports prefix00000, prefix00001, ...
// telling the parent of each one added by writing its index to the pipe. Stops after count
// ports or 20 s, whichever comes first; exits with the number of failures.
[[noreturn]] void AddPortsInChild(const std::string& prefix, int count, int reportFd) {
  LoadedMonitor monitor;
  std::string error;
  if (!LoadMonitor(&monitor, &error)) _exit(100);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int failures = 0;
  for (int i = 0; i < count && std::chrono::steady_clock::now() < deadline; ++i) {
    RawPort raw{};
    CopyWide(raw.hostName, std::size(raw.hostName), u"10.0.0.1");
    raw.portNumber = 9100;
    std::u16string name = WideFromUtf8(PortName(prefix, i));
    if (!monitor.addPrinterPort(nullptr, &raw, name.c_str(), kProtocolRaw)) {
      ++failures;
      continue;
    }
    if (reportFd >= 0 && write(reportFd, &i, sizeof(i)) != sizeof(i)) _exit(101);
  }
  _exit(failures > 99 ? 99 : failures);
}

class Durability : public RegistryTest {
 protected:
  ProgramResult Harbrane(const std::vector<std::string>& arguments) {
    std::vector<std::string> full{"--registry", registryPath_};
    full.insert(full.end(), arguments.begin(), arguments.end());
    return RunProgram(GetBuildBinFolder() + "/harbrane", full);
  }
  std::set<std::string> ListedPorts() {
    ProgramResult result = Harbrane({"ports"});
    EXPECT_EQ(result.status, 0) << result.err;
    std::set<std::string> names;
    size_t start = 0;
    while (start < result.out.size()) {
      size_t end = result.out.find('\n', start);
      names.insert(result.out.substr(start, end - start));
      start = end + 1;
    }
    names.erase("FILE:");
    return names;
  }
};

TEST_F(Durability, KilledWriterLeavesEveryCompletedPortIntact) {
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(report[0]);
    AddPortsInChild("K", 20000, report[1]);
  }
  close(report[1]);
  // Let it complete a good number of ports, then kill it in the middle of the next one.
  std::set<int> completed;
  int index = 0;
  while (completed.size() < 150 && read(report[0], &index, sizeof(index)) == sizeof(index)) {
    completed.insert(index);
  }
  kill(child, SIGKILL);
  while (read(report[0], &index, sizeof(index)) == sizeof(index)) completed.insert(index);
  close(report[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_EQ(completed.size() >= 150, true) << "the child stopped early: status " << status;

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(registryPath_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* check = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
  sqlite3_finalize(check);
  sqlite3_close(db);

  std::set<std::string> listed = ListedPorts();
  for (int i : completed) EXPECT_TRUE(listed.count(PortName("K", i))) << i;
  // At most the port being added when the kill came is there besides; every port listed
  // is whole.
  EXPECT_LE(listed.size(), completed.size() + 1);
  for (const std::string& name : listed) {
    ProgramResult shown = Harbrane({"show", name});
    EXPECT_EQ(shown.out,
              "HostName\t10.0.0.1\nNonSpool\t0\nPortNum\t9100\nPrintMode\t2\nTimeout\t900000\n")
        << name;
  }
}

TEST_F(Durability, TwoProcessesAddingAtOnceBothSucceed) {
  constexpr int kEach = 150;
  pid_t first = fork();
  ASSERT_GE(first, 0);
  if (first == 0) AddPortsInChild("A", kEach, -1);
  pid_t second = fork();
  ASSERT_GE(second, 0);
  if (second == 0) AddPortsInChild("B", kEach, -1);
  for (pid_t child : {first, second}) {
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }
  std::set<std::string> listed = ListedPorts();
  EXPECT_EQ(listed.size(), size_t(2 * kEach));
  for (int i = 0; i < kEach; ++i) {
    EXPECT_TRUE(listed.count(PortName("A", i)) && listed.count(PortName("B", i))) << i;
  }
}

}  // namespace
