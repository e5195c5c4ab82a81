// Tests of the e-mail port's hand-over: the settings file's layout, its name, the
// destination list, and the mail program's command line and exit code.
#include "email/smtp_out.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "core/port_list.h"
#include "core/registry_store.h"
#include "core/spl_mem.h"
#include "platform/text.h"
#include "testing/temp_dir.h"
#include "uitext/ini_text.h"

namespace hand = smtp_hand_over;
using namespace std::string_literals;

namespace {

std::string Slice(const std::vector<BYTE>& file, size_t offset, size_t width) {
  return std::string(reinterpret_cast<const char*>(file.data()) + offset, width);
}

// The text padded with zeros to the width.
std::string Padded(const std::string& text, size_t width) {
  std::string field = text.substr(0, width);
  field.resize(width, '\0');
  return field;
}

std::string LittleEndian(uint32_t value, size_t width) {
  std::string bytes;
  for (size_t i = 0; i < width; ++i) bytes.push_back(char(value >> (8 * i)));
  return bytes;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

SmtpPort FilledSettings() {
  SmtpPort smtp{};
  CopyWide(smtp.serverName, std::size(smtp.serverName), u"mail.example.test");
  CopyWide(smtp.senderAddr, std::size(smtp.senderAddr), u"printer@example.test");
  CopyWide(smtp.senderName, std::size(smtp.senderName), u"Floor 3");
  CopyWide(smtp.destAddr, std::size(smtp.destAddr), u"a@example.test;b@example.test");
  CopyWide(smtp.subject, std::size(smtp.subject), u"Quarterly");
  CopyWide(smtp.body, std::size(smtp.body), u"Line 1\r\nLine 2");
  CopyWide(smtp.authId, std::size(smtp.authId), u"printer");
  std::strcpy(smtp.authPass,
              "\xC0"
              "bcd");  // encodes to a leading zero byte
  smtp.authPassLength = SmtpEncodePassword(smtp.authPass);
  smtp.authType = 1;
  smtp.charCode = hand::kCharIso88591;
  smtp.divideSize = 0x01020304;
  smtp.divideFile = 1;
  smtp.recvConf = 1;
  CopyWide(smtp.jobName, std::size(smtp.jobName), u"SMTP007");
  SmtpPrepareDestinations(&smtp);
  return smtp;
}

TEST(SmtpSettingsFile, EveryFieldAtItsOffset) {
  SmtpPort smtp = FilledSettings();
  ASSERT_EQ(smtp.authPass[0], 0) << "the password of this test must encode to a zero";
  std::vector<BYTE> file = BuildSmtpSettingsFile(smtp);
  ASSERT_EQ(file.size(), 5712u);
  const std::string encodedPass(smtp.authPass, 4);
  struct Field {
    const char* name;
    size_t offset, width;
    std::string expected;
  } fields[] = {
      {"ServerName", 0, 33, Padded("mail.example.test", 33)},
      {"SenderAddr", 33, 65, Padded("printer@example.test", 65)},
      {"SenderName", 98, 256, Padded("Floor 3", 256)},
      {"DestAddr", 354, 201, Padded("a@example.test;b@example.test;", 201)},
      {"separators", 555, 201, Padded(";;", 201)},
      {"subject", 756, 66, Padded("Quarterly", 66)},
      {"body", 822, 1028, Padded("Line 1\r\nLine 2", 1028)},
      {"extra text", 1850, 514, Padded("", 514)},
      {"AuthID", 2364, 257, Padded("printer", 257)},
      {"AuthPass", 2621, 257, Padded(encodedPass, 257)},
      {"reserved", 2878, 12, Padded("", 12)},
      {"AuthType", 2890, 4, LittleEndian(1, 4)},
      {"CharCode", 2894, 2, LittleEndian(2, 2)},
      {"DivideSize", 2896, 4, LittleEndian(0x01020304, 4)},
      {"DivideFile", 2900, 4, LittleEndian(1, 4)},
      {"RecvConf", 2904, 4, LittleEndian(1, 4)},
      {"job name", 2908, 9, Padded("SMTP007", 9)},
      {"password length", 2917, 4, LittleEndian(4, 4)},
      {"zeros", 2921, 5712 - 2921, Padded("", 5712 - 2921)},
  };
  size_t next = 0;
  for (const Field& field : fields) {
    SCOPED_TRACE(field.name);
    EXPECT_EQ(field.offset, next) << "fields must follow each other";
    EXPECT_EQ(Slice(file, field.offset, field.width), field.expected);
    next = field.offset + field.width;
  }
  EXPECT_EQ(next, file.size());
}

TEST(SmtpSettingsFile, DestinationListGetsOneSemicolonMoreAndItsSeparators) {
  struct Case {
    std::u16string list;
    std::u16string extended;
    std::u16string separators;
  } cases[] = {
      {u"a@example.test", u"a@example.test;", u";"},
      {u"a@example.test;b@example.test", u"a@example.test;b@example.test;", u";;"},
      {u"a@example.test;", u"a@example.test;;", u";;"},
      {u"", u";", u";"},
      // A full field has no room for another ";".
      {std::u16string(200, u'x'), std::u16string(200, u'x'), u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8FromWide(c.list));
    SmtpPort smtp{};
    CopyWide(smtp.destAddr, std::size(smtp.destAddr), c.list);
    SmtpPrepareDestinations(&smtp);
    EXPECT_EQ(std::u16string(smtp.destAddr), c.extended);
    EXPECT_EQ(std::u16string(smtp.separators), c.separators);
    std::vector<BYTE> file = BuildSmtpSettingsFile(smtp);
    EXPECT_EQ(Slice(file, 354, 201), Padded(Utf8FromWide(c.extended), 201));
  }
}

TEST(SmtpSettingsFile, LongTextsAreCutAtTheirWidthWithoutTerminator) {
  SmtpPort smtp{};
  std::u16string longName(251, u'n');
  longName += u"\u3042\u3042";  // three bytes each in UTF-8: 257 bytes in all
  CopyWide(smtp.senderName, std::size(smtp.senderName), longName);
  CopyWide(smtp.destAddr, std::size(smtp.destAddr), u"d@example.test");
  CopyWide(smtp.jobName, std::size(smtp.jobName), u"SMTP123456");
  std::vector<BYTE> file = BuildSmtpSettingsFile(smtp);
  ASSERT_EQ(file.size(), 5712u);
  EXPECT_EQ(Slice(file, 98, 256), std::string(251, 'n') + "\xE3\x81\x82\xE3\x81");
  EXPECT_EQ(Slice(file, 354, 15), "d@example.test\0"s.substr(0, 15));
  EXPECT_EQ(Slice(file, 2908, 9), "SMTP12345");
  EXPECT_EQ(file[2917], 0);
}

// A port whose job was spooled to a file in a folder of the test, and a mail program of the
// test's own in the install folder.
class SmtpHandOver : public RegistryTest {
 protected:
  void SetUp() override {
    install_ = dir_.file("install");
    ASSERT_EQ(mkdir(install_.c_str(), 0700), 0);
    ASSERT_EQ(SetInstallPath(WideFromUtf8(install_)), ERROR_SUCCESS);
    spool_ = dir_.file("~ZUL007.PRN");
    std::ofstream(spool_, std::ios::binary) << "%PDF-1.4 job";
    port_.protocol = kProtocolSmtp;
    port_.spoolFile = INVALID_HANDLE_VALUE;
    smtp_ = FilledSettings();
    // Back to the list as the registry holds it; the hand-over extends it.
    CopyWide(smtp_.destAddr, std::size(smtp_.destAddr), u"a@example.test;b@example.test");
    CopyWide(smtp_.spoolFilePath, std::size(smtp_.spoolFilePath), WideFromUtf8(spool_));
    port_.settings = &smtp_;
  }
  // A mail program that notes its arguments and the registry it was given, then exits.
  void InstallMailProgram(int exitCode) {
    std::string path = install_ + "/Mailhand";
    std::ofstream(path) << "#!/bin/sh\nprintf '%s\\n' \"$@\" \"$HARBRANE_REGISTRY\" > '"
                        << dir_.file("arguments") << "'\nexit " << exitCode << "\n";
    ASSERT_EQ(chmod(path.c_str(), 0700), 0);
  }
  std::string SettingsPath() { return dir_.file("~ZUL007.bin"); }

  std::string install_;
  std::string spool_;
  IniPort port_{};
  SmtpPort smtp_{};
};

TEST_F(SmtpHandOver, WritesThePrivateSettingsFileAndTakesTheExitCode) {
  EXPECT_EQ(SmtpSettingsFilePath(u"C:\\T\\~ZUL007.PRN"), u"C:\\T\\~ZUL007.bin");
  EXPECT_EQ(SmtpMailProgramPath(), install_ + "/Mailhand");
  EXPECT_EQ(SmtpMailArguments("/t/~ZUL007.PRN"),
            (std::vector<std::string>{"Mailhand", "/A/t/~ZUL007.PRN"}));

  for (int exitCode : {0, 14}) {
    SCOPED_TRACE(exitCode);
    InstallMailProgram(exitCode);
    port_.errorCode = 99;
    DWORD written = 0;
    EXPECT_EQ(SmtpOut(&port_, nullptr, 16384, &written), exitCode == 0 ? TRUE : FALSE);
    EXPECT_EQ(written, 16384u);
    EXPECT_EQ(port_.errorCode, DWORD(exitCode));
    EXPECT_EQ(ReadAll(dir_.file("arguments")), "/A" + spool_ + "\n" + registryPath_ + "\n");

    struct stat info;
    ASSERT_EQ(lstat(SettingsPath().c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_size, 5712);
    // The monitor leaves both files to the mail program.
    EXPECT_EQ(ReadAll(spool_), "%PDF-1.4 job");
    SmtpPort fresh = FilledSettings();
    EXPECT_EQ(ReadAll(SettingsPath()), Slice(BuildSmtpSettingsFile(fresh), 0, 5712));
    // The next job starts from the stored list again.
    CopyWide(smtp_.destAddr, std::size(smtp_.destAddr), u"a@example.test;b@example.test");
  }
}

TEST_F(SmtpHandOver, WithoutTheCoverPageSubjectAndBodyAreEmpty) {
  InstallMailProgram(0);
  RegKey key;
  ASSERT_EQ(CreateRegKey(HKEY_LOCAL_MACHINE, u"Test\\MAIL", KEY_ALL_ACCESS, key.put(), nullptr),
            ERROR_SUCCESS);
  ASSERT_TRUE(SmtpCreateRegPort(key.get(), &smtp_));
  ASSERT_TRUE(SmtpGetRegPort(&port_, key.get()));  // as every job start does
  ASSERT_EQ(smtp_.coverPage, 0u);
  ASSERT_TRUE(SmtpOut(&port_, nullptr, 0, nullptr));
  std::string file = ReadAll(SettingsPath());
  ASSERT_EQ(file.size(), 5712u);
  EXPECT_EQ(file.substr(756, 66), std::string(66, '\0'));
  EXPECT_EQ(file.substr(822, 1028), std::string(1028, '\0'));
  // The password came through the registry with its zero byte and its length.
  EXPECT_EQ(file.substr(2917, 4), LittleEndian(4, 4));
  char plain[5] = {};
  std::memcpy(plain, file.data() + 2621, 4);
  SmtpDecodePassword(plain, 4);
  EXPECT_EQ(std::string(plain, 4),
            "\xC0"
            "bcd");
}

TEST_F(SmtpHandOver, RefusesALinkAndReportsAMissingProgram) {
  // A link at the settings file's name is not written through.
  std::string target = dir_.file("target");
  std::ofstream(target) << "keep";
  ASSERT_EQ(symlink(target.c_str(), SettingsPath().c_str()), 0);
  InstallMailProgram(0);
  port_.errorCode = 5;
  EXPECT_FALSE(SmtpOut(&port_, nullptr, 0, nullptr));
  EXPECT_EQ(ReadAll(target), "keep");
  EXPECT_EQ(port_.errorCode, 5u) << "a settings file that cannot be made leaves the code";
  ASSERT_EQ(unlink(SettingsPath().c_str()), 0);

  ASSERT_EQ(unlink((install_ + "/Mailhand").c_str()), 0);
  EXPECT_FALSE(SmtpOut(&port_, nullptr, 0, nullptr));
  EXPECT_EQ(port_.errorCode, 25u);
}

}  // namespace
