// Tests of the harbrane port commands, each command run as a process of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "ipp/ipp_port.h"
#include "platform/registry.h"
#include "testing/registry_dump.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace {

// Drives the harbrane program as separate processes that share one registry, so that what one
// command stores is seen by the next only through that registry. Harbrane runs a command, Add
// expects one to succeed silently, and OurPorts reduces the listing to this monitor's ports. Some
// tests also open the registry directly, to plant a stored value or to look at what a command
// wrote. Refusals are checked by comparing a registry dump taken before with one taken after.
class Cli : public RegistryTest {
 protected:
  ProgramResult Harbrane(std::vector<std::string> arguments,
                         const std::vector<std::string>& environment = {}) {
    // The registry option goes in front of the command word, so each run works on the test's
    // registry and not on the user's.
    arguments.insert(arguments.begin(), {"--registry", registryPath_});
    return RunProgram(GetBuildBinFolder() + "/harbrane", arguments, environment);
  }
  void Add(const std::vector<std::string>& arguments) {
    std::vector<std::string> full{"add-port"};
    full.insert(full.end(), arguments.begin(), arguments.end());
    ProgramResult result = Harbrane(full);
    // ASSERT returns from this helper only; a test whose add failed carries on and reports its
    // later mismatches too.
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
  }
  // Our ports at level 2, without the local ports of this machine.
  std::string OurPorts() {
    ProgramResult result = Harbrane({"ports", "--level", "2"});
    EXPECT_EQ(result.status, 0) << result.err;
    std::string ours;
    size_t start = 0;
    while (start < result.out.size()) {
      // The length end - start + 1 takes the newline along, so the collected lines compare
      // directly with the expected text.
      size_t end = result.out.find('\n', start);
      std::string line = result.out.substr(start, end - start + 1);
      // The tabs on both sides make this match the whole monitor column and not part of a port
      // name.
      if (line.find("\tHarbrane Port\t") != std::string::npos) ours += line;
      start = end + 1;
    }
    return ours;
  }
};

TEST_F(Cli, PortsAddedByOneProcessAreListedShownAndDeletedByOthers) {
  Add({"raw", "--name", "LPT_A", "--host", "10.0.0.5", "--port-num", "9101"});
  Add({"lpr", "--name", "PORT_LONGNAME", "--host", "printer1", "--queue", "lp", "--no-byte-count",
       "--non-spool"});
  Add({"ipp", "--name", "P2", "--url", "ipp://127.0.0.1/ipp/print", "--proxy", "127.0.0.1:3128",
       "--chunked"});
  Add({"email", "--name", "MAIL", "--server", "smtp.example", "--from", "a@example.com", "--to",
       "b@example.com;c@example.com", "--sender-name", "Print room"});
  // The order is not the order of adding: here the longer names come first, with 13, 5, 4 and 2
  // characters.
  EXPECT_EQ(OurPorts(),
            "PORT_LONGNAME\tHarbrane Port\tHarbrane LPR Port\n"
            "LPT_A\tHarbrane Port\tHarbrane Raw Port\n"
            "MAIL\tHarbrane Port\tHarbrane E-Mail Port\n"
            "P2\tHarbrane Port\tHarbrane IPP Port\n");
  ProgramResult level1 = Harbrane({"ports"});
  // The four names with their newlines take 14 + 6 + 5 + 3 = 28 characters. The machine's local
  // ports follow them, which the FILE: check confirms.
  EXPECT_EQ(level1.out.substr(0, 28), "PORT_LONGNAME\nLPT_A\nMAIL\nP2\n");
  EXPECT_NE(level1.out.find("FILE:\n"), std::string::npos);

  // The name is given in lower case although it was added in upper case; lookup ignores case.
  ProgramResult shown = Harbrane({"show", "port_longname"});
  ASSERT_EQ(shown.status, 0);
  // The queue name is stored as PortName, and the two switches given to add-port appear as
  // NonByteCount and NonSpool set to 1.
  EXPECT_EQ(shown.out,
            "HostName\tprinter1\nNonByteCount\t1\nNonRFCPorts\t0\nNonSpool\t1\nPortName\tlp\n"
            "PortNum\t1063\nPrintMode\t0\nTimeout\t900000\n");
  shown = Harbrane({"show", "P2"});
  // The single --proxy argument is split into a name and a number, and giving it also sets
  // UseProxy.
  for (const char* line : {"URL\tipp://127.0.0.1/ipp/print\n", "UseProxy\t1\n",
                           "ProxyName\t127.0.0.1\n", "ProxyNum\t3128\n", "Chunked\t1\n",
                           "Timeout\t180000\n", "PassWord\t\n", "PrintMode\t1\n"}) {
    EXPECT_NE(shown.out.find(line), std::string::npos) << line << " in\n" << shown.out;
  }
  shown = Harbrane({"show", "MAIL"});
  EXPECT_NE(shown.out.find("DestAddr\tb@example.com;c@example.com\n"), std::string::npos);
  // An e-mail port has no timeout value to show.
  EXPECT_EQ(shown.out.find("Timeout"), std::string::npos);

  ProgramResult deleted = Harbrane({"delete-port", "lpt_a"});
  EXPECT_EQ(deleted.status, 0) << deleted.err;
  EXPECT_EQ(OurPorts(),
            "PORT_LONGNAME\tHarbrane Port\tHarbrane LPR Port\n"
            "MAIL\tHarbrane Port\tHarbrane E-Mail Port\n"
            "P2\tHarbrane Port\tHarbrane IPP Port\n");
}

