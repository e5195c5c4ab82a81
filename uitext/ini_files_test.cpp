// Tests of the shipped INI files: every text the dialogs and messages read is there, in
// English and in Japanese, and the build puts the files where the monitor looks for them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/profile.h"
#include "platform/text.h"
#include "testing/temp_dir.h"
#include "uitext/ini_text.h"

namespace {

// Checks the message and dialog files of both languages against two tables of section and key
// names. The table tests go through CheckTexts, which sees each value raw through ReadText, with
// its escapes and "%s" still in it. The form and key-set tests read the bytes themselves, so they
// also cover keys that the tables do not list. The last test goes through LoadStringIni instead
// and sees expanded texts. A new text needs a table row here and a line in both language files.
constexpr char16_t kMessageFile[] = u"ZULMSG.INI";
constexpr char16_t kDialogFile[] = u"ZULDLG.INI";

// The build's bin folder: from CTest, else the folder of this test program.
std::string BinFolder() {
  // An empty variable counts as unset; taken as it is, it would make the language folders start at
  // the root, as in "/share/harbrane/en".
  if (const char* bin = std::getenv("HARBRANE_BIN"); bin && *bin) return bin;
  char path[PATH_MAX];
  // readlink writes no terminator, so the path is built from the returned length below. Failure
  // gives -1, and the current folder is then used.
  ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (length <= 0) return ".";
  std::string exe(path, size_t(length));
  return exe.substr(0, exe.find_last_of('/'));
}

std::string LanguageFolder(const std::string& language) {
  return BinFolder() + "/share/harbrane/" + language;
}

// Reads one value without LoadStringIni, so the checks see what the file holds: no escape expanded
// and no argument filled in. A missing file, section or key gives the empty default, which
// CheckTexts reports.
std::u16string ReadText(const std::string& folder, const char16_t* file, const char16_t* section,
                        const char16_t* key) {
  std::u16string path = WideFromUtf8(folder) + u"/" + file;
  // Four times what LoadStringIni can give, 4096 characters against 1024, so that an overlong text
  // arrives long enough to fail the length check in CheckTexts.
  char16_t buffer[kIniTextLength * 4];
  DWORD length =
      GetPrivateProfileStringW(section, key, u"", buffer, DWORD(std::size(buffer)), path.c_str());
  return std::u16string(buffer, length);
}

// Reads in binary, so that a byte-order mark or a carriage return stays visible. A file that
// cannot be opened gives an empty string, so callers must test for that.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// One character is enough: kana (0x3040 to 0x30FF), a common ideograph (0x4E00 to 0x9FFF) or the
// ideographic comma or full stop. Latin letters followed by kana therefore count as Japanese,
// while half-width katakana alone do not.
bool HasJapanese(std::u16string_view text) {
  for (char16_t c : text) {
    if ((c >= 0x3040 && c <= 0x30FF) || (c >= 0x4E00 && c <= 0x9FFF) || c == 0x3001 ||
        c == 0x3002) {
      return true;
    }
  }
  return false;
}

// The search goes on behind each match, so "%s and %s" gives 2. The part must not be empty, or the
// position would never move on.
size_t CountOf(std::u16string_view text, std::u16string_view part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::u16string_view::npos;
       at = text.find(part, at + part.size())) {
    ++count;
  }
  return count;
}

// The values are single bits and TextCase keeps them as unsigned, so a row may join several with
// "|".
enum Flags : unsigned {
  kPlain = 0,
  kArgument = 1,  // shown with an argument in place of its one "%s"
  kLatin = 2,     // the same in every language (OK, units, fonts)
};

// One text expected in the files of both languages. A row that leaves out the flags is kPlain: it
// must hold no "%s" and, in the Japanese file, must hold Japanese.
struct TextCase {
  const char16_t* file;
  const char16_t* section;
  const char16_t* key;
  unsigned flags = kPlain;
};

