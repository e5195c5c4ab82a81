// Tests of harbrane add-port without a kind: the wizard is refused where nobody can answer it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace {

// Runs the built harbrane program against the test's own registry to check that add-port without a
// kind fails cleanly when no view can show the wizard. Exit status, error text and the port list
// afterwards are compared.
class AddPortWizardCommand : public RegistryTest {
 protected:
  ProgramResult Harbrane(std::vector<std::string> arguments,
                         const std::vector<std::string>& environment) {
    arguments.insert(arguments.begin(), {"--registry", registryPath_});
    return RunProgram(GetBuildBinFolder() + "/harbrane", arguments, environment);
  }
};

TEST_F(AddPortWizardCommand, WithoutAViewTheWizardIsRefusedOnOneLine) {
  // One environment turns the view off by name; the other leaves both display variables empty.
  for (const std::vector<std::string>& environment : std::vector<std::vector<std::string>>{
           {"HARBRANE_VIEW=none"}, {"DISPLAY=", "WAYLAND_DISPLAY="}}) {
    ProgramResult result = Harbrane({"add-port"}, environment);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err.find("harbrane: the add-port wizard needs a screen"), 0u) << result.err;
    // The first newline must also be the last character, so the message is exactly one line.
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
    EXPECT_EQ(result.out, "");
  }
  ProgramResult ports = Harbrane({"ports", "--level", "2"}, {"HARBRANE_VIEW=none"});
  // No port of this monitor may be left behind.
  EXPECT_EQ(ports.out.find("Harbrane Port"), std::string::npos) << ports.out;
}

TEST_F(AddPortWizardCommand, SettingsWithoutAKindAreWrongUsage) {
  ProgramResult result = Harbrane({"add-port", "--name", "P"}, {"HARBRANE_VIEW=none"});
  EXPECT_EQ(result.status, 2) << result.err;
}

}  // namespace
