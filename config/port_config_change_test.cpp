// Tests of changing a port's settings without a dialog: every case of the dialogs' fields, the
// forbidden characters of each address field, and what is stored for each kind.
#include "config/port_config_change.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "config/config_cases.h"
#include "config/config_test_support.h"
#include "email/smtp_port.h"
#include "wizard/field_checks.h"

namespace {

using PortConfigChangeTest = ConfigDialogTest;

// Calls ChangePortConfig directly and compares its result, message and control with what the
// dialogs would give, then reads the registry to see what was stored. Change wraps the call and
// gathers the three outputs in an Outcome. The tests add ports of the kinds they need through the
// shared fixture and name fields by control id. Several tests make a series of changes to one
// port, so later expectations build on values stored by earlier steps and the order matters.
// Refused changes are checked against a registry dump or simply by their message.
struct Outcome {
  DWORD result;
  std::u16string message;
  DWORD control;
};

// The message buffer needs no initial value, because ChangePortConfig clears it before anything
// else. It can therefore be turned into a string whatever the result.
Outcome Change(const char16_t* name, const std::vector<PortConfigChange>& changes) {
  char16_t message[1024];
  DWORD control = 0;
  DWORD result = ChangePortConfig(name, changes.data(), DWORD(changes.size()), message,
                                  DWORD(std::size(message)), &control);
  return {result, message, control};
}

TEST_F(PortConfigChangeTest, EveryFieldCaseIsTakenOrRefusedAsInTheDialogs) {
  int index = 0;
  for (const FieldCase& c : kFieldCases) {
    SCOPED_TRACE(Utf8FromWide(c.text) + " in " + std::to_string(c.control));
    std::u16string name = u"C" + WideFromUtf8(std::to_string(++index));
    AddPort(name.c_str(), c.protocol);
    std::vector<PortConfigChange> changes;
    // Some fields are checked only while their check box is on, so the box is ticked in the same
    // call. Otherwise a bad value would pass unnoticed.
    if (c.enableBox) changes.push_back({DWORD(c.enableBox), u"1"});
    changes.push_back({DWORD(c.control), c.text});
    std::string before = DumpRegistry();
    Outcome outcome = Change(name.c_str(), changes);
    if (c.refusal) {
      EXPECT_EQ(outcome.result, kPortConfigRefused);
      EXPECT_EQ(outcome.message, Message(c.refusal));
      // The refusal must name the field under test and not the check box sent with it.
      EXPECT_EQ(outcome.control, DWORD(c.control));
      EXPECT_EQ(DumpRegistry(), before);
    } else if (c.textValue) {
      // A case is stored either as text, expected back exactly as typed, or as a number, which may
      // differ from the typed one, as the time-out does.
      EXPECT_EQ(outcome.result, kPortConfigStored) << Utf8FromWide(outcome.message);
      EXPECT_EQ(Text(name.c_str(), c.valueName), c.text);
    } else {
      EXPECT_EQ(outcome.result, kPortConfigStored) << Utf8FromWide(outcome.message);
      EXPECT_EQ(Dword(name.c_str(), c.valueName), c.stored);
    }
  }
}

TEST_F(PortConfigChangeTest, EachAddressFieldRefusesEveryCharacterOfItsSet) {
  AddPort(u"MAIL", kProtocolSmtp);
  // One dump serves the whole loop, since each of its changes is expected to be refused. It is
  // compared before the accepted change further down alters the registry.
  std::string before = DumpRegistry();
  struct Field {
    int control;
    const char16_t* set;
    const char16_t* key;
  };
  for (const Field& field : {Field{322, kPrinterAddrChars, u"INVALIDTOADDR"},
                             Field{320, kSenderAddrChars, u"INVALID_FROMADDR"},
                             Field{321, kServerChars, u"INVALID_SERVNAME"}}) {
    std::u16string set = field.set;
    set += u'\t';  // a control character refuses every field
    for (char16_t c : set) {
      std::u16string text = u"ab";
      // Puts the character between the two letters, so a tab gives "a", tab, "b". The rest of the
      // text is harmless, which leaves that character as the cause of the refusal.
      text.insert(1, 1, c);
      Outcome outcome = Change(u"MAIL", {{DWORD(field.control), text.c_str()}});
      EXPECT_EQ(outcome.result, kPortConfigRefused) << field.control << " " << int(c);
      EXPECT_EQ(outcome.message, Message(field.key));
    }
  }
  EXPECT_EQ(DumpRegistry(), before);
  // The semicolon separates printer addresses but is no part of a sender's.
  EXPECT_EQ(Change(u"MAIL", {{322, u"a@x;b@y"}}).result, kPortConfigStored);
  EXPECT_EQ(Change(u"MAIL", {{320, u"a@x;b@y"}}).result, kPortConfigRefused);
}

TEST_F(PortConfigChangeTest, IppValuesAreWrittenInTheirTypesAndClearedFlagsKeepTheRest) {
  AddPort(u"IPP", kProtocolIpp);
  // Turns on the proxy, authentication and chunking together with valid values, so that the later
  // steps have something stored to keep. The last entry is a combo box index: 4 selects ja-jp.
  Outcome outcome = Change(u"IPP", {{318, u"http://127.0.0.1:8631/ipp/print"},
                                    {324, u"120"},
                                    {303, u"1"},
                                    {317, u"proxy.example"},
                                    {316, u"3128"},
                                    {304, u"1"},
                                    {311, u"alice"},
                                    {312, u"s\u00e9cret"},
                                    {305, u"1"},
                                    {325, u"2048"},
                                    {331, u"4"}});
  ASSERT_EQ(outcome.result, kPortConfigStored) << Utf8FromWide(outcome.message);
  EXPECT_EQ(Text(u"IPP", u"URL"), u"http://127.0.0.1:8631/ipp/print");
  EXPECT_EQ(Dword(u"IPP", u"Timeout"), 120000u);
  EXPECT_EQ(Dword(u"IPP", u"UseProxy"), 1u);
  EXPECT_EQ(Text(u"IPP", u"ProxyName"), u"proxy.example");
  EXPECT_EQ(Dword(u"IPP", u"ProxyNum"), 3128u);
  EXPECT_EQ(Dword(u"IPP", u"Base64"), 1u);
  EXPECT_EQ(Text(u"IPP", u"UserName"), u"alice");
  EXPECT_EQ(Text(u"IPP", u"Language"), u"ja-jp");
  EXPECT_EQ(Dword(u"IPP", u"Chunked"), 1u);
  EXPECT_EQ(Dword(u"IPP", u"MaxChunk"), 2048u);
  // The password in its stored form, which the job path reads back.
  std::unique_ptr<PortCopies> copies = LoadPortCopies(u"IPP");
  ASSERT_NE(copies, nullptr);
  // The accented letter shows that the password survives encoding and decoding beyond plain ASCII.
  EXPECT_EQ(std::u16string(copies->ipp.password), u"s\u00e9cret");
  BYTE expected[2 + 64];
  DWORD size = EncodePassWord(expected, u"s\u00e9cret");
  {
    RegKey key;
    ASSERT_EQ(OpenRegKey(HKEY_LOCAL_MACHINE, PortKeyPath(u"IPP").c_str(), KEY_READ, key.put()),
              ERROR_SUCCESS);
    BYTE stored[80];
    DWORD storedSize = sizeof(stored);
    DWORD type = 0;
    ASSERT_EQ(QueryRegValue(key.get(), u"PassWord", &type, stored, &storedSize), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_BINARY);
    // An assertion, because the comparison below reads as many bytes as this size says.
    ASSERT_EQ(storedSize, size);
    EXPECT_EQ(std::memcmp(stored, expected, size), 0);
  }

  // Proxy, authentication and chunking off: the flags are written, their values kept.
  outcome = Change(u"IPP", {{303, u"0"}, {304, u"0"}, {305, u"0"}, {325, u"junk"}, {331, u"2"}});
  ASSERT_EQ(outcome.result, kPortConfigStored) << Utf8FromWide(outcome.message);
  EXPECT_EQ(Dword(u"IPP", u"UseProxy"), 0u);
  EXPECT_EQ(Text(u"IPP", u"ProxyName"), u"proxy.example");
  EXPECT_EQ(Dword(u"IPP", u"ProxyNum"), 3128u);
  EXPECT_EQ(Dword(u"IPP", u"Base64"), 0u);
  EXPECT_EQ(Text(u"IPP", u"UserName"), u"alice");
  EXPECT_EQ(Dword(u"IPP", u"Chunked"), 0u);
  EXPECT_EQ(Dword(u"IPP", u"MaxChunk"), 2048u);
  EXPECT_EQ(Text(u"IPP", u"Language"), u"fr");

  // Refusals of the proxy fields and of a password its stored form cannot keep.
  EXPECT_EQ(Change(u"IPP", {{303, u"1"}, {317, u""}}).message, Message(u"INVALID_PROXYNAME"));
  // The name is still the stored proxy.example, because the refused change before this one kept
  // nothing. That leaves the number 0 as the reason.
  EXPECT_EQ(Change(u"IPP", {{303, u"1"}, {316, u"0"}}).message, Message(u"INVALID_PROXYNUMBER"));
  // The proxy is off in the stored values, so its fields don't get in the way and the password is
  // what gets refused.
  EXPECT_EQ(Change(u"IPP", {{304, u"1"}, {312, u"\u65e5\u672c"}}).message,
            Message(u"INVALID_PASSWORD"));
}

TEST_F(PortConfigChangeTest, TheMailPasswordIsStoredEncodedAndReadBackPlain) {
  AddPort(u"MAIL", kProtocolSmtp);
  // 301 turns on authentication for the user and password that follow, and 302 the splitting whose
  // size is 512.
  Outcome outcome = Change(u"MAIL", {{301, u"1"},
                                     {311, u"bob"},
                                     {312, u"pa55word"},
                                     {299, u"1"},
                                     {300, u"1"},
                                     {302, u"1"},
                                     {323, u"512"},
                                     {332, u"1"}});
  ASSERT_EQ(outcome.result, kPortConfigStored) << Utf8FromWide(outcome.message);
  EXPECT_EQ(Dword(u"MAIL", u"AuthType"), 1u);
  EXPECT_EQ(Text(u"MAIL", u"AuthID"), u"bob");
  EXPECT_EQ(Dword(u"MAIL", u"CoverPage"), 1u);
  EXPECT_EQ(Dword(u"MAIL", u"RecvConf"), 1u);
  EXPECT_EQ(Dword(u"MAIL", u"DivideFile"), 1u);
  EXPECT_EQ(Dword(u"MAIL", u"DivideSize"), 512u);
  EXPECT_EQ(Dword(u"MAIL", u"CharCode"), 1u);
  char encoded[32] = "pa55word";
  // Encodes in place and returns the length. The buffer no longer holds the plain password
  // afterwards, so the decoded one is compared with a literal below.
  DWORD length = SmtpEncodePassword(encoded);
  RegKey key;
  ASSERT_EQ(OpenRegKey(HKEY_LOCAL_MACHINE, PortKeyPath(u"MAIL").c_str(), KEY_READ, key.put()),
            ERROR_SUCCESS);
  char stored[32];
  DWORD size = sizeof(stored);
  DWORD type = 0;
  ASSERT_EQ(QueryRegValue(key.get(), u"AuthPass", &type, stored, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_BINARY);
  ASSERT_EQ(size, length);
  EXPECT_EQ(std::memcmp(stored, encoded, length), 0);
  std::unique_ptr<PortCopies> copies = LoadPortCopies(u"MAIL");
  ASSERT_NE(copies, nullptr);
  // Loading undoes the encoding, so the copies hold the plain password while the registry holds
  // the encoded bytes.
  EXPECT_STREQ(copies->smtp.authPass, "pa55word");

  // Authentication off: the stored credentials stay; a change to nothing else re-encodes
  // nothing.
  ASSERT_EQ(Change(u"MAIL", {{301, u"0"}}).result, kPortConfigStored);
  EXPECT_EQ(Dword(u"MAIL", u"AuthType"), 0u);
  EXPECT_EQ(Text(u"MAIL", u"AuthID"), u"bob");
  // The earlier query replaced size with the length it read, so it is set back to the full buffer
  // before the next one. The key opened above is still in use and sees the new state.
  size = sizeof(stored);
  ASSERT_EQ(QueryRegValue(key.get(), u"AuthPass", &type, stored, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, length);
}

TEST_F(PortConfigChangeTest, UnknownPortsAndFieldsOfAnotherKindChangeNothing) {
  AddPort(u"LPR", kProtocolLpr);
  std::string before = DumpRegistry();
  EXPECT_EQ(Change(u"NONE", {{324, u"60"}}).result, kPortConfigUnknown);
  // The first change is valid for an LPR port and the second isn't. The 60 must not be stored
  // merely because it came before the unknown field.
  Outcome other = Change(u"LPR", {{324, u"60"}, {316, u"9100"}});
  EXPECT_EQ(other.result, kPortConfigNoField);
  // Names the field that doesn't belong, not the first one in the list.
  EXPECT_EQ(other.control, 316u);
  EXPECT_EQ(DumpRegistry(), before);
}

}  // namespace
