// Tests that harbrane uses only a registry file of its own user and leaves any other alone.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace {

// Runs the built harbrane program on prepared registry files and judges it from outside, by its
// exit status, its output and what is left on disk. The refusal test plants one unsuitable file
// per case, takes a snapshot, runs "ports" and compares the snapshot afterwards. The other tests
// cover an empty setting and the files that must be accepted: a new one, one without its mark and
// one holding only a spooler table. Root is needed for the refusal test, since it makes a device
// and gives a file away.
ProgramResult Harbrane(const std::vector<std::string>& arguments,
                       const std::vector<std::string>& environment = {}) {
  return RunProgram(GetBuildBinFolder() + "/harbrane", arguments, environment);
}

// The bytes and mode of a file, to tell whether it was touched.
std::string Snapshot(const std::string& path) {
  // stat follows links, so for a path that is a link this describes the target. "missing" is a
  // state of its own: if the program created the target of a dangling link, the two snapshots
  // would differ.
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return "missing";
  std::ostringstream out;
  out << std::oct << (info.st_mode & 07777) << " " << info.st_uid << " ";
  // Only a regular file is read, because opening a FIFO without a writer would block the test. An
  // empty file makes the insertion set failbit on out, which does not matter as nothing is written
  // after it.
  if (S_ISREG(info.st_mode)) out << std::ifstream(path, std::ios::binary).rdbuf();
  return out.str();
}