// Every message of the message file.
constexpr TextCase kMessages[] = {
    {kMessageFile, u"MESSAGE", u"TITLE"},
    {kMessageFile, u"MESSAGE", u"TITLE_NM"},
    {kMessageFile, u"MESSAGE", u"ADD_PORT_ERROR"},
    {kMessageFile, u"MESSAGE", u"ADD_PORT_LIMIT"},
    {kMessageFile, u"MESSAGE", u"ADD_PORT_FINISH", kArgument},
    {kMessageFile, u"MESSAGE", u"CONF_PORT_LIMIT"},
    {kMessageFile, u"MESSAGE", u"WINSOCK_ERROR"},
    {kMessageFile, u"MESSAGE", u"IPP_SEND_ERROR"},
    {kMessageFile, u"MESSAGE", u"LPR_RETRY"},
    {kMessageFile, u"MESSAGE", u"IPP_TIMEOUT"},
    {kMessageFile, u"MESSAGE", u"IPP_RETRY"},
    {kMessageFile, u"MESSAGE", u"LPR_QUEUE_ERR"},
    {kMessageFile, u"MESSAGE", u"TOV95_ERROR"},
    {kMessageFile, u"MESSAGE", u"IPP_FORBIDDEN"},
    {kMessageFile, u"MESSAGE", u"IPP_NOT_AUTHORIZED"},
    {kMessageFile, u"MESSAGE", u"LPR_RETRY_TOP"},
    {kMessageFile, u"MESSAGE", u"IPP_SEND_ERR_CODE", kArgument},
    {kMessageFile, u"MESSAGE", u"INVALID_FROMADDR"},
    {kMessageFile, u"MESSAGE", u"INVALIDTOADDR"},
    {kMessageFile, u"MESSAGE", u"INVALIDSERVERNAME"},
    {kMessageFile, u"MESSAGE", u"INVALIDPORTNAME_S"},  // shown without an argument
    {kMessageFile, u"MESSAGE", u"INVALIDQUEUENAME"},
    {kMessageFile, u"MESSAGE", u"INVALID_NUMBER"},
    {kMessageFile, u"MESSAGE", u"INVALID_PROXYNAME"},
    {kMessageFile, u"MESSAGE", u"INVALID_PROXYNUMBER"},
    {kMessageFile, u"MESSAGE", u"INVALID_URI"},
    {kMessageFile, u"MESSAGE", u"INVALID_USERNAME"},
    {kMessageFile, u"MESSAGE", u"INVALID_SERVNAME"},
    {kMessageFile, u"MESSAGE", u"PING_SUCCESS", kArgument},
    {kMessageFile, u"MESSAGE", u"PING_FAILED", kArgument},
    {kMessageFile, u"MESSAGE", u"NULL_PORT_ERROR"},
    {kMessageFile, u"MESSAGE", u"PORTALREADYEXISTS_S", kArgument},
    {kMessageFile, u"MESSAGE", u"PROXY_ENABLE"},
    {kMessageFile, u"MESSAGE", u"PROXY_DISABLE"},
    {kMessageFile, u"MESSAGE", u"INVALID_CONNECT"},
    {kMessageFile, u"MESSAGE", u"INVALIDDIVIDESIZE"},
    {kMessageFile, u"MESSAGE", u"INVALID_TIMEOUT"},
    {kMessageFile, u"MESSAGE", u"INVALID_CHUNKSIZE"},
    {kMessageFile, u"MESSAGE", u"INVALIDIPADDRESS"},
    {kMessageFile, u"MESSAGE", u"ADD_BROADCASE_ERROR"},
    {kMessageFile, u"MESSAGE", u"BROADCAST_ERROR"},
    {kMessageFile, u"MESSAGE", u"IPALREADYEXISTS"},
    {kMessageFile, u"MESSAGE", u"INVALIDSUBNETMASK"},
    {kMessageFile, u"MESSAGE", u"SEGALREADYEXISTS"},
};

