// Tests of private profile files: reading, lists, truncation, rewriting and encodings.
#include "platform/profile.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "platform/text.h"
#include "testing/temp_dir.h"

namespace {

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Utf16Le(std::u16string_view text) {
  std::string bytes = "\xFF\xFE";
  for (char16_t c : text) bytes += {char(c & 0xFF), char(c >> 8)};
  return bytes;
}

class ProfileTest : public ::testing::Test {
 protected:
  TempDir dir_;
  std::string path_ = dir_.file("test.ini");
  std::u16string name_ = WideFromUtf8(path_);

  // The value as UTF-8, for readable failures.
  std::string Get(const char16_t* section, const char16_t* key, const char16_t* def = u"dflt") {
    char16_t buffer[256];
    DWORD n = GetPrivateProfileStringW(section, key, def, buffer, 256, name_.c_str());
    EXPECT_EQ(n, WideLength(buffer));
    return Utf8FromWide(buffer);
  }
  BOOL Write(const char16_t* section, const char16_t* key, const char16_t* value) {
    return WritePrivateProfileStringW(section, key, value, name_.c_str());
  }
};

TEST_F(ProfileTest, ReadsValuesCaseInsensitivelyTrimmedAndUnquoted) {
  WriteBytes(path_,
             "; leading comment\n"
             "stray=before any section\n"
             "[Ports]\r\n"
             "  Port1 = \"  quoted value  \"  \r\n"
             "port2=plain   \n"
             "half=\"open\n"
             "empty=\n"
             "NoEquals\n"
             "; port3=commented\n"
             "[\xC3\x84rger]\n"
             "\xC3\xBC"
             "ber=umlaut\n");
  struct Case {
    const char16_t* section;
    const char16_t* key;
    std::string expected;
  } cases[] = {
      {u"Ports", u"Port1", "  quoted value  "},
      {u"PORTS", u"PORT2", "plain"},
      {u" ports ", u" port2\t", "plain"},
      {u"Ports", u"half", "\"open"},
      {u"Ports", u"empty", ""},
      {u"Ports", u"NoEquals", "dflt"},
      {u"Ports", u"; port3", "dflt"},
      {u"Ports", u"missing", "dflt"},
      {u"Missing", u"port2", "dflt"},
      {u"", u"stray", "dflt"},
      {u"\u00E4RGER", u"\u00DCBER", "umlaut"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Get(c.section, c.key), c.expected)
        << Utf8FromWide(c.section) << "/" << Utf8FromWide(c.key);
  EXPECT_EQ(Get(u"Ports", u"missing", u"padded  \t"), "padded");  // default loses trailing blanks
  EXPECT_EQ(Get(u"Ports", u"missing", nullptr), "");
}

TEST_F(ProfileTest, MissingFileGivesDefaultAndEmptyLists) {
  EXPECT_EQ(Get(u"S", u"k", u"fallback"), "fallback");
  char16_t buffer[8] = {u'x', u'x', u'x'};
  EXPECT_EQ(GetPrivateProfileStringW(nullptr, nullptr, u"d", buffer, 8, name_.c_str()), 0u);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(buffer[1], 0);
  EXPECT_EQ(GetPrivateProfileIntW(u"S", u"k", 17, name_.c_str()), 17u);
  EXPECT_FALSE(std::filesystem::exists(path_));
}

TEST_F(ProfileTest, TruncatesValuesToSizeMinusOne) {
  WriteBytes(path_, "[S]\nk=abcdef\n");
  struct Case {
    DWORD size;
    DWORD returned;
    std::u16string text;
  } cases[] = {
      {1, 0, u""}, {4, 3, u"abc"}, {6, 5, u"abcde"}, {7, 6, u"abcdef"}, {20, 6, u"abcdef"}};
  for (const Case& c : cases) {
    char16_t buffer[32];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(GetPrivateProfileStringW(u"S", u"k", u"", buffer, c.size, name_.c_str()), c.returned);
    EXPECT_EQ(std::u16string(buffer), c.text) << "size " << c.size;
    EXPECT_EQ(buffer[c.size], u'#') << "wrote past size " << c.size;
  }
  char16_t untouched[2] = {u'#', 0};
  EXPECT_EQ(GetPrivateProfileStringW(u"S", u"k", u"", untouched, 0, name_.c_str()), 0u);
  EXPECT_EQ(untouched[0], u'#');
}

TEST_F(ProfileTest, ListsSectionsAndKeysWithTruncation) {
  WriteBytes(path_, "[a]\nx=1\n;c=2\nYy\n[bb]\n[A]\nz=3\n");
  const std::u16string sections(u"a\0bb\0\0", 6);
  const std::u16string keys(u"x\0Yy\0\0", 6);
  struct Case {
    const char16_t* section;
    DWORD size;
    DWORD returned;
    std::u16string list;  // the buffer's first size units
  } cases[] = {
      {nullptr, 6, 5, sections},
      {nullptr, 40, 5, sections},
      {nullptr, 5, 3, std::u16string(u"a\0b\0\0", 5)},
      {nullptr, 4, 2, std::u16string(u"a\0\0\0", 4)},
      {nullptr, 2, 0, std::u16string(u"\0\0", 2)},
      {u"A", 6, 5, keys},
      {u"A", 5, 3, std::u16string(u"x\0Y\0\0", 5)},
      {u"bb", 4, 0, std::u16string(u"\0\0", 2)},
      {u"none", 4, 0, std::u16string(u"\0\0", 2)},
  };
  for (const Case& c : cases) {
    char16_t buffer[40];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(GetPrivateProfileStringW(c.section, nullptr, u"dflt", buffer, c.size, name_.c_str()),
              c.returned);
    EXPECT_EQ(std::u16string(buffer, c.list.size()), c.list)
        << (c.section ? Utf8FromWide(c.section) : "sections") << " size " << c.size;
  }
}

TEST_F(ProfileTest, ReadsIntegers) {
  WriteBytes(path_, "[N]\na=42\nb=-7\nc=12abc\nd=abc\ne= +5 \nf=\ng=\"9\"\n");
  struct Case {
    const char16_t* key;
    UINT expected;
  } cases[] = {{u"a", 42}, {u"b", UINT(-7)}, {u"c", 12}, {u"d", 99},
               {u"e", 5},  {u"f", 99},       {u"g", 9},  {u"missing", 99}};
  for (const Case& c : cases)
    EXPECT_EQ(GetPrivateProfileIntW(u"N", c.key, 99, name_.c_str()), c.expected)
        << Utf8FromWide(c.key);
}

TEST_F(ProfileTest, CreatesFileAsUtf8WithLf) {
  EXPECT_TRUE(Write(u"Ports", u"Name", u"\u65E5\u672C"));
  EXPECT_TRUE(Write(u"Other", u"k", u"v"));
  EXPECT_EQ(ReadBytes(path_), "[Ports]\nName=\xE6\x97\xA5\xE6\x9C\xAC\n[Other]\nk=v\n");
  EXPECT_EQ(Get(u"ports", u"name"), "\xE6\x97\xA5\xE6\x9C\xAC");
}

TEST_F(ProfileTest, RewritesKeepingPlacesAndLineEnds) {
  WriteBytes(path_, "; top\r\n[S]\r\na = 1\r\nb=2\r\n\r\n[T]\r\nc=3\r\n[U]\r\nd=4\r\n");
  EXPECT_TRUE(Write(u"s", u"A", u"9"));        // replaced where it was, spelt as in the file
  EXPECT_TRUE(Write(u"S", u"new", u"x y"));    // after the last key, before the blank line
  EXPECT_TRUE(Write(u"S", u"b", nullptr));     // key removed
  EXPECT_TRUE(Write(u"t", nullptr, nullptr));  // section removed with its keys
  EXPECT_TRUE(Write(u"S", u"gone", nullptr));  // removing what is not there changes nothing
  EXPECT_TRUE(Write(u"Gone", nullptr, nullptr));
  EXPECT_EQ(ReadBytes(path_), "; top\r\n[S]\r\na=9\r\nnew=x y\r\n\r\n[U]\r\nd=4\r\n");
}

TEST_F(ProfileTest, RewriteIsAtomicAndKeepsMode) {
  WriteBytes(path_, "[S]\nk=1\n");
  ASSERT_EQ(chmod(path_.c_str(), 0600), 0);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(Write(u"S", u"k", std::u16string(1, u'a' + i).c_str()));
  EXPECT_EQ(Get(u"S", u"k"), "e");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"test.ini"});  // no temporary file left behind
  struct stat st {};
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(ProfileTest, RemovalFromMissingFileCreatesNothing) {
  EXPECT_TRUE(Write(u"S", u"k", nullptr));
  EXPECT_TRUE(Write(u"S", nullptr, nullptr));
  EXPECT_FALSE(std::filesystem::exists(path_));
}

TEST_F(ProfileTest, FailsInMissingFolderAndOnBadArguments) {
  std::u16string lost = WideFromUtf8(dir_.file("no/such/x.ini"));
  SetLastError(0);
  EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"k", u"v", lost.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(WritePrivateProfileStringW(nullptr, u"k", u"v", name_.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(WritePrivateProfileStringW(nullptr, nullptr, nullptr, name_.c_str()));
}

TEST_F(ProfileTest, BackslashSeparatesFolders) {
  std::filesystem::create_directory(dir_.file("sub"));
  std::u16string joined = WideFromUtf8(dir_.path()) + u"\\sub\\x.ini";
  EXPECT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"v", joined.c_str()));
  EXPECT_EQ(ReadBytes(dir_.file("sub/x.ini")), "[S]\nk=v\n");
}

TEST_F(ProfileTest, Utf16FileKeepsBomAndEncoding) {
  WriteBytes(path_, Utf16Le(u"[Sect]\r\nName=\u65E5\u672C\u8A9E\r\n"));
  EXPECT_EQ(Get(u"SECT", u"name"), "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E");
  EXPECT_TRUE(Write(u"Sect", u"Other", u"\u5024"));
  EXPECT_EQ(ReadBytes(path_), Utf16Le(u"[Sect]\r\nName=\u65E5\u672C\u8A9E\r\nOther=\u5024\r\n"));
  EXPECT_EQ(Get(u"Sect", u"Other"), "\xE5\x80\xA4");
}

TEST_F(ProfileTest, Utf8BomIsKept) {
  WriteBytes(path_, "\xEF\xBB\xBF[A]\nk=\xC3\xA9\n");
  EXPECT_EQ(Get(u"A", u"k"), "\xC3\xA9");
  EXPECT_TRUE(Write(u"A", u"k", u"\u00E8"));
  EXPECT_EQ(ReadBytes(path_), "\xEF\xBB\xBF[A]\nk=\xC3\xA8\n");
}

TEST_F(ProfileTest, OnlyARegularFileWithinTheLimitIsReadAndNeverThroughALink) {
  // Each of these stands at the INI name: reading gives the default at once (a FIFO
  // without a writer once hung the reader; a link to a zero device ran out of memory),
  // and writing is refused and leaves what is there alone.
  std::string target = dir_.file("target.ini");
  WriteBytes(target, "[S]\nk=target\n");
  ASSERT_EQ(geteuid(), 0u) << "run as root (setup and CI do): plants devices: needs root";
  std::string device = dir_.file("zero");
  ASSERT_EQ(mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 5)), 0);
  struct Case {
    const char* name;
    std::function<void()> plant;
  } cases[] = {
      {"a link to a regular file", [&] { ASSERT_EQ(symlink(target.c_str(), path_.c_str()), 0); }},
      {"a link to a zero device", [&] { ASSERT_EQ(symlink(device.c_str(), path_.c_str()), 0); }},
      {"a dangling link", [&] { ASSERT_EQ(symlink(dir_.file("none").c_str(), path_.c_str()), 0); }},
      {"a FIFO", [&] { ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0); }},
      {"a device", [&] { ASSERT_EQ(mknod(path_.c_str(), S_IFCHR | 0666, makedev(1, 5)), 0); }},
      {"a file over 4 MiB", [&] { WriteBytes(path_, "[S]\nk=big\n" + std::string(4 << 20, ';')); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(path_);
    c.plant();
    EXPECT_EQ(Get(u"S", u"k"), "dflt");
    EXPECT_FALSE(Write(u"S", u"k", u"new"));
    EXPECT_EQ(ReadBytes(target), "[S]\nk=target\n");
    EXPECT_FALSE(std::filesystem::exists(dir_.file("none")));
  }
  struct stat info {};
  ASSERT_EQ(lstat(path_.c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode)) << "the big file is still there";
}

}  // namespace
