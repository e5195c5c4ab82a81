// Tests of spool files: safe creation, delete-on-close, sharing, positions beyond 4 GiB.
#include "platform/file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/sync.h"
#include "platform/text.h"
#include "testing/file_size_limit.h"
#include "testing/temp_dir.h"
#include "testing/test_data.h"

namespace {

std::u16string Wide(const std::string& path) {
  return WideFromUtf8(path);
}

bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Whether the process has a descriptor open on the file at the path (or on what was there).
bool HoldsDescriptorOf(const std::string& path) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
    if (!error && (target == path || target == path + " (deleted)")) return true;
  }
  return false;
}

// Reads the whole file through the handle from its start.
std::string ReadBack(HANDLE file) {
  LONG high = 0;
  EXPECT_EQ(SetFilePointer(file, 0, &high, FILE_BEGIN), 0u);
  std::string data;
  char buffer[7];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0)
    data.append(buffer, read);
  return data;
}

class SpoolFile : public ::testing::Test {
 protected:
  TempDir dir_;
  std::string path_ = dir_.file("~ZUL005.PRN");
};

TEST_F(SpoolFile, DeleteOnCloseFileLivesOnlyInItsHandle) {
  HANDLE file = CreateSpoolFile(Wide(path_).c_str(), false);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
  EXPECT_FALSE(Exists(path_)) << "the name goes at once";
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(file, "hello, printer", 14, &written, nullptr));
  EXPECT_EQ(written, 14u);
  EXPECT_EQ(ReadBack(file), "hello, printer");
  // Resume in the middle, as a delivery does after a failure.
  LONG high = 0;
  EXPECT_EQ(SetFilePointer(file, 7, &high, FILE_BEGIN), 7u);
  char rest[32] = {};
  DWORD read = 0;
  ASSERT_TRUE(ReadFile(file, rest, sizeof(rest), &read, nullptr));
  EXPECT_EQ(std::string(rest, read), "printer");
  ASSERT_TRUE(ReadFile(file, rest, sizeof(rest), &read, nullptr));
  EXPECT_EQ(read, 0u) << "end of file";
  EXPECT_EQ(GetFileSize(file, nullptr), 14u);
  EXPECT_TRUE(CloseHandle(file));
  EXPECT_FALSE(Exists(path_));
}

// Closing lets the file go: a kept file at once, one without a name soon after, on a thread
// of its own. No descriptor stays behind.
TEST_F(SpoolFile, ClosedFilesLeaveNoDescriptorBehind) {
  const std::string block(1 << 20, 'x');
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "kept" : "delete-on-close");
    HANDLE file = CreateSpoolFile(Wide(path_).c_str(), keep);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, block.data(), DWORD(block.size()), &written, nullptr));
    ASSERT_TRUE(WaitForFileWrites(file));
    EXPECT_TRUE(HoldsDescriptorOf(path_));
    EXPECT_TRUE(CloseHandle(file));
    if (keep) {
      EXPECT_FALSE(HoldsDescriptorOf(path_));
    }
    for (int i = 0; i < 3000 && HoldsDescriptorOf(path_); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(HoldsDescriptorOf(path_));
    unlink(path_.c_str());
  }
}

