// An LPR job of a user who can't send from the reserved ports is refused with a clear line.
#include "host/reserved_ports.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace {

// Runs harbrane as user 65534 to see an LPR print refused in one line, then checks in this process
// that root passes. The first test is skipped where the system already lets every user bind port
// 721.
TEST(ReservedPorts, AnUnprivilegedLprJobIsRefusedBeforeItStarts) {
  ASSERT_EQ(geteuid(), 0u) << "run as root: the test runs harbrane as another user";
  ASSERT_TRUE(std::filesystem::exists("/usr/bin/setpriv")) << "setpriv is missing (util-linux)";
  std::ifstream start("/proc/sys/net/ipv4/ip_unprivileged_port_start");
  int first = 1024;
  if ((start >> first) && first <= 721) GTEST_SKIP() << "every user may bind port 721 here";

  TempDir dir;
  // The unprivileged user must be able to create the registry and its side files in this folder.
  ASSERT_EQ(chown(dir.path().c_str(), 65534, 65534), 0);
  std::ofstream(dir.file("doc.txt")) << "page\n";
  std::string harbrane = GetBuildBinFolder() + "/harbrane";
  // setpriv changes the user before starting harbrane; leaving uid 0 also clears the effective
  // capabilities, so neither root nor CAP_NET_BIND_SERVICE applies.
  std::vector<std::string> asNobody{"--reuid=65534", "--regid=65534", "--clear-groups",
                                    harbrane,        "--registry",    dir.file("registry.db")};
  std::vector<std::string> environment{"HARBRANE_VIEW=none", "TMPDIR=" + dir.path(),
                                       "HOME=" + dir.path(), "XDG_RUNTIME_DIR=" + dir.path()};
  auto run = [&](std::vector<std::string> arguments) {
    std::vector<std::string> full = asNobody;
    full.insert(full.end(), arguments.begin(), arguments.end());
    return RunProgram("/usr/bin/setpriv", full, environment);
  };
  ProgramResult added =
      run({"add-port", "lpr", "--name", "L", "--host", "127.0.0.1", "--queue", "lp"});
  // Adding the port must succeed: only printing needs the reserved ports.
  ASSERT_EQ(added.status, 0) << added.err;
  ProgramResult printed = run({"print", "--port", "L", dir.file("doc.txt")});
  EXPECT_EQ(printed.status, 1);
  EXPECT_NE(printed.err.find("reserved source ports 721-731"), std::string::npos) << printed.err;
  EXPECT_NE(printed.err.find("CAP_NET_BIND_SERVICE"), std::string::npos);
  // Exactly one newline, so the refusal is a single line with no further errors after it.
  EXPECT_EQ(std::count(printed.err.begin(), printed.err.end(), '\n'), 1) << printed.err;
}

TEST(ReservedPorts, RootMayBindThem) {
  ASSERT_EQ(geteuid(), 0u) << "run as root (setup and CI do): needs root";
  EXPECT_TRUE(CanBindReservedPorts());
}

}  // namespace
