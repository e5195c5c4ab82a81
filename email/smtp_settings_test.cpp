// Tests of the e-mail port kind: the password key and the registry values.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/port_list.h"
#include "core/registry_store.h"
#include "core/spl_mem.h"
#include "email/smtp_port.h"
#include "platform/text.h"
#include "testing/temp_dir.h"

namespace {

// Checks the password encoding and the passage of e-mail settings between a caller's block, a port
// record and the registry. The fixture empties the port list before and after each test and offers
// helpers that store an encoding key or create a port's registry key. MakeSettings supplies one
// filled block, which the copy and round-trip tests send through the code and compare field by
// field. Tests that hold a pointer to a listed record keep the spooler lock for as long as they
// use it.
std::u16string Field(const char16_t* text) {
  return std::u16string(text);
}

// Starts every test from an empty port list and a fresh registry.
class SmtpSettingsTest : public RegistryTest {
 protected:
  void SetUp() override {
    SplSemLock lock;
    ClearPortList();
  }
  void TearDown() override {
    SplSemLock lock;
    ClearPortList();
  }

  // A failed ASSERT leaves only this helper, not the calling test, which would then go on with the
  // key that was there before.
  void SetKey(const std::vector<BYTE>& key) {
    RegKey monitor;
    ASSERT_EQ(ERROR_SUCCESS, CreateRegKey(HKEY_LOCAL_MACHINE, gszMonitorKey, KEY_ALL_ACCESS,
                                          monitor.put(), nullptr));
    ASSERT_EQ(ERROR_SUCCESS, SetRegValue(monitor.get(), u"AuthPassKey", REG_BINARY, key.data(),
                                         DWORD(key.size())));
  }

