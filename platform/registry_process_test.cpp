// Tests of the registry shared by processes: forked, killed mid-write and racing writers.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/database.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "testing/temp_dir.h"

namespace {

constexpr int kValuesPerPort = 5;

// Runs body in a forked child that exits with body's result, skipping the parent's
// destructors and test bookkeeping; a child still running after a minute is killed.
pid_t ForkChild(const std::function<int()>& body) {
  pid_t pid = fork();
  if (pid == 0) {
    alarm(60);  // a child that hangs ends by itself
    int code = 100;
    try {
      code = body();
    } catch (...) {
    }
    _exit(code);
  }
  return pid;
}

// The exit code of a child, or -signal when a signal ended it.
int WaitChild(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1000;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return WIFSIGNALED(status) ? -WTERMSIG(status) : -1000;
}

std::u16string Wide(const std::string& text) {
  return WideFromUtf8(text);
}

LONG WriteDword(HKEY key, const char16_t* name, DWORD value) {
  return SetRegValue(key, name, REG_DWORD, &value, sizeof(value));
}

bool ReadDword(HKEY key, const char16_t* name, DWORD* value) {
  DWORD type = 0, size = sizeof(*value);
  return QueryRegValue(key, name, &type, value, &size) == ERROR_SUCCESS && type == REG_DWORD &&
         size == sizeof(*value);
}

std::u16string ValueName(int index) {
  return Wide("Value" + std::to_string(index));
}

// Writes one port-like key and its values as one transaction.
LONG WritePort(HKEY ports, uint32_t number) {
  return RunRegTransaction([&] {
    RegKey port;
    std::u16string name = Wide("P" + std::to_string(number));
    LONG rc = CreateRegKey(ports, name.c_str(), KEY_ALL_ACCESS, port.put(), nullptr);
    for (int v = 0; rc == ERROR_SUCCESS && v < kValuesPerPort; ++v) {
      rc = WriteDword(port.get(), ValueName(v).c_str(), number * 10 + v);
    }
    return rc;
  });
}

// True when a port key holds all its values, each with the right number.
bool PortIsComplete(HKEY ports, const std::u16string& name, uint32_t number) {
  RegKey port;
  if (OpenRegKey(ports, name.c_str(), KEY_READ, port.put()) != ERROR_SUCCESS) return false;
  for (int v = 0; v < kValuesPerPort; ++v) {
    DWORD value = 0;
    if (!ReadDword(port.get(), ValueName(v).c_str(), &value) || value != number * 10 + v) {
      return false;
    }
  }
  return true;
}

std::vector<std::u16string> Subkeys(HKEY key) {
  std::vector<std::u16string> names;
  char16_t name[kMaxRegKeyNameLength + 1];
  DWORD length = kMaxRegKeyNameLength + 1;
  for (DWORD index = 0; EnumRegKey(key, index, name, &length) == ERROR_SUCCESS; ++index) {
    names.emplace_back(name, length);
    length = kMaxRegKeyNameLength + 1;
  }
  return names;
}

std::string IntegrityCheck() {
  std::string result;
  bool ran = WithDatabase([&](sqlite3* db) {
    Statement check(db, "PRAGMA integrity_check");
    while (check.Step()) result += std::string(check.ColumnText(0)) + ";";
    return !check.failed();
  });
  return ran ? result : "failed to run";
}

using RegistryProcessTest = RegistryTest;

TEST_F(RegistryProcessTest, ForkedChildWritesWhatTheParentReads) {
  // The parent's connection is open before the fork; the child must open its own.
  RegKey shared;
  ASSERT_EQ(CreateRegKey(HKEY_LOCAL_MACHINE, u"Shared", KEY_ALL_ACCESS, shared.put(), nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(WriteDword(shared.get(), u"FromParent", 11), ERROR_SUCCESS);

  pid_t child = ForkChild([&] {
    DWORD value = 0;
    if (!ReadDword(shared.get(), u"FromParent", &value) || value != 11) return 2;
    RegKey key;
    if (CreateRegKey(shared.get(), u"Child", KEY_ALL_ACCESS, key.put(), nullptr)) return 3;
    if (WriteDword(key.get(), u"FromChild", 22)) return 4;
    if (WriteDword(shared.get(), u"FromParent", 33)) return 5;
    return 0;
  });
  ASSERT_GT(child, 0);
  ASSERT_EQ(WaitChild(child), 0);

  RegKey key;
  ASSERT_EQ(OpenRegKey(shared.get(), u"Child", KEY_READ, key.put()), ERROR_SUCCESS);
  DWORD value = 0;
  EXPECT_TRUE(ReadDword(key.get(), u"FromChild", &value));
  EXPECT_EQ(value, 22u);
  EXPECT_TRUE(ReadDword(shared.get(), u"FromParent", &value));
  EXPECT_EQ(value, 33u);
  // The child's closing of its inherited connection left the parent's intact.
  EXPECT_EQ(WriteDword(shared.get(), u"AfterChild", 44), ERROR_SUCCESS);
  EXPECT_EQ(IntegrityCheck(), "ok;");
}

TEST_F(RegistryProcessTest, TheForksHoldOfTheDatabaseEndsInTheChild) {
  // Here a lock of the caller's is held while the database is used (as a library's loading
  // reads the install path under its own lock). The fork holds the database's lock while it
  // runs; in the child that hold must be over, not only made anew: another thread uses the
  // database at once, and the caller's lock taken there comes after no database lock (else a
  // lock-order checker sees the caller's lock, then the database's, then the caller's again).
  std::mutex callers;
  {
    std::lock_guard<std::mutex> hold(callers);
    ASSERT_TRUE(WithDatabase([](sqlite3*) { return true; }));
  }
  pid_t child = ForkChild([&] {
    { std::lock_guard<std::mutex> hold(callers); }
    int code = 1;
    std::thread other([&] { code = WithDatabase([](sqlite3*) { return true; }) ? 0 : 2; });
    other.join();
    return code;
  });
  ASSERT_GT(child, 0);
  EXPECT_EQ(WaitChild(child), 0);
}

TEST_F(RegistryProcessTest, KilledWriterKeepsEveryWriteThatReturned) {
  RegKey ports;
  ASSERT_EQ(CreateRegKey(HKEY_LOCAL_MACHINE, u"System\\Monitors\\Ports", KEY_ALL_ACCESS,
                         ports.put(), nullptr),
            ERROR_SUCCESS);
  std::set<uint32_t> returned;
  uint32_t next = 0;
  // Each round kills a writer at a different point; the next writer finds what it left.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    uint32_t first = next;
    pid_t child = ForkChild([&] {
      close(report[0]);
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      for (uint32_t n = first; n < first + 20000; ++n) {
        if (std::chrono::steady_clock::now() > deadline) return 0;
        if (WritePort(ports.get(), n) != ERROR_SUCCESS) return 2;
        if (write(report[1], &n, sizeof(n)) != sizeof(n)) return 3;
      }
      return 0;
    });
    ASSERT_GT(child, 0);
    close(report[1]);
    // Kill the writer once it has written some hundreds of ports, at a point of its own.
    const uint32_t killAfter = 200 + 150 * round;
    uint32_t n = 0;
    size_t count = 0;
    bool killed = false;
    while (read(report[0], &n, sizeof(n)) == sizeof(n)) {
      returned.insert(n);
      next = std::max(next, n + 1);
      if (++count == killAfter) {
        kill(child, SIGKILL);
        killed = true;
      }
    }
    close(report[0]);
    EXPECT_TRUE(killed);
    EXPECT_EQ(WaitChild(child), -SIGKILL);
    next += 1;  // the port in flight may or may not be there
  }

  // Start again from the file, the way a restarted service would.
  ports.reset();
  SetRegistryPath(registryPath_);
  ASSERT_EQ(OpenRegKey(HKEY_LOCAL_MACHINE, u"System\\Monitors\\Ports", KEY_READ, ports.put()),
            ERROR_SUCCESS);
  EXPECT_EQ(IntegrityCheck(), "ok;");
  int missing = 0;
  for (uint32_t n : returned) {
    if (!PortIsComplete(ports.get(), Wide("P" + std::to_string(n)), n)) ++missing;
  }
  EXPECT_EQ(missing, 0) << "of " << returned.size() << " ports whose writes returned";
  // Beyond those, at most the port in flight at each kill, and then with all its values.
  std::vector<std::u16string> names = Subkeys(ports.get());
  EXPECT_GE(names.size(), returned.size());
  EXPECT_LE(names.size(), returned.size() + 3);
  for (const std::u16string& name : names) {
    uint32_t number = static_cast<uint32_t>(std::stoul(Utf8FromWide(name.substr(1))));
    EXPECT_TRUE(PortIsComplete(ports.get(), name, number)) << Utf8FromWide(name);
  }
}

TEST_F(RegistryProcessTest, RacingWritersBothSucceed) {
  constexpr int kKeysPerWriter = 200;
  RegKey workers;
  ASSERT_EQ(CreateRegKey(HKEY_LOCAL_MACHINE, u"Workers", KEY_ALL_ACCESS, workers.put(), nullptr),
            ERROR_SUCCESS);
  int gate[2];
  ASSERT_EQ(pipe(gate), 0);
  std::vector<pid_t> children;
  for (int writer = 0; writer < 2; ++writer) {
    children.push_back(ForkChild([&, writer] {
      close(gate[1]);
      char ignored;
      if (read(gate[0], &ignored, 1) != 0) return 2;  // released when the gate closes
      for (int n = 0; n < kKeysPerWriter; ++n) {
        RegKey key;
        std::u16string path = Wide("W" + std::to_string(writer) + "\\K" + std::to_string(n));
        if (CreateRegKey(workers.get(), path.c_str(), KEY_ALL_ACCESS, key.put(), nullptr)) {
          return 3;
        }
        if (WriteDword(key.get(), u"Number", n)) return 4;
      }
      return 0;
    }));
    ASSERT_GT(children.back(), 0);
  }
  close(gate[0]);
  close(gate[1]);  // both writers start now
  for (pid_t child : children) EXPECT_EQ(WaitChild(child), 0);

  for (int writer = 0; writer < 2; ++writer) {
    RegKey branch;
    std::u16string name = Wide("W" + std::to_string(writer));
    ASSERT_EQ(OpenRegKey(workers.get(), name.c_str(), KEY_READ, branch.put()), ERROR_SUCCESS);
    EXPECT_EQ(Subkeys(branch.get()).size(), size_t(kKeysPerWriter));
    int correct = 0;
    for (int n = 0; n < kKeysPerWriter; ++n) {
      RegKey key;
      DWORD value = 0;
      std::u16string path = Wide("K" + std::to_string(n));
      if (OpenRegKey(branch.get(), path.c_str(), KEY_READ, key.put()) == ERROR_SUCCESS &&
          ReadDword(key.get(), u"Number", &value) && value == DWORD(n)) {
        ++correct;
      }
    }
    EXPECT_EQ(correct, kKeysPerWriter);
  }
  EXPECT_EQ(IntegrityCheck(), "ok;");
}

}  // namespace
