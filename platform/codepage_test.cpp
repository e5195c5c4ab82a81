// Tests of code-page conversion: round trips, sizing, substitution and the system code page.
#include "platform/codepage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/text.h"
#include "testing/scoped_env.h"

namespace {

// Checks conversions between UTF-16 and several code pages, and the choice of the system code page
// from the environment. Two helpers convert the samples: each asks for the size with no buffer,
// then converts into exactly that much room and expects the same count again. The failure and
// terminator tests call the converters directly, since they need odd arguments or sizes. The
// environment tests rely on GetACP looking at the variable on each call.
std::string ToBytes(UINT codePage, std::u16string_view text, BOOL* usedDefault = nullptr,
                    const char* defaultChar = nullptr) {
  // Empty text has count 0, which the converter refuses with 0, so both calls agree and the result
  // is empty.
  int needed = WideCharToMultiByte(codePage, 0, text.data(), int(text.size()), nullptr, 0,
                                   defaultChar, usedDefault);
  // The filler shows up in a comparison if the second call leaves part of the buffer unwritten.
  std::string out(size_t(needed), '#');
  int written = WideCharToMultiByte(codePage, 0, text.data(), int(text.size()), out.data(), needed,
                                    defaultChar, usedDefault);
  EXPECT_EQ(written, needed);
  return out;
}

// The counterpart of ToBytes, except that the sizes count UTF-16 units and not bytes: the four
// bytes of an emoji in UTF-8 need two units.
std::u16string ToWide(UINT codePage, std::string_view bytes) {
  int needed = MultiByteToWideChar(codePage, 0, bytes.data(), int(bytes.size()), nullptr, 0);
  std::u16string out(size_t(needed), u'#');
  EXPECT_EQ(MultiByteToWideChar(codePage, 0, bytes.data(), int(bytes.size()), out.data(), needed),
            needed);
  return out;
}

TEST(CodePageTest, RoundTrips) {
  struct Case {
    UINT codePage;
    std::u16string wide;
    std::string bytes;
  } cases[] = {
      {CP_UTF8, u"\u65E5\u672C\u8A9E", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},
      {CP_UTF8, u"x\U0001F600", "x\xF0\x9F\x98\x80"},
      {932, u"\u65E5\u672C\u8A9E", "\x93\xFA\x96\x7B\x8C\xEA"},
      {932, u"\uFF83\uFF7D\uFF84", "\xC3\xBD\xC4"},  // half-width katakana are single bytes
      {932, u"C:\\a~", "C:\\a~"},                    // backslash and tilde stay ASCII
      {932, u"\u2460", "\x87\x40"},                  // a vendor extension of the code page
      {20932, u"\u65E5\u672C", "\xC6\xFC\xCB\xDC"},
      {1252, u"\u20AC\u00E9", "\x80\xE9"},
      {28591, u"\u00FF", "\xFF"},
  };
  for (const Case& c : cases) {
    // Starts as TRUE, so the check below passes only if the converter itself writes FALSE.
    BOOL usedDefault = TRUE;
    EXPECT_EQ(ToBytes(c.codePage, c.wide, &usedDefault), c.bytes) << c.codePage;
    EXPECT_FALSE(usedDefault) << c.codePage;
    EXPECT_EQ(Utf8FromWide(ToWide(c.codePage, c.bytes)), Utf8FromWide(c.wide)) << c.codePage;
  }
}

TEST(CodePageTest, MinusOneCountsTheTerminator) {
  char bytes[8];
  // Two bytes for the kanji, one for the letter and one for the terminator make 4; the way back
  // gives three units.
  EXPECT_EQ(WideCharToMultiByte(932, 0, u"\u65E5a", -1, nullptr, 0, nullptr, nullptr), 4);
  EXPECT_EQ(WideCharToMultiByte(932, 0, u"\u65E5a", -1, bytes, 8, nullptr, nullptr), 4);
  // The explicit length keeps the final null in the string. The literal is split because a hex
  // escape takes in every hex digit after it, and "a" is one.
  EXPECT_EQ(std::string(bytes, 4), std::string("\x93\xFA"
                                               "a\0",
                                               4));
  char16_t wide[8];
  EXPECT_EQ(MultiByteToWideChar(932, 0,
                                "\x93\xFA"
                                "a",
                                -1, nullptr, 0),
            3);
  EXPECT_EQ(MultiByteToWideChar(932, 0,
                                "\x93\xFA"
                                "a",
                                -1, wide, 8),
            3);
  EXPECT_EQ(std::u16string(wide, 3), std::u16string(u"\u65E5a\0", 3));
}

TEST(CodePageTest, FailsOnSmallBufferAndBadArguments) {
  char bytes[4];
  char16_t wide[2];
  // Cleared first, so that the code checked below comes from this call.
  SetLastError(0);
  // Each character takes three bytes in UTF-8, so 6 are needed and 4 are there; the call returns
  // 0, not a partial count.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u65E5\u672C", 2, bytes, 4, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  SetLastError(0);
  EXPECT_EQ(MultiByteToWideChar(932, 0, "abc", 3, wide, 2), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

  // The calls run in the order listed while the table is built, before the loop compares anything.
  // The error read after the loop is therefore the one left by the last call that set it.
  struct Case {
    const char* what;
    int result;
  } cases[] = {
      {"null text", WideCharToMultiByte(932, 0, nullptr, 3, bytes, 4, nullptr, nullptr)},
      {"zero count", WideCharToMultiByte(932, 0, u"a", 0, bytes, 4, nullptr, nullptr)},
      {"negative size", MultiByteToWideChar(932, 0, "a", 1, wide, -1)},
      {"no buffer", MultiByteToWideChar(932, 0, "a", 1, nullptr, 2)},
      {"unknown code page", WideCharToMultiByte(64999, 0, u"a", 1, bytes, 4, nullptr, nullptr)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, 0) << c.what;
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(CodePageTest, SubstitutesWhatTheCodePageLacks) {
  struct Case {
    UINT codePage;
    std::u16string wide;
    const char* defaultChar;
    std::string bytes;
  } cases[] = {
      {20127, u"a\u00E9\u65E5b", nullptr, "a??b"},
      {20127, u"a\u00E9b", "*", "a*b"},
      {932, u"x\U0001F600y", nullptr, "x?y"},  // one mark for the whole surrogate pair
      {932, u"x\xD800y", nullptr, "x?y"},      // a lone surrogate
      {1252, u"\u65E5", nullptr, "?"},
  };
  for (const Case& c : cases) {
    // Starts as FALSE, the opposite of what the substitution must report.
    BOOL usedDefault = FALSE;
    EXPECT_EQ(ToBytes(c.codePage, c.wide, &usedDefault, c.defaultChar), c.bytes) << c.codePage;
    EXPECT_TRUE(usedDefault) << c.codePage;
  }
}

// An invalid byte is skipped alone, so the "b" after it survives. A lead byte with nothing behind
// it makes iconv report incomplete input, and the whole rest becomes one U+FFFD.
TEST(CodePageTest, InvalidBytesBecomeReplacementCharacters) {
  struct Case {
    UINT codePage;
    std::string bytes;
    std::u16string wide;
  } cases[] = {
      {CP_UTF8,
       "a\xFF"
       "b",
       u"a\uFFFDb"},
      {20127,
       "a\x80"
       "b",
       u"a\uFFFDb"},
      {932, "a\x93", u"a\uFFFD"},  // a lead byte cut off at the end
  };
  for (const Case& c : cases)
    EXPECT_EQ(Utf8FromWide(ToWide(c.codePage, c.bytes)), Utf8FromWide(c.wide)) << c.codePage;
}

// Names lose "-" and "_" and turn to upper case before the lookup. "ISO-8859-2" becomes
// "ISO88592", which is not in the table, so its last digit gives 28590 + 2 = 28592. "CP932" is not
// there either and yields the number after its prefix.
TEST(CodePageTest, CharsetNames) {
  struct Case {
    const char* name;
    UINT codePage;
  } cases[] = {
      {"UTF-8", 65001},
      {"utf8", 65001},
      {"EUC-JP", 20932},
      {"eucJP", 20932},
      {"SHIFT_JIS", 932},
      {"CP932", 932},
      {"932", 932},
      {"WINDOWS-31J", 932},
      {"ISO-8859-1", 28591},
      {"ISO-8859-2", 28592},
      {"ANSI_X3.4-1968", 20127},
      {"ASCII", 20127},
      {"CP1252", 1252},
      {"windows-1252", 1252},
      {"GBK", 936},
      {"BIG5", 950},
      {"bogus", 0},
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(CodePageFromCharset(c.name), c.codePage) << c.name;
}

TEST(CodePageTest, EnvironmentOverridesSystemCodePage) {
  {
    ScopedEnv env("HARBRANE_CODEPAGE", "932");
    EXPECT_EQ(GetACP(), 932u);
    EXPECT_EQ(GetOEMCP(), 932u);
    // CP_ACP is resolved through GetACP, so the override reaches conversions too.
    EXPECT_EQ(ToBytes(CP_ACP, u"\u65E5\u672C\u8A9E"), "\x93\xFA\x96\x7B\x8C\xEA");
  }
  {
    ScopedEnv env("HARBRANE_CODEPAGE", "CP1252");
    EXPECT_EQ(GetACP(), 1252u);
    EXPECT_EQ(ToBytes(CP_ACP, u"\u20AC"), "\x80");
  }
  ScopedEnv env("HARBRANE_CODEPAGE", nullptr);
  // Without an override the locale decides, which differs between machines, so no particular code
  // page is expected.
  EXPECT_NE(GetACP(), 0u);
  EXPECT_EQ(GetACP(), GetOEMCP());
}

TEST(CodePageTest, ACodePageSettingThatCanNeverWorkIsRefusedAndNotUsed) {
  UINT locale = 0;
  {
    ScopedEnv env("HARBRANE_CODEPAGE", nullptr);
    // Taken before any bad value is set, as the result that GetACP must fall back to.
    locale = GetACP();
  }
  // These fail at different points: "bogus" and "UTF-16" match no known name and give 0, "1200" is
  // a number on the refused list, and "99999" parses but has no iconv conversion.
  for (const char* value : {"2", "3", "42", "1200", "1201", "12000", "12001", "65000", "0", "1",
                            "99999", "bogus", "UTF-16"}) {
    ScopedEnv env("HARBRANE_CODEPAGE", value);
    std::string reason;
    EXPECT_FALSE(CheckCodePageSetting(&reason)) << value;
    EXPECT_NE(reason.find(std::string("HARBRANE_CODEPAGE=") + value + " names no code page"),
              std::string::npos)
        << reason;
    EXPECT_EQ(GetACP(), locale) << value;
  }
  // An empty value counts as not set and is accepted. ASCII is accepted when named here, although
  // a locale that reports it is taken as UTF-8.
  for (const char* value : {"932", "CP1252", "UTF-8", "65001", "20127", ""}) {
    ScopedEnv env("HARBRANE_CODEPAGE", value);
    std::string reason;
    EXPECT_TRUE(CheckCodePageSetting(&reason)) << value << ": " << reason;
  }
}

// Each thread has its own iconv descriptors, as these hold conversion state. Odd threads encode to
// 932 and even ones to 20932, so different conversions are opened and used at the same time.
TEST(CodePageTest, ThreadsConvertIndependently) {
  std::vector<std::thread> threads;
  // Each thread counts in its own element and the vector is read only after the joins, so no lock
  // is needed.
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    // t is captured by value because the loop goes on changing it while the threads run.
    threads.emplace_back([t, &failures] {
      for (int i = 0; i < 500; ++i) {
        if (ToBytes(t % 2 ? 932 : 20932, u"\u65E5\u672C") !=
            (t % 2 ? "\x93\xFA\x96\x7B" : "\xC6\xFC\xCB\xDC"))
          ++failures[t];
        if (ToWide(932, "\x93\xFA\x96\x7B") != u"\u65E5\u672C") ++failures[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(4, 0));
}

}  // namespace