TEST_F(Cli, StoredPasswordsAreMasked) {
  Add({"ipp", "--name", "Secret", "--url", "http://127.0.0.1:8000/"});
  ProgramResult shown = Harbrane({"show", "Secret"});
  // A port without a password shows an empty value, not the mask, so the two states can be told
  // apart.
  EXPECT_NE(shown.out.find("PassWord\t\n"), std::string::npos) << "no password yet";
  // A password stored as the configuration dialog stores one.
  {
    RegKey key;
    ASSERT_EQ(OpenRegKey(HKEY_LOCAL_MACHINE,
                         u"System\\CurrentControlSet\\Control\\Print\\Monitors\\Harbrane "
                         u"Port\\Ports\\Secret",
                         KEY_ALL_ACCESS, key.put()),
              ERROR_SUCCESS);
    // Two bytes holding the count 3 come before the three password bytes.
    const BYTE stored[] = {3, 0, 0x41, 0x42, 0x43};
    ASSERT_EQ(SetRegValue(key.get(), u"PassWord", REG_BINARY, stored, sizeof(stored)),
              ERROR_SUCCESS);
  }
  shown = Harbrane({"show", "Secret"});
  EXPECT_NE(shown.out.find("PassWord\t********\n"), std::string::npos) << shown.out;
  // The password bytes must not show up as hexadecimal digits, nor as the letters they stand for
  // in the next check.
  EXPECT_EQ(shown.out.find("414243"), std::string::npos);
  EXPECT_EQ(shown.out.find("ABC"), std::string::npos);
}

