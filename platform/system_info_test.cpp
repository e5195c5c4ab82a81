// Tests of the language id, the user name, the proxy setting and the program's own file.
#include "platform/system_info.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/text.h"
#include "testing/scoped_env.h"

namespace {

TEST(SystemInfoTest, LanguageIdFromLocale) {
  struct Case {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    WORD expected;
  } cases[] = {
      {nullptr, nullptr, "ja_JP.UTF-8", 0x0411},
      {nullptr, nullptr, "ja_JP.eucJP@mod", 0x0411},
      {nullptr, nullptr, "de_DE.UTF-8", 0x0407},
      {nullptr, nullptr, "de_AT", 0x0C07},
      {nullptr, nullptr, "de_CH.UTF-8", 0x0807},
      {nullptr, nullptr, "de_LU", 0x0407},
      {nullptr, nullptr, "fr_FR", 0x040C},
      {nullptr, nullptr, "fr_BE", 0x080C},
      {nullptr, nullptr, "fr_CA", 0x0C0C},
      {nullptr, nullptr, "fr_CH", 0x100C},
      {nullptr, nullptr, "en_GB.UTF-8", 0x0809},
      {nullptr, nullptr, "en_US.UTF-8", 0x0409},
      {nullptr, nullptr, "ko_KR", 0x0412},
      {nullptr, nullptr, "zh_CN.GB2312", 0x0804},
      {nullptr, nullptr, "zh_TW.Big5", 0x0404},
      {nullptr, nullptr, "it_IT", 0x0410},
      {nullptr, nullptr, "es_ES", 0x0C0A},
      {nullptr, nullptr, "nl_NL", 0x0413},
      {nullptr, nullptr, "pt_BR", 0x0416},
      {nullptr, nullptr, "ru_RU.KOI8-R", 0x0419},
      {nullptr, nullptr, "sv_SE", 0x0409},
      {nullptr, nullptr, "C.UTF-8", 0x0409},
      {nullptr, nullptr, "POSIX", 0x0409},
      {nullptr, nullptr, nullptr, 0x0409},
      {"fr_FR", "de_DE", "ja_JP", 0x040C},  // LC_ALL first
      {"", "de_DE", "ja_JP", 0x0407},       // then LC_MESSAGES
      {"", "", "ja_JP", 0x0411},            // then LANG
  };
  for (const Case& c : cases) {
    ScopedEnv all("LC_ALL", c.lcAll);
    ScopedEnv messages("LC_MESSAGES", c.lcMessages);
    ScopedEnv lang("LANG", c.lang);
    EXPECT_EQ(GetSystemDefaultLangID(), c.expected) << (c.lang ? c.lang : "(none)");
  }
}

TEST(SystemInfoTest, UserNameWithTwoCallSizing) {
  std::string expected;
  if (passwd* entry = getpwuid(geteuid())) expected = entry->pw_name;
  DWORD size = 0;
  SetLastError(0);
  EXPECT_FALSE(GetUserNameW(nullptr, &size));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  ASSERT_GT(size, 1u);
  if (!expected.empty()) {
    EXPECT_EQ(size, WideFromUtf8(expected).size() + 1);
  }

  std::u16string buffer(size, u'#');
  DWORD small = size - 1;
  EXPECT_FALSE(GetUserNameW(buffer.data(), &small));
  EXPECT_EQ(small, size);

  DWORD exact = size;
  ASSERT_TRUE(GetUserNameW(buffer.data(), &exact));
  EXPECT_EQ(exact, size);
  EXPECT_EQ(buffer[size - 1], 0);
  if (!expected.empty()) {
    EXPECT_EQ(Utf8FromWide(buffer.c_str()), expected);
  }
  EXPECT_FALSE(GetUserNameW(buffer.data(), nullptr));
}

TEST(SystemInfoTest, ProxyFromEnvironment) {
  struct Case {
    const char* lower;
    const char* upper;
    DWORD enable;
    std::string server;
  } cases[] = {
      {"http://user:pw@host:3128/", nullptr, 1, "host:3128"},
      {"host:8080", nullptr, 1, "host:8080"},
      {"http://[::1]:3128", nullptr, 1, "[::1]:3128"},
      {"  http://proxy.test:80/path?q  ", nullptr, 1, "proxy.test:80"},
      {"socks5://a@b@gw:1080", nullptr, 1, "gw:1080"},
      {nullptr, "http://upper:8000/", 1, "upper:8000"},
      {"http://lower:1/", "http://upper:2/", 1, "lower:1"},
      {"", nullptr, 0, ""},
      {"http://", nullptr, 0, ""},
      {nullptr, nullptr, 0, ""},
  };
  for (const Case& c : cases) {
    ScopedEnv lower("http_proxy", c.lower);
    ScopedEnv upper("HTTP_PROXY", c.upper);
    DWORD enable = 7;
    std::u16string server = u"stale";
    ASSERT_TRUE(GetUserProxySettings(&enable, &server));
    EXPECT_EQ(enable, c.enable) << (c.lower ? c.lower : "(unset)");
    EXPECT_EQ(Utf8FromWide(server), c.server) << (c.lower ? c.lower : "(unset)");
  }
  std::u16string server;
  EXPECT_FALSE(GetUserProxySettings(nullptr, &server));
}

TEST(SystemInfoTest, TheProgramsFileAndWhatLiesBesideIt) {
  // The tests run as the program itself: its file is this test binary in the build's folder.
  const std::string path = GetProgramPath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.front(), '/');
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0) << path;
  EXPECT_TRUE(S_ISREG(info.st_mode));
  const std::string folder = GetProgramFolder();
  EXPECT_EQ(path.substr(0, folder.size() + 1), folder + "/");
  EXPECT_EQ(path.find('/', folder.size() + 1), std::string::npos);
  EXPECT_EQ(GetPathBesideProgram("libquorvale.so"), folder + "/libquorvale.so");
}

}  // namespace
