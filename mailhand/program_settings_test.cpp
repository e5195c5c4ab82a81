// Tests of Mailhand.ini: defaults, the TLS mode by port, values that are refused.
#include "mailhand/program_settings.h"

#include <gtest/gtest.h>

#include <fstream>

#include "testing/temp_dir.h"

namespace {

TEST(ProgramSettings, DefaultsAndValues) {
  TempDir dir;
  ProgramSettings settings;
  std::string problem;
  ASSERT_TRUE(ReadProgramSettings(dir.path(), &settings, &problem)) << problem;
  EXPECT_EQ(settings.port, 25);
  EXPECT_EQ(settings.tls, TlsMode::kAuto);
  EXPECT_TRUE(settings.verify);
  EXPECT_FALSE(settings.plainAuth);
  EXPECT_TRUE(settings.caFile.empty());

  struct Case {
    std::string text;
    bool ok;
    WORD port;
    TlsMode tls;
  } cases[] = {
      {"Port=465\n", true, 465, TlsMode::kImplicit},
      {"Port=587\n", true, 587, TlsMode::kAuto},
      {"Port=587\nTLS=starttls\n", true, 587, TlsMode::kStartTls},
      {"Port=465\nTLS=none\n", true, 465, TlsMode::kNone},
      {"Port=0\n", false, 0, TlsMode::kAuto},
      {"Port=70000\n", false, 0, TlsMode::kAuto},
      {"Port=25x\n", false, 0, TlsMode::kAuto},
      {"TLS=maybe\n", false, 0, TlsMode::kAuto},
      {"Verify=2\n", false, 0, TlsMode::kAuto},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::ofstream(dir.file("Mailhand.ini")) << "[SMTP]\n" << c.text;
    problem.clear();
    EXPECT_EQ(ReadProgramSettings(dir.path(), &settings, &problem), c.ok);
    if (c.ok) {
      EXPECT_EQ(settings.port, c.port);
      EXPECT_EQ(settings.tls, c.tls);
    } else {
      EXPECT_FALSE(problem.empty());
    }
  }
}

}  // namespace