// The password of an IPP port comes from standard input, never from the command line, and is
// stored only in its scrambled form.
TEST_F(Cli, AnIppPortTakesAUserNameAndAPasswordFromStandardInput) {
  // The text has 11 characters but 12 bytes in UTF-8, because the ä takes two. That difference is
  // what the stored size below is checked against.
  const std::string password = "s3cret p\xC3\xA4ss";  // "s3cret päss"
  ProgramResult added =
      RunProgram(GetBuildBinFolder() + "/harbrane",
                 {"--registry", registryPath_, "add-port", "ipp", "--name", "Auth", "--url",
                  "ipp://127.0.0.1:631/printers/secure", "--user", "J\xC3\xBCrgen"},
                 {}, password + "\n");
  ASSERT_EQ(added.status, 0) << added.err;
  // Standard input is not a terminal here, so a prompt would only be noise in the error output of
  // a script.
  EXPECT_EQ(added.err, "") << "no prompt when standard input is no terminal";
  ProgramResult shown = Harbrane({"show", "Auth"});
  for (const char* line : {"UserName\tJ\xC3\xBCrgen\n", "Base64\t1\n", "PassWord\t********\n"}) {
    EXPECT_NE(shown.out.find(line), std::string::npos) << line << " in\n" << shown.out;
  }
  EXPECT_EQ(shown.out.find("s3cret"), std::string::npos);
  RegKey key;
  ASSERT_EQ(OpenRegKey(HKEY_LOCAL_MACHINE,
                       u"System\\CurrentControlSet\\Control\\Print\\Monitors\\Harbrane "
                       u"Port\\Ports\\Auth",
                       KEY_READ, key.put()),
            ERROR_SUCCESS);
  BYTE stored[kIppMaxStoredPassword] = {};
  DWORD size = sizeof(stored);
  DWORD type = 0;
  ASSERT_EQ(QueryRegValue(key.get(), u"PassWord", &type, stored, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_BINARY);
  // Two leading bytes and one byte for each of the 11 characters: the ä is stored as one byte, not
  // as its two UTF-8 bytes.
  EXPECT_EQ(size, 2u + 11u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(stored), size).find("s3cret"), std::string::npos);
  // Room for the longest accepted password, 64 characters, and the terminator.
  char16_t decoded[65] = {};
  // Decoding proves that the scrambled form still holds the password the user typed, with the ä
  // intact.
  DecordPassWord(decoded, stored);
  EXPECT_EQ(std::u16string(decoded), u"s3cret p\u00e4ss");

  // A password longer than the stored form holds is refused, and nothing is added.
  ProgramResult refused = RunProgram(GetBuildBinFolder() + "/harbrane",
                                     {"--registry", registryPath_, "add-port", "ipp", "--name",
                                      "Long", "--url", "ipp://127.0.0.1/", "--user", "u"},
                                     {}, std::string(65, 'p') + "\n");
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("at most 64 characters"), std::string::npos) << refused.err;
  // Showing the port fails, which proves that the refused command left no record under that name.
  EXPECT_EQ(Harbrane({"show", "Long"}).status, 1);
}