TEST_F(SpoolFile, KeptFileStaysWithItsDataAndPrivateMode) {
  HANDLE file = CreateSpoolFile(Wide(path_).c_str(), true);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(file, "mail job", 8, &written, nullptr));
  CloseHandle(file);
  EXPECT_EQ(ReadAll(path_), "mail job");
  struct stat info;
  ASSERT_EQ(stat(path_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(SpoolFile, OurOwnLeftoverFileIsReusedAndStartsEmpty) {
  WriteText(path_, "a much longer job from before");
  chmod(path_.c_str(), 0644);
  HANDLE file = CreateSpoolFile(Wide(path_).c_str(), true);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(file, "new", 3, &written, nullptr));
  EXPECT_EQ(ReadBack(file), "new") << "no old tail";
  CloseHandle(file);
  struct stat info;
  ASSERT_EQ(stat(path_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(SpoolFile, LinksAndOtherFileKindsAreNeverFollowedOrTouched) {
  const std::string target = dir_.file("precious");
  WriteText(target, "do not touch");
  struct Case {
    const char* what;
    bool (*plant)(const std::string& target, const std::string& path);
  } cases[] = {
      {"symbolic link", [](const std::string& t,
                           const std::string& p) { return symlink(t.c_str(), p.c_str()) == 0; }},
      {"dangling symbolic link",
       [](const std::string& t, const std::string& p) {
         return symlink((t + ".missing").c_str(), p.c_str()) == 0;
       }},
      {"hard link",
       [](const std::string& t, const std::string& p) { return link(t.c_str(), p.c_str()) == 0; }},
      {"folder",
       [](const std::string&, const std::string& p) { return mkdir(p.c_str(), 0700) == 0; }},
      {"fifo",
       [](const std::string&, const std::string& p) { return mkfifo(p.c_str(), 0600) == 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.plant(target, path_));
    for (bool keep : {false, true}) {
      HANDLE file = CreateSpoolFile(Wide(path_).c_str(), keep);
      EXPECT_EQ(file, INVALID_HANDLE_VALUE);
      if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
      EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
      EXPECT_TRUE(Exists(path_)) << "the planted name stays";
    }
    EXPECT_EQ(ReadAll(target), "do not touch");
    EXPECT_FALSE(Exists(target + ".missing"));
    if (rmdir(path_.c_str()) != 0) unlink(path_.c_str());
  }
}

TEST_F(SpoolFile, AnotherUsersFileIsRefusedAndLeftAsItWas) {
  ASSERT_EQ(geteuid(), 0u)
      << "run as root (setup and CI do): needs root to plant a file of another user";
  WriteText(path_, "someone else's job");
  ASSERT_EQ(chown(path_.c_str(), 65534, 65534), 0);
  for (bool keep : {false, true}) {
    EXPECT_EQ(CreateSpoolFile(Wide(path_).c_str(), keep), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  }
  EXPECT_EQ(ReadAll(path_), "someone else's job");
  struct stat info;
  ASSERT_EQ(stat(path_.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 65534u);
}

TEST_F(SpoolFile, IsNotSharedWhileOpen) {
  HANDLE first = CreateSpoolFile(Wide(path_).c_str(), true);
  ASSERT_NE(first, INVALID_HANDLE_VALUE);
  EXPECT_EQ(CreateSpoolFile(Wide(path_).c_str(), true), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  CloseHandle(first);
  HANDLE again = CreateSpoolFile(Wide(path_).c_str(), true);
  EXPECT_NE(again, INVALID_HANDLE_VALUE);
  CloseHandle(again);
}

TEST_F(SpoolFile, PositionsAndSizesBeyondFourGiB) {
  HANDLE file = CreateSpoolFile(Wide(path_).c_str(), false);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // A sparse file: 5 GiB + 3, written as one byte at its end.
  LONG high = 1;
  EXPECT_EQ(SetFilePointer(file, LONG(0x40000002), &high, FILE_BEGIN), 0x40000002u);
  EXPECT_EQ(high, 1);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(file, "x", 1, &written, nullptr));
  DWORD sizeHigh = 0;
  EXPECT_EQ(GetFileSize(file, &sizeHigh), 0x40000003u);
  EXPECT_EQ(sizeHigh, 1u);
  // Without the high half the distance is signed: back 1 from the end.
  EXPECT_EQ(SetFilePointer(file, -1, nullptr, FILE_END), 0x40000002u);
  char byte = 0;
  DWORD read = 0;
  ASSERT_TRUE(ReadFile(file, &byte, 1, &read, nullptr));
  EXPECT_EQ(byte, 'x');
  // Before the start is refused.
  high = 0;
  EXPECT_EQ(SetFilePointer(file, -5, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  EXPECT_NE(GetLastError(), ERROR_SUCCESS);
  CloseHandle(file);
}

// Writes to a delete-on-close file go behind the caller; whatever the block sizes, the file
// holds every byte in order when it is next read, sized or moved in.
TEST_F(SpoolFile, WritesBehindAreAllInTheFileWhenItIsNextUsed) {
  HANDLE file = CreateSpoolFile(Wide(path_).c_str(), false);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  const std::string data = PatternedBytes(3 * 1024 * 1024 + 11, 5);
  size_t at = 0;
  for (size_t block : {size_t{1}, size_t{16384}, size_t{1} << 20, size_t{300001}}) {
    for (int i = 0; i < 3 && at < data.size(); ++i) {
      DWORD length = DWORD(std::min(block, data.size() - at));
      DWORD written = 0;
      ASSERT_TRUE(WriteFile(file, data.data() + at, length, &written, nullptr));
      EXPECT_EQ(written, length);
      at += length;
    }
  }
  EXPECT_EQ(GetFileSize(file, nullptr), at);
  EXPECT_EQ(ReadBack(file), data.substr(0, at));
  // Writing on at the end after the reads, then again from the middle.
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(file, data.data() + at, DWORD(data.size() - at), &written, nullptr));
  LONG high = 0;
  EXPECT_EQ(SetFilePointer(file, 5, &high, FILE_BEGIN), 5u);
  ASSERT_TRUE(WriteFile(file, "HELLO", 5, &written, nullptr));
  EXPECT_EQ(ReadBack(file), data.substr(0, 5) + "HELLO" + data.substr(10));
  CloseHandle(file);
}

// A reader that follows the writes behind gets each range once its bytes are in the file,
// written and copied bytes alike, without moving the position the writes go on from.
TEST_F(SpoolFile, ARangeIsThereOnceItsBytesAreIn) {
  HANDLE file = CreateSpoolFile(Wide(path_).c_str(), false);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  const int fd = FileDescriptorOf(file);
  ASSERT_GE(fd, 0);
  const std::string head = "0123456789";  // far less than a batch: only the wait writes it out
  DWORD written = 0;
  DWORD available = 99;
  ASSERT_TRUE(WriteFile(file, head.data(), DWORD(head.size()), &written, nullptr));
  ASSERT_TRUE(WaitForFileRange(file, 2, 100, &available));
  EXPECT_EQ(available, 8u);

  const std::string copied = PatternedBytes(3 << 20, 3);
  WriteText(dir_.file("source"), "xx" + copied);
  const int source = open(dir_.file("source").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(source, 0);
  ASSERT_TRUE(WriteFileFrom(file, source, 2, DWORD(copied.size()), &written));
  close(source);
  const std::string all = head + copied;
  struct Case {
    uint64_t offset;
    DWORD size;
    DWORD available;
  } cases[] = {
      {0, 16384, 16384},
      {all.size() - 5, 100, 5},  // the end of what is queued
      {all.size(), 10, 0},
      {uint64_t(1) << 40, 10, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    ASSERT_TRUE(WaitForFileRange(file, c.offset, c.size, &available));
    ASSERT_EQ(available, c.available);
    if (available == 0) continue;
    std::string got(available, '\0');
    ASSERT_EQ(pread(fd, got.data(), available, off_t(c.offset)), ssize_t(available));
    EXPECT_EQ(got, all.substr(c.offset, available));
  }
  ASSERT_TRUE(WriteFile(file, "tail", 4, &written, nullptr));
  EXPECT_EQ(ReadBack(file), all + "tail");
  CloseHandle(file);
}

// A write that fails behind (here: past the process's file size limit) fails the calls that
// follow, so an incomplete file is never taken for a whole one.
TEST_F(SpoolFile, AWriteThatFailsBehindFailsTheCallsThatFollow) {
  HANDLE file = CreateSpoolFile(Wide(path_).c_str(), false);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  const std::string data = PatternedBytes(200000, 9);
  {
    FileSizeLimit limit(65536);
    ASSERT_TRUE(limit.ok());
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, data.data(), DWORD(data.size()), &written, nullptr))
        << "queued: the failure is still ahead";
    EXPECT_FALSE(WaitForFileWrites(file));
    EXPECT_NE(GetLastError(), ERROR_SUCCESS);
    EXPECT_FALSE(WriteFile(file, "x", 1, &written, nullptr));
    EXPECT_EQ(written, 0u);
    char buffer[16];
    DWORD read = 0;
    EXPECT_FALSE(ReadFile(file, buffer, sizeof(buffer), &read, nullptr));
    EXPECT_EQ(GetFileSize(file, nullptr), INVALID_FILE_SIZE);
    EXPECT_FALSE(WaitForFileRange(file, 0, sizeof(buffer), &read));
  }
  EXPECT_TRUE(CloseHandle(file));
  // A kept file is written at once, and fails at once.
  HANDLE kept = CreateSpoolFile(Wide(dir_.file("~ZUL006.PRN")).c_str(), true);
  ASSERT_NE(kept, INVALID_HANDLE_VALUE);
  {
    FileSizeLimit limit(65536);
    DWORD written = 0;
    EXPECT_FALSE(WriteFile(kept, data.data(), DWORD(data.size()), &written, nullptr));
    EXPECT_EQ(written, 65536u);
    EXPECT_TRUE(WaitForFileWrites(kept));
  }
  CloseHandle(kept);
}

TEST_F(SpoolFile, OtherHandlesAreNotFiles) {
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  char buffer[4];
  DWORD count = 7;
  EXPECT_FALSE(ReadFile(event, buffer, sizeof(buffer), &count, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(count, 0u);
  EXPECT_FALSE(WriteFile(INVALID_HANDLE_VALUE, buffer, 1, &count, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(GetFileSize(nullptr, nullptr), INVALID_FILE_SIZE);
  CloseHandle(event);
  EXPECT_EQ(CreateSpoolFile(Wide(dir_.file("no/such/folder/f")).c_str(), false),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

}  // namespace
