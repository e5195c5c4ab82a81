// With raised rights (file capabilities), harbrane loads no code that the environment names.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testing/ipp_fault_printer.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"
#include "testing/test_certificates.h"
#include "testing/tls_front.h"

namespace {

namespace fs = std::filesystem;

// A copy of harbrane and its monitor in a folder of their own, run as user nobody with
// HARBRANE_MONITOR and HARBRANE_VIEW_PLUGIN naming a library that leaves a marker when
// loaded.
class SecureExecution : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(geteuid(), 0u)
        << "run as root (setup and CI do): runs harbrane as user nobody: needs root";
    ASSERT_TRUE(fs::exists("/usr/sbin/setcap")) << "setcap is missing (package libcap2-bin)";
    ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
    fs::create_directory(home_);
    ASSERT_EQ(chown(home_.c_str(), 65534, 65534), 0);
    std::string bin = GetBuildBinFolder();
    for (const char* name : {"harbrane", "libquorvale.so"}) {
      fs::copy_file(bin + "/" + name, dir_.file(name));
    }
  }

  ProgramResult RunAsNobody(const std::vector<std::string>& arguments) {
    std::vector<std::string> full{"--reuid=65534",       "--regid=65534", "--clear-groups",
                                  dir_.file("harbrane"), "--registry",    home_ + "/registry.db"};
    full.insert(full.end(), arguments.begin(), arguments.end());
    std::string marker = GetBuildBinFolder() + "/libharbrane_load_marker.so";
    return RunProgram(
        "/usr/bin/setpriv", full,
        {"HARBRANE_VIEW=", "HOME=" + home_, "TMPDIR=" + home_, "XDG_RUNTIME_DIR=" + home_,
         "HARBRANE_MONITOR=" + marker, "HARBRANE_VIEW_PLUGIN=" + marker, "DISPLAY=:99",
         "HARBRANE_LOAD_MARKER=" + marker_});
  }

  TempDir dir_;
  std::string home_ = dir_.file("home");
  std::string marker_ = home_ + "/loaded";
};

TEST_F(SecureExecution, AnOrdinaryRunLoadsTheNamedLibrary) {
  ProgramResult result = RunAsNobody({"ports"});
  EXPECT_NE(result.status, 0);
  EXPECT_NE(result.err.find("is not a port monitor"), std::string::npos) << result.err;
  EXPECT_TRUE(fs::exists(marker_));
}

TEST_F(SecureExecution, WithFileCapabilitiesTheVariablesAreIgnored) {
  ProgramResult set =
      RunProgram("/usr/sbin/setcap", {"cap_net_bind_service=+ep", dir_.file("harbrane")});
  ASSERT_EQ(set.status, 0) << set.err;
  ProgramResult result = RunAsNobody({"ports"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("FILE:\n"), std::string::npos) << result.out;
  EXPECT_FALSE(fs::exists(marker_)) << "a library named by the environment was loaded";
  // Asked for by name, the Qt view is refused rather than loaded with the caller's plugins.
  result = RunAsNobody({"--view", "qt", "ports"});
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.err.find("Qt view is not loaded"), std::string::npos) << result.err;
  EXPECT_FALSE(fs::exists(marker_));
  // So is the screenshot maker: started from here it would not know of the raised rights.
  result = RunAsNobody({"screenshot", "205", "--lang", "en", home_ + "/shot.png"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("Qt view is not loaded"), std::string::npos) << result.err;
  EXPECT_FALSE(fs::exists(marker_));
  // $DEVICE_URI can name a registry: it does not make such a run a CUPS backend's.
  result = RunProgram("/usr/bin/setpriv",
                      {"--reuid=65534", "--regid=65534", "--clear-groups", dir_.file("harbrane"),
                       "1", "alice", "title", "1", ""},
                      {"DEVICE_URI=harbrane:/P?registry=" + home_ + "/other.db", "HOME=" + home_,
                       "TMPDIR=" + home_});
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.err.find("unknown command \"1\""), std::string::npos) << result.err;
}

// The trust store the environment names (SSL_CERT_FILE, SSL_CERT_DIR) counts in an ordinary
// run only: with raised rights a printer's certificate from that authority is not verified,
// and add-port shows its fingerprint instead of taking it.
TEST_F(SecureExecution, WithFileCapabilitiesTheEnvironmentsTrustStoreIsIgnored) {
  const TestCertificate authority = MakeTestCertificate("Harbrane Test CA", -1, 30, nullptr, true);
  const TestCertificate printerCertificate = MakeTestCertificate("localhost", -1, 30, &authority);
  ASSERT_FALSE(printerCertificate.certificate.empty());
  const std::string trustStore = home_ + "/authority.pem";
  {
    std::ofstream out(trustStore);
    out << authority.certificate;
  }
  IppFaultPrinter printer;
  ASSERT_TRUE(printer.ok());
  TlsFront front(printer.port());
  ASSERT_TRUE(front.ok());
  front.SetCertificate(printerCertificate);
  const std::string url = "ipps://localhost:" + std::to_string(front.port()) + "/ipp/print";
  auto addPort = [&](const std::string& name) {
    return RunProgram(
        "/usr/bin/setpriv",
        {"--reuid=65534", "--regid=65534", "--clear-groups", dir_.file("harbrane"), "--registry",
         home_ + "/registry.db", "add-port", "ipp", "--name", name, "--url", url},
        {"HARBRANE_VIEW=", "HOME=" + home_, "TMPDIR=" + home_, "SSL_CERT_FILE=" + trustStore,
         "SSL_CERT_DIR=" + home_ + "/none"});
  };
  ProgramResult ordinary = addPort("ORDINARY");
  EXPECT_EQ(ordinary.status, 0) << ordinary.err;
  ProgramResult set =
      RunProgram("/usr/sbin/setcap", {"cap_net_bind_service=+ep", dir_.file("harbrane")});
  ASSERT_EQ(set.status, 0) << set.err;
  ProgramResult raised = addPort("RAISED");
  EXPECT_EQ(raised.status, 1);
  EXPECT_NE(raised.err.find("SHA-256 fingerprint: " + printerCertificate.fingerprint),
            std::string::npos)
      << raised.err;
}

}  // namespace