  RegKey CreatePortKey(const char16_t* path) {
    RegKey key;
    // ASSERT cannot be used in a function that returns a value, so a failure is only recorded here
    // and callers test the returned key themselves.
    EXPECT_EQ(ERROR_SUCCESS,
              CreateRegKey(HKEY_LOCAL_MACHINE, path, KEY_ALL_ACCESS, key.put(), nullptr));
    return key;
  }
};

TEST_F(SmtpSettingsTest, DefaultKeyIsAddedByteByByte) {
  char text[] = "abcdef";
  ASSERT_EQ(6u, SmtpEncodePassword(text));
  // The key has five bytes and starts again at the sixth character: 'a' gives 0x61 + 0x40 = 0xA1,
  // and 'f' gives 0x66 + 0x40 = 0xA6.
  const BYTE expected[] = {'a' + 0x40, 'b' + 0x0B, 'c' + 0x3F, 'd' + 0x05, 'e' + 0x01, 'f' + 0x40};
  EXPECT_EQ(0, std::memcmp(expected, text, sizeof(expected)));
  ASSERT_EQ(6u, SmtpDecodePassword(text, 6));
  EXPECT_STREQ("abcdef", text);
}

TEST_F(SmtpSettingsTest, DefaultKeyNeverEncodesAsciiOrUtf8ToZero) {
  // Every ASCII byte at every key position, then UTF-8 text of two, three and four bytes.
  std::string plain;
  // Five copies of each value line up with the five-byte key, so each value meets each key byte
  // once. Zero is left out because it would end the text.
  for (int c = 1; c < 128; ++c) plain.append(5, char(c));
  // With byte addition, a zero could only come from 0xC0, 0xF5, 0xC1, 0xFB or 0xFF, one for each
  // key byte in turn (0xC0 + 0x40 = 0x100). UTF-8 uses none of these, and a different default key
  // would have to keep that property.
  plain += Utf8FromWide(u"\u00E9\u00FF\u0100\u3042\uFFFD\U0001F600\U0010FFFF");
  std::vector<char> text(plain.begin(), plain.end());
  text.push_back(0);
  EXPECT_EQ(plain.size(), SmtpEncodePassword(text.data()));
  EXPECT_EQ(plain.size(), std::strlen(text.data()));  // no byte became the terminator
  EXPECT_NE(plain, std::string(text.data()));
  EXPECT_EQ(plain.size(), SmtpDecodePassword(text.data(), DWORD(plain.size())));
  EXPECT_EQ(plain, std::string(text.data()));
}

TEST_F(SmtpSettingsTest, KeyComesFromTheMonitorKey) {
  SetKey({1, 2, 3, 4, 5});
  char text[] = "aaaaaa";
  ASSERT_EQ(6u, SmtpEncodePassword(text));
  // Each 'a' moves up by its key byte, 1 to 5, giving b to f; the sixth meets the 1 again and
  // gives b.
  EXPECT_STREQ("bcdefb", text);
  SmtpDecodePassword(text, 6);
  EXPECT_STREQ("aaaaaa", text);

  // Only a key of exactly five bytes is taken.
  SetKey({1, 2, 3, 4});
  // The five-byte key set earlier must not linger: the lookup follows the registry's present value
  // and falls back to the default.
  EXPECT_EQ(SMTP_DEFAULT_AUTH_PASS_KEY, GetAuthPassKey());
  SetKey({1, 2, 3, 4, 5, 6});
  EXPECT_EQ(SMTP_DEFAULT_AUTH_PASS_KEY, GetAuthPassKey());
}

// The numeric fields are all nonzero, so one that is skipped in a copy shows up against a zeroed
// block.
SmtpPort MakeSettings() {
  SmtpPort smtp{};
  CopyWide(smtp.serverName, std::size(smtp.serverName), u"mail.example.test");
  CopyWide(smtp.senderAddr, std::size(smtp.senderAddr), u"printer@example.test");
  CopyWide(smtp.senderName, std::size(smtp.senderName), u"Floor 3 printer");
  CopyWide(smtp.destAddr, std::size(smtp.destAddr), u"a@example.test;b@example.test");
  CopyWide(smtp.authId, std::size(smtp.authId), u"printer");
  std::strcpy(smtp.authPass, "pa55word");
  // Encoding happens in place and returns the length, 8 here. Code that needs the clear text must
  // decode it with that length.
  smtp.authPassLength = SmtpEncodePassword(smtp.authPass);
  smtp.authType = 2;
  smtp.charCode = 932;
  smtp.divideSize = 1024;
  smtp.divideFile = 1;
  smtp.recvConf = 1;
  smtp.coverPage = 1;
  return smtp;
}

TEST_F(SmtpSettingsTest, CreatePortEntryCopiesTheSettings) {
  SmtpPort source = MakeSettings();
  // The subject is not among the copied fields, so the new block must show an empty one.
  CopyWide(source.subject, std::size(source.subject), u"not copied");
  IniPort port{};
  // The timeout belongs to the record and not to the settings, and must survive the call.
  port.timeout = 1234;
  ASSERT_TRUE(SmtpCreatePortEntry(&port, &source));
  auto* smtp = static_cast<SmtpPort*>(port.settings);
  ASSERT_NE(nullptr, smtp);
  EXPECT_EQ(u"mail.example.test", Field(smtp->serverName));
  EXPECT_EQ(u"printer@example.test", Field(smtp->senderAddr));
  EXPECT_EQ(u"Floor 3 printer", Field(smtp->senderName));
  EXPECT_EQ(u"a@example.test;b@example.test", Field(smtp->destAddr));
  EXPECT_EQ(u"printer", Field(smtp->authId));
  EXPECT_EQ(0, std::memcmp(source.authPass, smtp->authPass, sizeof(smtp->authPass)));
  EXPECT_EQ(u"", Field(smtp->subject));
  EXPECT_EQ(2u, smtp->authType);
  EXPECT_EQ(932, smtp->charCode);
  EXPECT_EQ(1024u, smtp->divideSize);
  EXPECT_EQ(1u, smtp->divideFile);
  EXPECT_EQ(1u, smtp->recvConf);
  EXPECT_EQ(1u, smtp->coverPage);
  EXPECT_EQ(1234u, port.timeout);
  // The record is a local that was never put in the port list, so its settings block is released
  // by hand.
  FreeSplMem(port.settings);
}

TEST_F(SmtpSettingsTest, CreateRegPortEntryLinksAnEmailRecord) {
  // The calls below take this lock again on the same thread, so it has to allow nesting.
  SplSemLock lock;
  ASSERT_TRUE(SmtpCreateRegPortEntry(u"MAIL_1:"));
  // The lookup uses another case than the name that was added, since port names match regardless
  // of case.
  IniPort* port = FindIniKey(pIniFirstPort, u"mail_1:");
  ASSERT_NE(nullptr, port);
  EXPECT_EQ(kProtocolSmtp, port->protocol);
  EXPECT_NE(nullptr, port->settings);
  EXPECT_FALSE(SmtpCreateRegPortEntry(u"MAIL_1:"));
}

TEST_F(SmtpSettingsTest, RegistryValuesRoundTrip) {
  RegKey key = CreatePortKey(u"Test\\Ports\\MAIL_1:");
  ASSERT_TRUE(key);
  SmtpPort source = MakeSettings();
  ASSERT_TRUE(SmtpCreateRegPort(key.get(), &source));

  BYTE bytes[600];
  DWORD size = sizeof(bytes);
  DWORD type = REG_NONE;
  ASSERT_EQ(ERROR_SUCCESS, QueryRegValue(key.get(), u"ServerName", &type, bytes, &size));
  EXPECT_EQ(REG_SZ, type);
  // The stored size is 2 * 17 = 34 bytes: the characters alone, without a terminator.
  EXPECT_EQ(2 * std::u16string_view(u"mail.example.test").size(), size);
  // The query overwrites size with the length it found, so the full capacity is set again before
  // each call.
  size = sizeof(bytes);
  ASSERT_EQ(ERROR_SUCCESS, QueryRegValue(key.get(), u"AuthPass", &type, bytes, &size));
  EXPECT_EQ(REG_BINARY, type);
  ASSERT_EQ(std::strlen("pa55word"), size);
  EXPECT_EQ(0, std::memcmp(source.authPass, bytes, size));
  size = sizeof(bytes);
  ASSERT_EQ(ERROR_SUCCESS, QueryRegValue(key.get(), u"CharCode", &type, bytes, &size));
  EXPECT_EQ(REG_DWORD, type);
  EXPECT_EQ(4u, size);
  size = sizeof(bytes);
  // An e-mail port stores no timeout value.
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, QueryRegValue(key.get(), u"Timeout", &type, bytes, &size));

