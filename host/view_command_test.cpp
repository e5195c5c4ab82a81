// Tests of harbrane's --view choice and of its screenshot command, each run as a process.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace {

bool HasQtView() {
  struct stat info {};
  return stat((GetBuildBinFolder() + "/libharbrane_qtview.so").c_str(), &info) == 0;
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// Width and height from a PNG's header chunk; 0 x 0 for anything else.
std::pair<int, int> PngSize(const std::string& bytes) {
  if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
  auto number = [&](size_t at) {
    return int((unsigned char)bytes[at]) << 24 | int((unsigned char)bytes[at + 1]) << 16 |
           int((unsigned char)bytes[at + 2]) << 8 | int((unsigned char)bytes[at + 3]);
  };
  return {number(16), number(20)};
}

class ViewCommand : public RegistryTest {
 protected:
  ProgramResult Harbrane(std::vector<std::string> arguments,
                         const std::vector<std::string>& environment = {}) {
    arguments.insert(arguments.begin(), {"--registry", registryPath_});
    return RunProgram(GetBuildBinFolder() + "/harbrane", arguments, environment);
  }
};

TEST_F(ViewCommand, ScreenshotSavesThePromptInEachLanguage) {
  if (!HasQtView()) GTEST_SKIP() << "the Qt view is not built";
  std::string pictures[2];
  const char* languages[] = {"en", "ja"};
  for (int i = 0; i < 2; ++i) {
    std::string path = dir_.file(std::string("bidi-") + languages[i] + ".png");
    ProgramResult result = Harbrane({"screenshot", "205", "--lang", languages[i], path});
    ASSERT_EQ(result.status, 0) << result.err;
    pictures[i] = ReadFile(path);
    // The client area of the 556-pixel-wide window (a 3-pixel frame each side) in a
    // 1-pixel border, the caption above it.
    auto [width, height] = PngSize(pictures[i]);
    EXPECT_EQ(width, 552);
    EXPECT_GT(height, 180 - 19 - 6 + 2);
  }
  EXPECT_NE(pictures[0], pictures[1]);  // the texts differ
}

TEST_F(ViewCommand, RefusalsNameTheProblem) {
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    int status;
    std::string message;
    bool whole = false;  // the message is all that is written
  };
  const std::string out = dir_.file("out.png");
  std::vector<Case> cases = {
      {{"--view", "tk", "ports"}, {}, 2, "unknown view \"tk\""},
      {{"--view", "qt", "ports"},
       {"HARBRANE_VIEW_PLUGIN=/nonexistent/plugin.so"},
       2,
       "cannot load the Qt view"},
      {{"screenshot", "205", "--lang", "de", out}, {}, 2, "--lang must be en or ja"},
      {{"screenshot", "205"}, {}, 2, "usage: harbrane screenshot"},
  };
  if (HasQtView()) {
    cases.push_back({{"screenshot", "999", "--lang", "en", out}, {}, 2, "no dialog"});
    // A template whose dialog has no picture of its own is not shown as if it had.
    cases.push_back({{"screenshot", "227", "--lang", "ja", out},
                     {},
                     2,
                     "harbrane: template 227 has no dialog of its own yet\n",
                     true});
    // Rows are waited for only in a dialog that lists them.
    cases.push_back({{"screenshot", "205", "--rows", "1", "--lang", "en", out},
                     {},
                     1,
                     "harbrane: the dialog \"205\" did not list 1 row within 60 seconds\n",
                     true});
  }
  for (const char* number : {"-1", "x", "1025", ""}) {
    cases.push_back({{"screenshot", "202", "--rows", number, "--lang", "en", out},
                     {},
                     2,
                     "--rows must be a number from 0 to 1024"});
  }
  for (const char* number : {"0", "3601", "1.5"}) {
    cases.push_back({{"screenshot", "202", "--rows", "1", "--wait", number, "--lang", "en", out},
                     {},
                     2,
                     "--wait must be a number of seconds from 1 to 3600"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
    ProgramResult result = Harbrane(c.arguments, c.environment);
    EXPECT_EQ(result.status, c.status);
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    if (c.whole) {
      EXPECT_EQ(result.err, c.message);
    }
  }
  // Without a view the commands go on as before.
  ProgramResult ports = Harbrane({"--view", "none", "ports"});
  EXPECT_EQ(ports.status, 0) << ports.err;
}

}  // namespace