// Every caption and control text the layout tables and dialogs read from the dialog file.
constexpr TextCase kDialogTexts[] = {
    {kDialogFile, u"TITLE", u"ERROR"},
    {kDialogFile, u"TITLE", u"PASSWORD"},
    {kDialogFile, u"TITLE", u"COVERPAGE"},
    {kDialogFile, u"TITLE", u"ADDPORT"},
    {kDialogFile, u"TITLE", u"CONFIG"},
    {kDialogFile, u"TITLE", u"ABOUT"},
    {kDialogFile, u"TITLE", u"ADVANCED"},
    {kDialogFile, u"TITLE", u"SEARCH"},
    {kDialogFile, u"TITLE", u"BROADCAST"},
    {kDialogFile, u"TITLE", u"SEGMENT"},
    {kDialogFile, u"LABEL", u"STC_PW_INFO"},
    {kDialogFile, u"LABEL", u"STC_USER"},
    {kDialogFile, u"LABEL", u"STC_PASSWORD"},
    {kDialogFile, u"LABEL", u"STC_BIDI"},
    {kDialogFile, u"LABEL", u"STC_FROMADR"},
    {kDialogFile, u"LABEL", u"STC_TOADR"},
    {kDialogFile, u"LABEL", u"STC_NOTE"},
    {kDialogFile, u"LABEL", u"STC_SUBJECT"},
    {kDialogFile, u"LABEL", u"STC_BODY"},
    {kDialogFile, u"LABEL", u"STC_PT_INFO"},
    {kDialogFile, u"LABEL", u"STC_PN_INFO"},
    {kDialogFile, u"LABEL", u"STC_NAME"},
    {kDialogFile, u"LABEL", u"STC_LA_INFO"},
    {kDialogFile, u"LABEL", u"STC_LA_IP"},
    {kDialogFile, u"LABEL", u"STC_QUE"},
    {kDialogFile, u"LABEL", u"STC_RA_PORT"},
    {kDialogFile, u"LABEL", u"STC_FN_INFO"},
    {kDialogFile, u"LABEL", u"STC_FN_IP"},
    {kDialogFile, u"LABEL", u"STC_FN_QUE"},
    {kDialogFile, u"LABEL", u"STC_FN_PORT"},
    {kDialogFile, u"LABEL", u"STC_FN_URL"},
    {kDialogFile, u"LABEL", u"STC_FN_PRINTER"},
    {kDialogFile, u"LABEL", u"STC_FN_NAME"},
    {kDialogFile, u"LABEL", u"IDC_IS_INFO"},
    {kDialogFile, u"LABEL", u"STC_PROXY"},
    {kDialogFile, u"LABEL", u"STC_PORT"},
    {kDialogFile, u"LABEL", u"STC_IU_INFO"},
    {kDialogFile, u"LABEL", u"STC_URL"},
    {kDialogFile, u"LABEL", u"STC_STATE"},
    {kDialogFile, u"LABEL", u"STC_MW_INFO1"},
    {kDialogFile, u"LABEL", u"STC_MW_INFO2"},
    {kDialogFile, u"LABEL", u"STC_MW_INFO3"},
    {kDialogFile, u"LABEL", u"STC_MW_INFO4"},
    {kDialogFile, u"LABEL", u"STC_ACCOUNT"},
    {kDialogFile, u"LABEL", u"STC_SMTP"},
    {kDialogFile, u"LABEL", u"STC_EMAIL"},
    {kDialogFile, u"LABEL", u"STC_USERID"},
    {kDialogFile, u"LABEL", u"STC_KBYTE", kLatin},
    {kDialogFile, u"LABEL", u"STC_TIME"},
    {kDialogFile, u"LABEL", u"STC_TIMEOUT"},
    {kDialogFile, u"LABEL", u"STC_SEC"},
    {kDialogFile, u"LABEL", u"STC_CHUNK"},
    {kDialogFile, u"LABEL", u"STC_BYTE"},
    {kDialogFile, u"LABEL", u"STC_LANG"},
    {kDialogFile, u"LABEL", u"STC_CODE"},
    {kDialogFile, u"LABEL", u"STC_SC_INFO"},
    {kDialogFile, u"LABEL", u"STC_BASED"},
    {kDialogFile, u"LABEL", u"STC_BC_INFO"},
    {kDialogFile, u"LABEL", u"STC_SG_INFO"},
    {kDialogFile, u"LABEL", u"STC_IP"},
    {kDialogFile, u"LABEL", u"STC_SUBNET"},
    {kDialogFile, u"LABEL", u"STC_SEGMENT"},
    {kDialogFile, u"LABEL", u"STC_MB_INFO"},
    {kDialogFile, u"BUTTON", u"OK", kLatin},
    {kDialogFile, u"BUTTON", u"CANCEL"},
    {kDialogFile, u"BUTTON", u"YES"},
    {kDialogFile, u"BUTTON", u"NO"},
    {kDialogFile, u"BUTTON", u"BTN_RETRY"},
    {kDialogFile, u"BUTTON", u"BTN_NEXT"},
    {kDialogFile, u"BUTTON", u"BTN_BACK"},
    {kDialogFile, u"BUTTON", u"BTN_FINISH"},
    {kDialogFile, u"BUTTON", u"BTN_SEARCH"},
    {kDialogFile, u"BUTTON", u"BTN_TEST"},
    {kDialogFile, u"BUTTON", u"BTN_HELP"},
    {kDialogFile, u"BUTTON", u"BTN_ABOUT"},
    {kDialogFile, u"BUTTON", u"BTN_APPLY"},
    {kDialogFile, u"BUTTON", u"BTN_HIGH"},
    {kDialogFile, u"BUTTON", u"BTN_CNF"},
    {kDialogFile, u"BUTTON", u"BTN_AGAIN"},
    {kDialogFile, u"BUTTON", u"BTN_ADD"},
    {kDialogFile, u"BUTTON", u"BTN_DEL"},
    {kDialogFile, u"BUTTON", u"RAD_RAW"},
    {kDialogFile, u"BUTTON", u"RAD_LPR"},
    {kDialogFile, u"BUTTON", u"RAD_IPP"},
    {kDialogFile, u"BUTTON", u"RAD_SMTP"},
    {kDialogFile, u"BUTTON", u"RAD_MODEM"},
    {kDialogFile, u"BUTTON", u"RAD_LAN"},
    {kDialogFile, u"BUTTON", u"RAD_OFF"},
    {kDialogFile, u"BUTTON", u"RAD_ON"},
    {kDialogFile, u"BUTTON", u"CHK_BIDI"},
    {kDialogFile, u"BUTTON", u"CHK_SAVE"},
    {kDialogFile, u"BUTTON", u"CHK_POPUP"},
    {kDialogFile, u"BUTTON", u"CHK_CHECK"},
    {kDialogFile, u"BUTTON", u"CHK_AUTH"},
    {kDialogFile, u"BUTTON", u"CHK_DIVIDE"},
    {kDialogFile, u"BUTTON", u"CHK_PROXY"},
    {kDialogFile, u"BUTTON", u"CHK_BASIC"},
    {kDialogFile, u"BUTTON", u"CHK_CHUNK"},
    {kDialogFile, u"TAB", u"IPP1"},
    {kDialogFile, u"TAB", u"IPP2"},
    {kDialogFile, u"TAB", u"SMTP1"},
    {kDialogFile, u"TAB", u"SMTP2"},
    {kDialogFile, u"LIST", u"ITEM0"},
    {kDialogFile, u"LIST", u"ITEM1"},
    {kDialogFile, u"LIST", u"ITEM2"},
    {kDialogFile, u"LIST", u"ITEM3"},
    {kDialogFile, u"LIST", u"ITEM4"},
    {kDialogFile, u"LIST", u"ITEM5"},
    {kDialogFile, u"LIST", u"ITEM6"},
    {kDialogFile, u"COMBO", u"LANG0"},
    {kDialogFile, u"COMBO", u"LANG1"},
    {kDialogFile, u"COMBO", u"LANG2"},
    {kDialogFile, u"COMBO", u"LANG3"},
    {kDialogFile, u"COMBO", u"LANG4"},
    {kDialogFile, u"HELP", u"HELP0"},
    {kDialogFile, u"HELP", u"HELP1"},
    {kDialogFile, u"HELP", u"HELP2"},
    {kDialogFile, u"FONT", u"DEFAULT", kLatin},
    {kDialogFile, u"FONT", u"ABOUT1", kLatin},
    {kDialogFile, u"FONT", u"ABOUT2", kLatin},
};

