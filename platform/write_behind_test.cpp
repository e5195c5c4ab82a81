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

}  // namespace
