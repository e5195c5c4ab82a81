// Tests of the private spool folder and of native paths.
#include "platform/spool_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "platform/registry.h"
#include "platform/text.h"
#include "testing/scoped_env.h"
#include "testing/temp_dir.h"

namespace {

// Points $TMPDIR at a fresh folder, where the spool folder then lives, and chooses a registry.
class SpoolFolderTest : public ::testing::Test {
 protected:
  // The members are built before this body runs, so $TMPDIR already points into base_ when the
  // registry is chosen.
  SpoolFolderTest() { SetRegistryPath(base_.file("registry.db")); }
  ~SpoolFolderTest() override { SetRegistryPath(""); }

  std::string userFolder() const {
    return base_.file("harbrane-spool-" + std::to_string(geteuid()));
  }
  // Computed anew at each call from the registry chosen at that moment, so a test that changes the
  // registry saves the earlier path first.
  std::string expected() const { return GetSpoolFolderPath(); }
  // Leaves *path as it was when the call fails or the result does not fit.
  DWORD query(std::string* path) {
    char16_t buffer[1024];
    DWORD length = GetTempPathW(1024, buffer);
    if (length > 0 && length < 1024) *path = Utf8FromWide(std::u16string_view(buffer, length));
    return length;
  }

  // Must stay above tmp_, whose initialiser reads base_.path(): members are built in order of
  // declaration.
  TempDir base_;
  ScopedEnv tmp_{"TMPDIR", base_.path().c_str()};
};

TEST_F(SpoolFolderTest, CreatesAPrivateFolderAndReusesIt) {
  // Searching backwards from position 0 can match only at the start, so this checks the prefix and
  // leaves the hash open.
  EXPECT_EQ(expected().rfind(userFolder() + "/registry.db-", 0), 0u) << expected();
  // The first round creates both folders; the second must accept the existing ones.
  for (int round = 0; round < 2; ++round) {
    std::string path;
    DWORD length = query(&path);
    ASSERT_EQ(length, expected().size());
    EXPECT_EQ(path, expected());
    for (const std::string& folder : {userFolder(), path}) {
      struct stat info;
      // lstat does not follow links, so a symlink to a folder would fail the S_ISDIR check.
      ASSERT_EQ(lstat(folder.c_str(), &info), 0);
      EXPECT_TRUE(S_ISDIR(info.st_mode));
      EXPECT_EQ(info.st_mode & 0777, 0700u);
      EXPECT_EQ(info.st_uid, geteuid());
    }
  }
}

TEST_F(SpoolFolderTest, EachRegistryHasAFolderOfItsOwn) {
  std::string first = expected();
  // Both folder names begin with "registry.db-", so only the hash of the whole path can tell them
  // apart.
  SetRegistryPath(base_.file("other/registry.db"));
  EXPECT_NE(expected(), first) << "a registry of the same name elsewhere";
  SetRegistryPath(base_.file("registry2.db"));
  EXPECT_NE(expected(), first);
  // Another spelling of the same file gives the same folder.
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
  // The relative name is completed with getcwd, so the result equals the first only if getcwd
  // spells the folder as base_ does.
  ASSERT_EQ(chdir(base_.path().c_str()), 0);
  SetRegistryPath("registry.db");
  EXPECT_EQ(expected(), first);
  // The working directory belongs to the whole process, so later tests would otherwise inherit
  // this one.
  ASSERT_EQ(chdir(cwd), 0);
}

TEST_F(SpoolFolderTest, ShortBufferGetsTheSizeNeeded) {
  char16_t buffer[4] = {u'x', u'x', u'x', u'x'};
  EXPECT_EQ(GetTempPathW(4, buffer), expected().size() + 1);
  EXPECT_EQ(buffer[0], u'x');
}

TEST_F(SpoolFolderTest, OpenModeOfOurOwnFolderIsClosed) {
  ASSERT_EQ(mkdir(userFolder().c_str(), 0777), 0);
  // The umask may have reduced the mode given to mkdir; chmod sets exactly 0777.
  ASSERT_EQ(chmod(userFolder().c_str(), 0777), 0);
  ASSERT_EQ(mkdir(expected().c_str(), 0777), 0);
  ASSERT_EQ(chmod(expected().c_str(), 0777), 0);
  std::string path;
  ASSERT_GT(query(&path), 0u);
  for (const std::string& folder : {userFolder(), path}) {
    struct stat info;
    ASSERT_EQ(lstat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
  }
}

TEST_F(SpoolFolderTest, SymlinkFileOrOtherUsersFolderInPlaceOfEitherFolderIsRefused) {
  ASSERT_EQ(geteuid(), 0u) << "run as root (setup and CI do): needs root to give a folder away";
  TempDir target;
  for (bool inner : {false, true}) {
    SCOPED_TRACE(inner ? "the spooler's folder" : "the user's folder");
    std::string at = inner ? expected() : userFolder();
    if (inner) {
      // The outer folder must pass its own check, so that the refusal comes from the inner one.
      ASSERT_EQ(mkdir(userFolder().c_str(), 0700), 0);
    }
    std::string path;
    // The target is a real folder of this user, so only the link itself can be the reason for
    // refusal.
    ASSERT_EQ(symlink(target.path().c_str(), at.c_str()), 0);
    EXPECT_EQ(query(&path), 0u);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    ASSERT_EQ(unlink(at.c_str()), 0);

    std::ofstream(at) << "not a folder";
    EXPECT_EQ(query(&path), 0u);
    ASSERT_EQ(unlink(at.c_str()), 0);

    ASSERT_EQ(mkdir(at.c_str(), 0700), 0);
    ASSERT_EQ(chown(at.c_str(), 65534, 65534), 0);
    EXPECT_EQ(query(&path), 0u);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // rmdir succeeds only on an empty folder, so this also shows that nothing was created inside
    // the refused one.
    ASSERT_EQ(rmdir(at.c_str()), 0);
  }
  ASSERT_EQ(rmdir(userFolder().c_str()), 0);
}

TEST(NativePathTest, BackslashesBecomeSlashesAndTextBecomesUtf8) {
  EXPECT_EQ(NativePathFromWide(u"/tmp/harbrane-spool-0\\~ZUL001.PRN"),
            "/tmp/harbrane-spool-0/~ZUL001.PRN");
  // U+00E9 becomes the two bytes C3 A9.
  EXPECT_EQ(NativePathFromWide(u"dir\\sub\\caf\u00e9.ini"), "dir/sub/caf\xc3\xa9.ini");
  EXPECT_EQ(NativePathFromWide(nullptr), "");
}

}  // namespace
