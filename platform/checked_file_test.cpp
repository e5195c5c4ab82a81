// Opening files from outside for reading: only regular files of this user, never a link.
#include "platform/checked_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "testing/temp_dir.h"

namespace {

// Puts a plain file, a link to it and a FIFO in a temporary folder, then checks that the plain
// file can be opened and read while each other kind gives -1 and its own reason.
TEST(CheckedFile, ReadsOnlyARegularFileOfThisUser) {
  TempDir dir;
  const std::string own = dir.file("own");
  std::ofstream(own) << "data";
  ASSERT_EQ(symlink(own.c_str(), dir.file("link").c_str()), 0);
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  std::string problem;
  int fd = OpenOwnFileForReading(own, &problem);
  ASSERT_GE(fd, 0) << problem;
  char text[8] = {};
  // Four bytes go into a zeroed buffer of eight, so text stays null-terminated for the string
  // comparison.
  EXPECT_EQ(read(fd, text, sizeof(text)), 4);
  EXPECT_STREQ(text, "data");
  close(fd);

  struct Case {
    const char* name;
    const char* problem;
  } cases[] = {{"link", "is a symbolic link"},
               {"fifo", "is not a regular file"},  // refused without waiting for a writer
               {".", "is not a regular file"},
               {"missing", "No such file or directory"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared so that the previous case's reason cannot satisfy this one.
    problem.clear();
    EXPECT_EQ(OpenOwnFileForReading(dir.file(c.name), &problem), -1);
    EXPECT_EQ(problem, c.problem);
  }
  // Giving a file to another user needs root.
  if (geteuid() == 0) {
    ASSERT_EQ(chown(own.c_str(), 65534, 65534), 0);
    EXPECT_EQ(OpenOwnFileForReading(own, &problem), -1);
    EXPECT_EQ(problem, "belongs to another user");
  }
}

}  // namespace