TEST_F(Cli, RefusalsNameTheProblemAndChangeNothing) {
  // This port is there for the duplicate case below, which asks for the same name in lower case
  // and must still be refused.
  Add({"raw", "--name", "LPT_A", "--host", "10.0.0.5"});
  std::string before = DumpRegistry();
  // Each entry pairs a command line with a fragment its error must contain. Most differ from a
  // valid command in one respect, so the fragment shows which check refused it: port 70000 is
  // above 65535, and FILE: is a name already taken by a local port. A new refusal needs only a new
  // entry, as long as its message fits on one line.
  struct Case {
    std::vector<std::string> arguments;
    const char* says;
  } cases[] = {
      {{"show", "NOPE"}, "unknown port \"NOPE\""},
      {{"delete-port", "NOPE"}, "unknown port \"NOPE\""},
      {{"add-port", "raw", "--name", "lpt_a", "--host", "h"}, "already exists"},
      {{"add-port", "raw", "--name", "FILE:", "--host", "h"}, "already exists"},
      {{"add-port", "ipp", "--name", "I", "--url", "ftp://h/x"}, "bad URL"},
      {{"add-port", "ipp", "--name", "I", "--url", "ipp://h:0/x"}, "bad URL"},
      {{"add-port", "ipp", "--name", "I", "--url", "http:///x"}, "bad URL"},
      {{"add-port", "raw", "--name", "R", "--host", "h", "--port-num", "70000"}, "bad port number"},
      {{"add-port", "raw", "--name", "R", "--host", "h", "--port-num", "12a"}, "bad port number"},
      {{"add-port", "ipp", "--name", "I", "--url", "ipp://h/", "--proxy", "p:x"}, "bad proxy"},
      {{"add-port", "raw", "--name", "a\\b", "--host", "h"}, "not allowed"},
      {{"add-port", "raw", "--name", "tab\tname", "--host", "h"}, "not allowed"},
      {{"add-port", "raw", "--name", std::string(256, 'n'), "--host", "h"}, "not allowed"},
      {{"add-port", "raw", "--name", "R", "--host", std::string(65, 'h')}, "too long"},
      {{"add-port", "lpr", "--name", "L", "--host", "h"}, "--queue is required"},
      {{"add-port", "lpr", "--name", "L", "--host", "h", "--queue", "lp\nx"},
       "--queue must not hold a control character"},
      {{"add-port", "lpr", "--name", "L", "--host", "h", "--queue", "lp\x7f"},
       "--queue must not hold a control character"},
      {{"add-port", "email", "--name", "M", "--server", "s", "--from", "a@example.com", "--to",
        "b@example.com\r\nRCPT TO:<c@example.com>"},
       "--to must not hold a control character"},
      {{"add-port", "raw", "--name", "R", "--host", "127.0.0.1:21322"}, "bad host"},
      {{"add-port", "lpr", "--name", "L", "--host", "-1", "--queue", "lp"}, "bad host"},
      {{"add-port", "raw", "--name", "R", "--host", "a b"}, "bad host"},
      {{"add-port", "raw", "--name", "R", "--host", "x..y"}, "bad host"},
      // Dotted addresses the wizard refuses: 010 would reach 8 through the resolver.
      {{"add-port", "raw", "--name", "R", "--host", "010.0.0.5"}, "read as octal"},
      {{"add-port", "lpr", "--name", "L", "--host", "192.168.1.010", "--queue", "lp"},
       "read as octal"},
      {{"add-port", "raw", "--name", "R", "--host", "255.255.255.255"}, "broadcast"},
      {{"add-port", "raw", "--name", "R", "--host", "224.0.0.1"}, "multicast"},
      {{"add-port", "ipp", "--name", "I", "--url", "ipp://h/", "--proxy", "-p:3128"}, "bad proxy"},
      {{"add-port", "raw", "--name", "R", "--host", "h", "--user", "u"}, "--user is for ipp"},
      {{"add-port", "ipp", "--name", "I", "--url", "ipp://h/", "--user", "a:b"}, "bad user name"},
      {{"add-port", "ipp", "--name", "I", "--url", "ipp://h/", "--user", "u"}, "no password given"},
      {{"add-port", "tcp", "--name", "T", "--host", "h"}, "unknown port kind"},
      {{"add-port", "raw", "--name", "R", "--host", "h", "--bogus"}, "unknown option --bogus"},
      {{"frobnicate"}, "unknown command"},
  };
  for (const Case& c : cases) {
    ProgramResult result = Harbrane(c.arguments);
    // One case has a single argument, so the second is read only when it exists.
    std::string what = c.arguments[0] + " " + (c.arguments.size() > 1 ? c.arguments[1] : "");
    EXPECT_NE(result.status, 0) << what;
    EXPECT_NE(result.err.find(c.says), std::string::npos) << what << ": " << result.err;
    // One line naming the problem (a usage text may follow an unknown command).
    if (c.arguments[0] != "frobnicate") {
      EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
    // Errors go to the error stream only, so a script that reads the output never takes a message
    // for data.
    EXPECT_EQ(result.out, "") << what;
  }
  // One comparison after all cases is enough: a change left by any of them would still be in the
  // dump.
  EXPECT_EQ(DumpRegistry(), before);
}

TEST_F(Cli, EnvironmentValuesThatCanNeverWorkAreRefusedBeforeAnyCommand) {
  std::string before = DumpRegistry();
  // The variable member is the complete NAME=value text, passed as the only extra environment
  // entry and quoted again in the expected message.
  struct Case {
    const char* variable;
    const char* says;
  } cases[] = {
      {"HARBRANE_CODEPAGE=2", "HARBRANE_CODEPAGE=2 names no code page"},
      {"HARBRANE_CODEPAGE=3", "HARBRANE_CODEPAGE=3 names no code page"},
      {"HARBRANE_CODEPAGE=42", "HARBRANE_CODEPAGE=42 names no code page"},
      {"HARBRANE_CODEPAGE=1200", "HARBRANE_CODEPAGE=1200 names no code page"},
      {"HARBRANE_CODEPAGE=1201", "HARBRANE_CODEPAGE=1201 names no code page"},
      {"HARBRANE_CODEPAGE=12000", "HARBRANE_CODEPAGE=12000 names no code page"},
      {"HARBRANE_LPD_PORT=0", "HARBRANE_LPD_PORT=0 is no port number"},
      {"HARBRANE_LPD_PORT=70000", "HARBRANE_LPD_PORT=70000 is no port number"},
      {"HARBRANE_LPD_PORT=printer", "HARBRANE_LPD_PORT=printer is no port number"},
  };
  for (const Case& c : cases) {
    // The command itself is valid, so a refusal can only come from the environment value.
    ProgramResult result =
        Harbrane({"add-port", "raw", "--name", "R", "--host", "127.0.0.1"}, {c.variable});
    EXPECT_EQ(result.status, 2) << c.variable;
    // Searching backwards from position 0 can match only at the start, so this tests that the
    // message begins with the text.
    EXPECT_EQ(result.err.rfind(std::string("harbrane: ") + c.says, 0), 0u) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  }
  EXPECT_EQ(DumpRegistry(), before);
  // Host forms that do work.
  Add({"raw", "--name", "V6", "--host", "::1"});
  // An underscore, a hyphen and a trailing dot are all accepted in a host name, unlike the empty
  // label in x..y above.
  Add({"raw", "--name", "Dotted", "--host", "print_er-1.example."});
  // The brackets keep the colons of the IPv6 address apart from the one before the port number.
  Add({"ipp", "--name", "I6", "--url", "ipp://127.0.0.1/ipp/print", "--proxy", "[::1]:3128"});
}

TEST_F(Cli, OfProcessesAddingOneNameAtOnceOnlyOneSucceeds) {
  // Each name is added at once by four RAW and four LPR adds; exactly one of them stores it,
  // every other one says the port exists, and the stored kind is the winner's.
  constexpr int kNames = 4;
  // The count must be even, since odd and even indexes choose the kind and each name is to get
  // four of both.
  constexpr int kAddsPerName = 8;
  // The vector has its full size before any thread starts and is not resized later. Each thread
  // writes only its own element, so no lock is needed.
  std::vector<ProgramResult> results(kNames * kAddsPerName);
  std::vector<std::thread> adds;
  for (int i = 0; i < int(results.size()); ++i) {
    // The index is captured by value because the loop changes it while the threads run; the
    // results are shared by reference.
    adds.emplace_back([&, i] {
      // Integer division groups the runs: indexes 0 to 7 add SAME0, 8 to 15 add SAME1, and so on
      // up to SAME3.
      std::string name = "SAME" + std::to_string(i / kAddsPerName);
      results[i] = i % 2 ? Harbrane({"add-port", "raw", "--name", name, "--host", "127.0.0.1"})
                         : Harbrane({"add-port", "lpr", "--name", name, "--host", "127.0.0.1",
                                     "--queue", "lp"});
    });
  }
  // All threads must have finished before the results are read.
  for (std::thread& add : adds) add.join();
  for (int n = 0; n < kNames; ++n) {
    std::string name = "SAME" + std::to_string(n);
    int winners = 0;
    const char* kind = nullptr;
    for (int i = n * kAddsPerName; i < (n + 1) * kAddsPerName; ++i) {
      if (results[i].status == 0) {
        ++winners;
        // The winner's index tells its kind by the same odd and even rule used when adding, and
        // PrintMode tells the kinds apart in the registry: 2 for RAW, 0 for LPR.
        kind = i % 2 ? "PrintMode\t2\n" : "PrintMode\t0\n";
        continue;
      }
      EXPECT_EQ(results[i].status, 1);
      // The whole message is compared, so a loser that failed for another reason, such as a lock
      // or registry error, does not pass as a duplicate.
      EXPECT_EQ(results[i].err, "harbrane: a port named \"" + name + "\" already exists\n");
    }
    // This has to stop the test: without a winner, kind is still null and could not be searched
    // for below.
    ASSERT_EQ(winners, 1) << name;
    ProgramResult shown = Harbrane({"show", name});
    EXPECT_NE(shown.out.find(kind), std::string::npos) << shown.out;
  }
}

}  // namespace