void WriteFile(const std::string& path, const std::string& bytes, mode_t mode) {
  std::ofstream(path, std::ios::binary) << bytes;
  // The mode is set after the file exists because the umask would cut the mode given at creation.
  // A failed ASSERT leaves only this helper, not the test that called it.
  ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

void RunSql(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  // EXPECT rather than ASSERT, so that a failing statement still reaches the close below.
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// A registry of ours with enough keys to span many pages, written back into the file itself.
void MakeRegistry(const std::string& path, const std::string& restore) {
  SetRegistryPath(path);
  for (int i = 0; i < 200; ++i) {
    RegKey key;
    // Letter and count of x together make each name unique: 0 gives KeyAx, 27 gives KeyBxx, and
    // 199 gives KeyR with eight x (199 % 26 = 17, 199 / 26 + 1 = 8).
    std::u16string name = u"Software\\Probe\\Key" + std::u16string(1, char16_t(u'A' + i % 26)) +
                          std::u16string(size_t(i / 26 + 1), u'x');
    ASSERT_EQ(CreateRegKey(HKEY_LOCAL_MACHINE, name.c_str(), KEY_ALL_ACCESS, key.put(), nullptr),
              ERROR_SUCCESS);
  }
  SetRegistryPath(restore);  // closing the file moves its journal into it
}

// Adds nothing of its own: dir_ and registryPath_ come from RegistryTest, and the new name groups
// the tests below.
class RegistryTrust : public RegistryTest {};

TEST_F(RegistryTrust, AFileThatIsNotOursIsRefusedInOneLineAndLeftAlone) {
  ASSERT_EQ(geteuid(), 0u)
      << "run as root (setup and CI do): plants a device and another user's file: needs root";
  std::string victim = dir_.file("victim");
  std::string registry = dir_.file("planted.db");
  struct Case {
    const char* name;
    std::function<void()> plant;
    std::string open;     // the --registry given
    // Differs from open where a link is planted: then the link's target is watched, since that is
    // what a careless open would write through to.
    std::string watched;  // the file that must stay as it was
    // A part of the expected message. The side file cases include the suffix, as in "-wal is a
    // symbolic link", so the message must name the side file and not just the registry.
    const char* says;
  } cases[] = {
      // A device of its own, so that a fault cannot change the machine's /dev/null.
      {"a device", [&] { ASSERT_EQ(mknod(registry.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0); },
       registry, registry, "is not a regular file"},
      {"a link to a file",
       [&] {
         WriteFile(victim, "keep me", 0644);
         ASSERT_EQ(symlink(victim.c_str(), registry.c_str()), 0);
       },
       registry, victim, "is a symbolic link"},
      {"a dangling link", [&] { ASSERT_EQ(symlink(victim.c_str(), registry.c_str()), 0); },
       registry, victim, "is a symbolic link"},
      {"a link at the journal",
       [&] {
         // The registry itself stays missing here; only the name SQLite would use for its journal
         // is taken by a link.
         WriteFile(victim, "keep me", 0644);
         ASSERT_EQ(symlink(victim.c_str(), (registry + "-wal").c_str()), 0);
       },
       registry, victim, "-wal is a symbolic link"},
      {"a link at the shared memory",
       [&] {
         WriteFile(victim, "keep me", 0644);
         ASSERT_EQ(symlink(victim.c_str(), (registry + "-shm").c_str()), 0);
       },
       registry, victim, "-shm is a symbolic link"},
      {"another user's file",
       [&] {
         // Root can open this file whatever its mode, so the refusal has to come from comparing
         // the owner.
         WriteFile(registry, "", 0666);
         ASSERT_EQ(chown(registry.c_str(), 65534, 65534), 0);
       },
       registry, registry, "belongs to another user"},
      {"a FIFO", [&] { ASSERT_EQ(mkfifo(registry.c_str(), 0600), 0); }, registry, registry,
       "is not a regular file"},
      {"garbage", [&] { WriteFile(registry, std::string(5000, '\x5a'), 0644); }, registry, registry,
       "is not a registry database"},
      {"a truncated registry",
       [&] {
         // MakeRegistry leaves the pages in the main file, so the cut removes real ones while the
         // SQLite header at the start stays intact.
         MakeRegistry(registry, registryPath_);
         ASSERT_EQ(truncate(registry.c_str(), 8192), 0);
       },
       registry, registry, "is not a registry database"},
      {"another program's database",
       [&] { RunSql(registry, "CREATE TABLE t(x); INSERT INTO t VALUES(1);"); }, registry, registry,
       "is a database of another program"},
      {"a foreign table of our name",
       [&] { RunSql(registry, "CREATE TABLE reg_keys(a); INSERT INTO reg_keys VALUES(1);"); },
       registry, registry, "is a database of another program"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with none of the four names present, since mknod, mkfifo and symlink fail
    // on an existing one. unlink removes a link and not its target, and its failure on a missing
    // name is ignored.
    for (const std::string& path : {victim, registry, registry + "-wal", registry + "-shm"}) {
      unlink(path.c_str());
    }
    c.plant();
    std::string before = Snapshot(c.watched);
    ProgramResult result = Harbrane({"--registry", c.open, "ports"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(result.err.starts_with("harbrane: registry " + c.open)) << result.err;
    EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_EQ(Snapshot(c.watched), before);
    // Skipped for the link cases, where a planted "-wal" may be there already.
    if (c.watched == registry) {
      EXPECT_EQ(access((registry + "-wal").c_str(), F_OK), -1) << "a journal was made";
    }
  }
}

TEST_F(RegistryTrust, AnEmptyRegistryVariableIsRefused) {
  ProgramResult result = Harbrane({"ports"}, {"HARBRANE_REGISTRY="});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "harbrane: registry HARBRANE_REGISTRY is set but empty\n");
  // The empty option ends with status 2, unlike the empty variable's 1.
  result = Harbrane({"--registry", "", "ports"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "harbrane: --registry needs a file name\n");
}

TEST_F(RegistryTrust, OurOwnFileKeepsTheModeItsOwnerGaveIt) {
  std::string registry = dir_.file("ours.db");
  ProgramResult result =
      Harbrane({"--registry", registry, "add-port", "raw", "--name", "R1", "--host", "127.0.0.1"});
  ASSERT_EQ(result.status, 0) << result.err;
  struct stat info {};
  ASSERT_EQ(stat(registry.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u) << "a new file is private";
  // A registry written before files were marked as ours is still ours; its mode stays.
  RunSql(registry, "PRAGMA application_id=0");
  // Differs from the 0600 of a new file, so a run that set the mode again would show below.
  ASSERT_EQ(chmod(registry.c_str(), 0640), 0);
  result = Harbrane({"--registry", registry, "ports"});
  ASSERT_EQ(result.status, 0) << result.err;
  // Finding R1 proves that the unmarked file was read and not replaced by an empty registry.
  EXPECT_NE(result.out.find("R1\n"), std::string::npos) << result.out;
  ASSERT_EQ(stat(registry.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);

  // One that only the spooler's commands used before is ours too.
  std::string spoolerOnly = dir_.file("spooler.db");
  // The application_id stays at SQLite's default 0, as in the foreign databases refused above, so
  // the mark alone cannot tell this file from them.
  RunSql(spoolerOnly,
         "CREATE TABLE spl_printers(name_key TEXT PRIMARY KEY NOT NULL, name TEXT NOT NULL, "
         "port TEXT NOT NULL, attributes INTEGER NOT NULL);");
  result = Harbrane({"--registry", spoolerOnly, "ports"});
  EXPECT_EQ(result.status, 0) << result.err;
}

}  // namespace