class IniFiles : public ::testing::TestWithParam<const char*> {};

// The checks are EXPECT, not ASSERT, so one run lists every text that fails, and a label such as
// "ja LABEL/STC_USER" tells which line it is.
void CheckTexts(const std::string& language, const TextCase* cases, size_t count) {
  std::string folder = LanguageFolder(language);
  for (size_t i = 0; i < count; ++i) {
    const TextCase& c = cases[i];
    std::u16string text = ReadText(folder, c.file, c.section, c.key);
    std::string where = language + " " + Utf8FromWide(c.section) + "/" + Utf8FromWide(c.key);
    EXPECT_FALSE(text.empty()) << where;
    // Expanding the escapes does not lengthen a text: backslash-n and its CR LF are both two
    // characters, and a tab saves one. A raw text of up to 1023 characters thus fits
    // LoadStringIni's buffer with its terminator. An argument still comes on top.
    EXPECT_LT(text.size(), kIniTextLength) << where;
    // FormatIniText fills only the first place, so a second "%s" would be shown as it is; so would
    // one in a text loaded without an argument.
    EXPECT_EQ(CountOf(text, u"%s"), (c.flags & kArgument) ? 1u : 0u) << where;
    // An English text left in the Japanese file fails here. Rows marked kLatin are excused.
    if (language == "ja" && !(c.flags & kLatin)) {
      EXPECT_TRUE(HasJapanese(text)) << where << ": " << Utf8FromWide(text);
    }
  }
}

