// Tests of writing behind: order and completeness across the ring's edge, and a failed write
// that stays reported.
#include "platform/write_behind.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "testing/temp_dir.h"
#include "testing/test_data.h"

namespace {

std::string ReadFd(int fd) {
  std::string data;
  char buffer[4096];
  ssize_t count;
  while ((count = pread(fd, buffer, sizeof(buffer), off_t(data.size()))) > 0) {
    data.append(buffer, size_t(count));
  }
  return data;
}

// A ring of 10 bytes takes pieces smaller and larger than itself, at every offset of its edge.
TEST(WriteBehind, EveryByteArrivesInOrderAcrossTheRingsEdge) {
  TempDir dir;
  int fd = open(dir.file("out").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  const std::string data = PatternedBytes(5000, 7);
  {
    std::unique_ptr<WriteBehind> behind = WriteBehind::Start(fd, 10);
    ASSERT_TRUE(behind);
    size_t at = 0;
    for (size_t piece = 1; at < data.size(); piece = piece % 23 + 1) {
      piece = std::min(piece, data.size() - at);
      ASSERT_EQ(behind->Queue(data.data() + at, piece), 0);
      at += piece;
      if (at > 2500 && at < 2530) {
        EXPECT_EQ(behind->Drain(), 0);
        EXPECT_EQ(ReadFd(fd), data.substr(0, at)) << "a drain leaves nothing behind";
      }
    }
  }  // the end writes out the rest
  EXPECT_EQ(ReadFd(fd), data);
  close(fd);
}

// A device that is always full: the failure is reported by the drain and by every later call,
// and nothing queued afterwards is taken.
TEST(WriteBehind, AFailedWriteIsReportedFromThenOn) {
  int fd = open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (fd < 0) GTEST_SKIP() << "no /dev/full";
  std::unique_ptr<WriteBehind> behind = WriteBehind::Start(fd, 64);
  ASSERT_TRUE(behind);
  const std::string data = PatternedBytes(1000, 3);
  int result = 0;
  for (int i = 0; i < 10 && result == 0; ++i) result = behind->Queue(data.data(), data.size());
  EXPECT_EQ(result, ENOSPC) << "a full ring waits for the writer and meets its failure";
  EXPECT_EQ(behind->Drain(), ENOSPC);
  EXPECT_EQ(behind->Queue("x", 1), ENOSPC);
  behind.reset();
  close(fd);
}

// A file holding the data, open for reading; -1 when it can't be made.
int SourceFile(const std::string& path, const std::string& data) {
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0 || pwrite(fd, data.data(), data.size(), 0) != ssize_t(data.size())) return -1;
  return fd;
}

// Ranges of files go in their place among the bytes, whether the kernel copies them (a file
// of the same file system) or the thread does (one of another, where the kernel refuses), and
// whether or not they continue the range before; the sources may close at once.
TEST(WriteBehind, CopiedRangesTakeTheirPlaceAmongTheBytes) {
  TempDir dir;
  const std::string first = PatternedBytes(20000, 5), second = PatternedBytes(9000, 6);
  struct Case {
    const char* what;
    std::string folder;
  } cases[] = {{"same file system", dir.path()}, {"memory file system", "/dev/shm"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (access(c.folder.c_str(), W_OK) != 0) continue;  // no such folder here
    int fd = open(dir.file("out").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const std::string firstPath = c.folder + "/harbrane-copy-first-" + std::to_string(getpid());
    const std::string secondPath = c.folder + "/harbrane-copy-second-" + std::to_string(getpid());
    std::string expected;
    {
      std::unique_ptr<WriteBehind> behind = WriteBehind::Start(fd, 64);
      ASSERT_TRUE(behind);
      int a = SourceFile(firstPath, first), b = SourceFile(secondPath, second);
      ASSERT_GE(a, 0);
      ASSERT_GE(b, 0);
      ASSERT_EQ(behind->Queue("head", 4), 0);
      ASSERT_EQ(behind->QueueCopy(a, 100, 5000), 0);
      ASSERT_EQ(behind->QueueCopy(a, 5100, 3000), 0);  // continues the range
      ASSERT_EQ(behind->Queue("mid", 3), 0);
      ASSERT_EQ(behind->QueueCopy(b, 0, 9000), 0);
      ASSERT_EQ(behind->QueueCopy(a, 0, 10), 0);  // goes back in the first file
      close(a);
      close(b);
      unlink(firstPath.c_str());
      unlink(secondPath.c_str());
      expected = "head" + first.substr(100, 8000) + "mid" + second + first.substr(0, 10);
      EXPECT_EQ(behind->Drain(), 0);
      EXPECT_EQ(ReadFd(fd), expected);
      ASSERT_EQ(behind->QueueCopy(SourceFile(firstPath, first), 19990, 10), 0);
      unlink(firstPath.c_str());
      expected += first.substr(19990);
    }  // the end copies the rest
    EXPECT_EQ(ReadFd(fd), expected);
    close(fd);
  }
}

// A source that ends inside its range leaves the file incomplete: reported as a failed write.
TEST(WriteBehind, ASourceThatEndsInsideItsRangeFailsTheWriting) {
  TempDir dir;
  int fd = open(dir.file("out").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  int source = SourceFile(dir.file("short"), PatternedBytes(1000, 8));
  ASSERT_GE(fd, 0);
  ASSERT_GE(source, 0);
  std::unique_ptr<WriteBehind> behind = WriteBehind::Start(fd, 64);
  ASSERT_TRUE(behind);
  ASSERT_EQ(behind->QueueCopy(source, 500, 1000), 0);
  EXPECT_EQ(behind->Drain(), EIO);
  EXPECT_EQ(behind->Queue("x", 1), EIO);
  EXPECT_EQ(behind->QueueCopy(source, 0, 10), EIO);
  behind.reset();
  close(source);
  close(fd);
}

}  // namespace
