// Tests of the message pieces: header texts per character set, base64 lines, content kinds.
#include "mailhand/mime.h"

#include <gtest/gtest.h>

namespace {

// Checks the message pieces by comparing results with fixed texts, without any server or file.
// Short header texts have their exact encoding listed, while long ones are taken apart word by
// word to check the limits that hold for each. The base64 test uses one uncut run as the reference
// for the same data fed in different pieces, then compares that reference with Base64. Content
// kinds, dates and line ends are checked from inputs that include empty and incomplete ones.
TEST(Mime, HeaderTextsAreEncodedForTheCharacterSet) {
  struct Case {
    std::string text;
    uint16_t charCode;
    std::string expected;
  } cases[] = {
      {"Monthly report", 0, "Monthly report"},
      {"", 0, ""},
      {"=?looks encoded?=", 0, "=?us-ascii?B?PT9sb29rcyBlbmNvZGVkPz0=?="},
      {"Gr\xC3\xBC\xC3\x9F"
       "e",
       2, "=?iso-8859-1?B?R3L832U=?="},
      {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE4\xBB\xB6\xE5\x90\x8D", 1,
       "=?iso-2022-jp?B?GyRCRnxLXDhsJE43b0w+GyhC?="},
      // Characters the set lacks: UTF-8 instead.
      {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 0, "=?utf-8?B?5pel5pys6Kqe?="},
      {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 2, "=?utf-8?B?5pel5pys6Kqe?="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(EncodeHeaderText(c.text, c.charCode), c.expected);
  }
}

TEST(Mime, LongTextsBecomeSeveralWordsOfWholeCharacters) {
  std::string text;
  for (int i = 0; i < 60; ++i) text += "\xE3\x81\x82";  // 60 characters of hiragana
  // A word has room for 42 bytes. Two escape sequences take 6, which leaves 18 characters of 2
  // bytes, so 60 characters split into 18, 18, 18 and 6.
  std::string encoded = EncodeHeaderText(text, 1);
  size_t words = 0;
  for (size_t start = 0; start < encoded.size();) {
    size_t end = encoded.find("\r\n ", start);
    std::string word = encoded.substr(start, end == std::string::npos ? end : end - start);
    EXPECT_LE(word.size(), 75u) << word;
    EXPECT_TRUE(word.starts_with("=?iso-2022-jp?B?GyRC")) << "each word starts in JIS X 0208";
    // The closing escape shows up as these four characters only when it starts on a 3-byte
    // boundary. It does here because 18 and 6 are multiples of 3; another text length could break
    // this check.
    EXPECT_TRUE(word.ends_with("GyhC?=")) << "and returns to ASCII";
    ++words;
    // Skips the fold of three characters: CR, LF and the space.
    start = end == std::string::npos ? encoded.size() : end + 3;
  }
  EXPECT_GE(words, 3u);
}

TEST(Mime, MailboxesQuoteOrEncodeTheName) {
  EXPECT_EQ(FormatMailbox("", "p@example.test", 0), "p@example.test");
  EXPECT_EQ(FormatMailbox("Floor \"3\" \\ A", "p@example.test", 0),
            "\"Floor \\\"3\\\" \\\\ A\" <p@example.test>");
  EXPECT_EQ(FormatMailbox("Gr\xC3\xBC\xC3\x9F"
                          "e",
                          "p@example.test", 2),
            "=?iso-8859-1?B?R3L832U=?= <p@example.test>");
}

TEST(Mime, Base64LinesDoNotDependOnHowTheDataIsCut) {
  std::string data;
  // Since 7 is odd, the values run through all 256 bytes, including zero and those above 127.
  for (int i = 0; i < 1000; ++i) data.push_back(char(i * 7 + 3));
  std::string whole;
  Base64Lines one;
  // 1000 bytes make 17 lines of 57 bytes and a last one of 31, which becomes 44 characters.
  one.Add(data.data(), data.size(), &whole);
  one.Finish(&whole);
  // The sizes lie just below, on and above the 57 bytes of a line, with tiny pieces and one
  // spanning several lines.
  for (size_t piece : {1u, 2u, 56u, 57u, 58u, 500u}) {
    SCOPED_TRACE(piece);
    std::string cut;
    Base64Lines lines;
    for (size_t i = 0; i < data.size(); i += piece) {
      lines.Add(data.data() + i, std::min(piece, data.size() - i), &cut);
    }
    lines.Finish(&cut);
    EXPECT_EQ(cut, whole);
  }
  // Lines of 76 characters, the last one shorter, and the text is base64 of the data.
  std::string joined;
  for (size_t start = 0; start < whole.size();) {
    size_t end = whole.find("\r\n", start);
    ASSERT_NE(end, std::string::npos);
    EXPECT_LE(end - start, 76u);
    // Only a line with more text after it has to be full.
    if (end + 2 < whole.size()) {
      EXPECT_EQ(end - start, 76u);
    }
    joined += whole.substr(start, end - start);
    start = end + 2;
  }
  // Holds because 57 is divisible by 3, so no padding stands in the middle.
  EXPECT_EQ(joined, Base64(data));
  EXPECT_EQ(Base64("ab"), "YWI=");
  EXPECT_EQ(Base64("abc"), "YWJj");

  std::string empty;
  Base64Lines none;
  // Adding nothing must not start a line, so Finish has nothing to write.
  none.Add("", 0, &empty);
  none.Finish(&empty);
  EXPECT_EQ(empty, "");
}

TEST(Mime, ContentKindFromTheFirstBytes) {
  struct Case {
    std::string head;
    std::string type;
  } cases[] = {
      {"%PDF-1.7\n", "application/pdf"},
      {"%!PS-Adobe-3.0\n", "application/postscript"},
      {"\x1B%-12345X@PJL JOB\r\n", "application/vnd.hp-PCL"},
      {"@PJL ENTER LANGUAGE=PCL\r\n", "application/vnd.hp-PCL"},
      {"\x1B"
       "E\x1B&l0O",
       "application/vnd.hp-PCL"},
      {"%PD", "application/octet-stream"},
      {"", "application/octet-stream"},
      {"plain text", "application/octet-stream"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.head);
    // The expected value is a std::string, so the characters are compared and not the pointers.
    EXPECT_EQ(GuessContentKind(c.head).type, c.type);
  }
}

TEST(Mime, DatesAndLineEnds) {
  EXPECT_EQ(MailDate(0), "Thu, 01 Jan 1970 00:00:00 +0000");
  // This is 20817 days and 41106 seconds, the latter being 11:25:06.
  EXPECT_EQ(MailDate(1798629906), "Wed, 30 Dec 2026 11:25:06 +0000");
  // Covers a lone LF, a lone CR, a pair that must stay single, and the missing end of the last
  // line.
  EXPECT_EQ(WithCrLf("a\nb\rc\r\nd"), "a\r\nb\r\nc\r\nd\r\n");
  EXPECT_EQ(WithCrLf(""), "\r\n");
}

}  // namespace