TEST_P(IniFiles, EveryMessageIsPresent) {
  CheckTexts(GetParam(), kMessages, std::size(kMessages));
}

TEST_P(IniFiles, EveryDialogTextIsPresent) {
  CheckTexts(GetParam(), kDialogTexts, std::size(kDialogTexts));
}

// Lines are comments, section names or key=value; no key repeats within its section (a
// repeated key would hide one of the texts) and the files carry no byte-order mark.
TEST_P(IniFiles, FilesAreWellFormedUtf8WithoutRepeatedKeys) {
  for (const char* file : {"ZULMSG.INI", "ZULDLG.INI"}) {
    std::string bytes = ReadBytes(LanguageFolder(GetParam()) + "/" + file);
    // ASSERT leaves the test, as an empty file would pass the checks below without a line being
    // read.
    ASSERT_FALSE(bytes.empty()) << file;
    EXPECT_NE(bytes.substr(0, 3), "\xEF\xBB\xBF") << file;
    // Invalid bytes are not expected to come back unchanged from a round trip through UTF-16, so
    // the test needs no decoder of its own.
    EXPECT_EQ(Utf8FromWide(WideFromUtf8(bytes)), bytes) << file << " is not valid UTF-8";
    std::istringstream lines(bytes);
    std::string line, section;
    std::set<std::string> keys;
    while (std::getline(lines, line)) {
      // Only a semicolon in the first column starts a comment; with a blank before it, the line is
      // taken for a key line and must hold "=".
      if (line.empty() || line[0] == ';') continue;
      if (line.front() == '[') {
        // getline removes only the line feed, so a file with CR LF line ends fails here: its
        // section lines end in a carriage return.
        EXPECT_EQ(line.back(), ']') << line;
        section = line;
        continue;
      }
      size_t equals = line.find('=');
      ASSERT_NE(equals, std::string::npos) << file << ": " << line;
      EXPECT_FALSE(section.empty()) << file << ": " << line;
      // The section line goes in front with its brackets, as in "[BUTTON]OK", so the same key may
      // stand in two sections. insert reports false for a name already in the set, which is how a
      // repeat shows.
      EXPECT_TRUE(keys.insert(section + line.substr(0, equals)).second) << file << ": " << line;
    }
  }
}

// The parameter is the folder name, so the three TEST_P bodies make six tests. A further language
// needs its name here and in the loops of the tests below.
INSTANTIATE_TEST_SUITE_P(Languages, IniFiles, ::testing::Values("en", "ja"));

