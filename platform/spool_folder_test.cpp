// Tests of the private spool folder and of native paths.
#include "platform/spool_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "platform/text.h"
#include "testing/temp_dir.h"

namespace {

// Points $TMPDIR at a fresh folder, where the spool folder then lives.
class SpoolFolderTest : public ::testing::Test {
 protected:
  SpoolFolderTest() {
    const char* old = std::getenv("TMPDIR");
    hadTmp_ = old != nullptr;
    if (old) oldTmp_ = old;
    setenv("TMPDIR", base_.path().c_str(), 1);
  }
  ~SpoolFolderTest() override {
    if (hadTmp_) {
      setenv("TMPDIR", oldTmp_.c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }

  std::string expected() const { return base_.file("harbrane-spool-" + std::to_string(geteuid())); }
  DWORD query(std::string* path) {
    char16_t buffer[1024];
    DWORD length = GetTempPathW(1024, buffer);
    if (length > 0 && length < 1024) *path = Utf8FromWide(std::u16string_view(buffer, length));
    return length;
  }

  TempDir base_;
  std::string oldTmp_;
  bool hadTmp_ = false;
};

TEST_F(SpoolFolderTest, CreatesAPrivateFolderAndReusesIt) {
  for (int round = 0; round < 2; ++round) {
    std::string path;
    DWORD length = query(&path);
    ASSERT_EQ(length, expected().size());
    EXPECT_EQ(path, expected());
    struct stat info;
    ASSERT_EQ(lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(info.st_uid, geteuid());
  }
}

TEST_F(SpoolFolderTest, ShortBufferGetsTheSizeNeeded) {
  char16_t buffer[4] = {u'x', u'x', u'x', u'x'};
  EXPECT_EQ(GetTempPathW(4, buffer), expected().size() + 1);
  EXPECT_EQ(buffer[0], u'x');
}

TEST_F(SpoolFolderTest, OpenModeOfOurOwnFolderIsClosed) {
  ASSERT_EQ(mkdir(expected().c_str(), 0700), 0);
  ASSERT_EQ(chmod(expected().c_str(), 0777), 0);
  std::string path;
  ASSERT_GT(query(&path), 0u);
  struct stat info;
  ASSERT_EQ(lstat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(SpoolFolderTest, SymlinkOrFileInPlaceOfTheFolderIsRefused) {
  TempDir target;
  ASSERT_EQ(symlink(target.path().c_str(), expected().c_str()), 0);
  std::string path;
  EXPECT_EQ(query(&path), 0u);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  ASSERT_EQ(unlink(expected().c_str()), 0);

  std::ofstream(expected()) << "not a folder";
  EXPECT_EQ(query(&path), 0u);
}

TEST_F(SpoolFolderTest, FolderOfAnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the folder away";
  ASSERT_EQ(mkdir(expected().c_str(), 0700), 0);
  ASSERT_EQ(chown(expected().c_str(), 65534, 65534), 0);
  std::string path;
  EXPECT_EQ(query(&path), 0u);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST(NativePathTest, BackslashesBecomeSlashesAndTextBecomesUtf8) {
  EXPECT_EQ(NativePathFromWide(u"/tmp/harbrane-spool-0\\~ZUL001.PRN"),
            "/tmp/harbrane-spool-0/~ZUL001.PRN");
  EXPECT_EQ(NativePathFromWide(u"dir\\sub\\caf\u00e9.ini"), "dir/sub/caf\xc3\xa9.ini");
  EXPECT_EQ(NativePathFromWide(nullptr), "");
}

}  // namespace