  SplSemLock lock;
  static const SmtpPort kEmpty{};
  // The record starts from zeroed settings, so what is found in it after the read came from the
  // registry.
  IniPort* port = CreatePortEntry(&kEmpty, u"MAIL_1:", kProtocolSmtp);
  ASSERT_NE(nullptr, port);
  auto* smtp = static_cast<SmtpPort*>(port->settings);
  // Old texts are planted to prove that reading clears the three fields that have no registry
  // value.
  CopyWide(smtp->subject, std::size(smtp->subject), u"old subject");
  CopyWide(smtp->body, std::size(smtp->body), u"old body");
  CopyWide(smtp->extraText, std::size(smtp->extraText), u"old text");
  ASSERT_TRUE(SmtpGetRegPort(port, key.get()));
  EXPECT_EQ(u"mail.example.test", Field(smtp->serverName));
  EXPECT_EQ(u"printer@example.test", Field(smtp->senderAddr));
  EXPECT_EQ(u"Floor 3 printer", Field(smtp->senderName));
  EXPECT_EQ(u"a@example.test;b@example.test", Field(smtp->destAddr));
  EXPECT_EQ(u"printer", Field(smtp->authId));
  EXPECT_EQ(u"", Field(smtp->subject));
  EXPECT_EQ(u"", Field(smtp->body));
  EXPECT_EQ(u"", Field(smtp->extraText));
  EXPECT_EQ(2u, smtp->authType);
  EXPECT_EQ(932, smtp->charCode);
  EXPECT_EQ(1024u, smtp->divideSize);
  EXPECT_EQ(1u, smtp->divideFile);
  EXPECT_EQ(1u, smtp->recvConf);
  EXPECT_EQ(1u, smtp->coverPage);
  ASSERT_EQ(8u, smtp->authPassLength);
  SmtpDecodePassword(smtp->authPass, smtp->authPassLength);
  EXPECT_STREQ("pa55word", smtp->authPass);

  // The character code keeps its low 16 bits.
  ASSERT_TRUE(RegSetDWORD(key.get(), u"CharCode", 0x1FDE9));
  ASSERT_TRUE(SmtpGetRegPort(port, key.get()));
  EXPECT_EQ(0xFDE9, smtp->charCode);
}

TEST_F(SmtpSettingsTest, StoredPasswordAlwaysLeavesTheFieldTerminated) {
  RegKey key = CreatePortKey(u"Test\\Ports\\MAIL_2:");
  ASSERT_TRUE(key);
  SplSemLock lock;
  static const SmtpPort kEmpty{};
  IniPort* port = CreatePortEntry(&kEmpty, u"MAIL_2:", kProtocolSmtp);
  ASSERT_NE(nullptr, port);
  auto* smtp = static_cast<SmtpPort*>(port->settings);
  // The field is filled to its last byte with no terminator, so the length check below holds only
  // if the read writes the zero itself.
  std::memset(smtp->authPass, 'x', sizeof(smtp->authPass));

  std::vector<char> longest(sizeof(smtp->authPass) - 1, 'y');
  ASSERT_EQ(ERROR_SUCCESS,
            SetRegValue(key.get(), u"AuthPass", REG_BINARY, longest.data(), DWORD(longest.size())));
  ASSERT_TRUE(SmtpGetRegPort(port, key.get()));
  EXPECT_EQ(longest.size(), std::strlen(smtp->authPass));

  // One byte more could not be terminated: the value is not taken.
  std::strcpy(smtp->authPass, "kept");
  std::vector<char> tooLong(sizeof(smtp->authPass), 'z');
  ASSERT_EQ(ERROR_SUCCESS,
            SetRegValue(key.get(), u"AuthPass", REG_BINARY, tooLong.data(), DWORD(tooLong.size())));
  ASSERT_TRUE(SmtpGetRegPort(port, key.get()));
  // A value as long as the whole field fails the read, yet the call still returns TRUE and the
  // earlier password remains.
  EXPECT_STREQ("kept", smtp->authPass);
}

}  // namespace