// Pins the raw descriptions that CreateFontIni splits up; a new default font in the files must be
// entered here too.
TEST(IniFilesFonts, DefaultFontsAreTheAgreedOnes) {
  EXPECT_EQ(ReadText(LanguageFolder("en"), kDialogFile, u"FONT", u"DEFAULT"),
            u"DejaVu Sans,12,ANSI");
  EXPECT_EQ(ReadText(LanguageFolder("ja"), kDialogFile, u"FONT", u"DEFAULT"),
            u"Noto Sans CJK JP,11,SHIFTJIS");
  for (const char* language : {"en", "ja"}) {
    for (const char16_t* key : {u"ABOUT1", u"ABOUT2"}) {
      std::u16string font = ReadText(LanguageFolder(language), kDialogFile, u"FONT", key);
      // Two commas make the three fields CreateFontIni needs; with fewer it returns null.
      EXPECT_GE(CountOf(font, u","), 2u) << language;
      // CreateFontIni silently takes an unknown character set as DEFAULT, so a misspelt name would
      // not show as a failure there.
      EXPECT_TRUE(font.find(u",ANSI") != std::u16string::npos ||
                  font.find(u",SHIFTJIS") != std::u16string::npos)
          << language;
    }
  }
}

// Compares in both directions and without the tables, so a key added to one language alone is
// caught even when no table row names it.
TEST(IniFilesLanguages, BothLanguagesHoldTheSameKeys) {
  for (const char* file : {"ZULMSG.INI", "ZULDLG.INI"}) {
    std::map<std::string, std::set<std::string>> keysByLanguage;
    for (const char* language : {"en", "ja"}) {
      std::istringstream lines(ReadBytes(LanguageFolder(language) + "/" + file));
      std::string line, section;
      while (std::getline(lines, line)) {
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
          section = line;
        } else {
          // Only the name before "=" is kept, since the values differ by language. A line without
          // "=" would go in whole; the form test above rejects such lines.
          keysByLanguage[language].insert(section + line.substr(0, line.find('=')));
        }
      }
    }
    EXPECT_EQ(keysByLanguage["en"], keysByLanguage["ja"]) << file;
    // Two unreadable files give two empty sets, which are equal, so the comparison needs this
    // check beside it.
    EXPECT_FALSE(keysByLanguage["en"].empty()) << file;
  }
}

// Without "InstallPath" the monitor reads the files from its own folder, where the build puts
// the English ones (in the tests the monitor's code lives in the test program, beside them).
class IniFilesBesideTheLibrary : public RegistryTest {};

// Covers the fallback of GetIniFilePath to the library's folder. The files are compared first, so
// that a missing or stale copy shows as such and not only as wrong texts below.
TEST_F(IniFilesBesideTheLibrary, EnglishFilesAreFoundWithoutAnInstallPath) {
  for (const char* file : {"ZULMSG.INI", "ZULDLG.INI"}) {
    std::string beside = ReadBytes(BinFolder() + "/" + file);
    EXPECT_FALSE(beside.empty()) << file;
    EXPECT_EQ(beside, ReadBytes(LanguageFolder("en") + "/" + file)) << file;
  }
  char16_t text[kIniTextLength];
  LoadStringIni(kMessageFile, u"MESSAGE", u"PING_SUCCESS", u"mail.example", text);
  EXPECT_EQ(std::u16string(text), u"The SMTP server mail.example answered.");
  // The null argument skips the formatting. A count of 1 means the file's text holds one
  // backslash-n, and the next check shows that it became CR LF.
  int lineBreaks = LoadStringIni(kMessageFile, u"MESSAGE", u"LPR_RETRY", nullptr, text);
  EXPECT_EQ(lineBreaks, 1);
  EXPECT_NE(std::u16string(text).find(u"\r\n"), std::u16string::npos);
  LoadStringIni(kDialogFile, u"BUTTON", u"BTN_RETRY", nullptr, text);
  EXPECT_EQ(std::u16string(text), u"Retry");
}

}  // namespace
