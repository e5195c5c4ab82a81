// Tests of what the harbrane command tells a user: its help, the README's copy of it, and
// stored texts shown without their control characters.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace {

// Runs the built harbrane program as a separate process and checks its exit status, standard
// output and standard error. Each run gets the fixture's registry file, so a port added by one run
// is there for the next one, and a test can also change the stored values directly between two
// runs. Expected texts are mostly compared in full, so a reworded message in the program needs the
// same change here.
class Usage : public RegistryTest {
 protected:
  // Takes the arguments by value because it puts the registry option in front of them. It has to
  // come first: the usage line places global options before the command.
  ProgramResult Harbrane(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--registry", registryPath_});
    return RunProgram(GetBuildBinFolder() + "/harbrane", arguments);
  }
};

// The first code block after the README's heading of the command.
std::string ReadmeCommandBlock() {
  // A file that can't be opened leaves the text empty. The searches below then find nothing and
  // the function returns an empty string, which the help comparison reports as a difference.
  std::ifstream in(std::string(HARBRANE_SOURCE_ROOT) + "/README.md");
  std::stringstream text;
  text << in.rdbuf();
  const std::string readme = text.str();
  size_t heading = readme.find("## The harbrane command");
  // Matches only a fence directly followed by a line end, so the opening fence of the block must
  // not name a language. A heading that was not found makes this search fail too, which is why one
  // check after all three searches is enough.
  size_t start = readme.find("```\n", heading);
  size_t end = readme.find("```\n", start + 4);
  if (heading == std::string::npos || start == std::string::npos || end == std::string::npos) {
    return "";
  }
  // The 4 is the length of the fence with its line end. With fences at 100 and 150 the block
  // starts at 104 and has 150 - 100 - 4 = 46 characters.
  return readme.substr(start + 4, end - start - 4);
}

TEST_F(Usage, HelpIsWhatTheReadmeShows) {
  ProgramResult help = Harbrane({"help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.out, ReadmeCommandBlock());
  EXPECT_EQ(Harbrane({"--help"}).out, help.out);
  // Without a command the same text is the complaint.
  ProgramResult bare = Harbrane({});
  // Asked-for help goes to standard output with status 0; the same text as a complaint goes to
  // standard error with status 2.
  EXPECT_EQ(bare.status, 2);
  EXPECT_EQ(bare.err, help.out);
}

TEST_F(Usage, EveryCommandHasItsOwnHelpAndDoesNothingElse) {
  for (const char* command :
       {"ports", "add-port", "show", "delete-port", "configure", "set", "printer", "print", "jobs",
        "cancel", "pause", "resume", "screenshot", "help"}) {
    SCOPED_TRACE(command);
    ProgramResult asked = Harbrane({command, "--help"});
    EXPECT_EQ(asked.status, 0) << asked.err;
    EXPECT_EQ(asked.err, "");
    EXPECT_TRUE(asked.out.starts_with("usage: harbrane ")) << asked.out;
    // The line break and two spaces are what CommandUsage puts between the usage line and the
    // first synopsis line.
    EXPECT_NE(asked.out.find(std::string("\n  ") + command), std::string::npos) << asked.out;
    EXPECT_EQ(Harbrane({"help", command}).out, asked.out);
  }
  // A print asked for its help prints nothing: no job, no printer.
  EXPECT_EQ(Harbrane({"print", "--port", "NOPE", "--help", "doc"}).status, 0);
  ProgramResult unknown = Harbrane({"help", "frobnicate"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("unknown command \"frobnicate\""), std::string::npos);
}

TEST_F(Usage, NonSpoolIsRefusedByKindsThatCannotUseIt) {
  struct Case {
    // The order matters: element 0 is the port kind used for the trace, and element 2 is the port
    // name used to look for a stored port.
    std::vector<std::string> arguments;
    int status;
  } cases[] = {
      {{"raw", "--name", "R", "--host", "h", "--non-spool"}, 2},
      {{"email", "--name", "E", "--server", "s", "--from", "a@b.c", "--to", "d@e.f", "--non-spool"},
       2},
      {{"lpr", "--name", "L", "--host", "h", "--queue", "q", "--non-spool"}, 0},
      {{"ipp", "--name", "I", "--url", "ipp://h/p", "--non-spool"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    std::vector<std::string> arguments{"add-port"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    ProgramResult added = Harbrane(arguments);
    EXPECT_EQ(added.status, c.status) << added.err;
    if (c.status != 0) {
      EXPECT_EQ(added.err,
                "harbrane: --non-spool is for lpr and ipp ports (a raw port always sends while "
                "the job is written, an e-mail port always spools)\n");
      // Status 1 from "show" proves that the option was refused before anything was written to the
      // registry.
      EXPECT_EQ(Harbrane({"show", c.arguments[2]}).status, 1) << "nothing was stored";
    }
  }
}

TEST_F(Usage, PrintRefusesAnEmptyDataType) {
  // No port NOPE is added here. The exact message below shows that the empty type is reported
  // without any complaint about the port.
  ProgramResult printed = Harbrane({"print", "--port", "NOPE", "--datatype", "", "doc"});
  EXPECT_EQ(printed.status, 2);
  EXPECT_EQ(printed.err, "harbrane: --datatype must not be empty\n");
}

TEST_F(Usage, ShowWritesControlCharactersAsEscapes) {
  ProgramResult added = Harbrane({"add-port", "raw", "--name", "R1", "--host", "h"});
  ASSERT_EQ(added.status, 0) << added.err;
  {
    // Lives in its own block so that the key is gone before the next harbrane process reads the
    // same registry.
    RegKey key;
    ASSERT_EQ(OpenRegKey(HKEY_LOCAL_MACHINE,
                         u"System\\CurrentControlSet\\Control\\Print\\Monitors\\Harbrane "
                         u"Port\\Ports\\R1",
                         KEY_ALL_ACCESS, key.put()),
              ERROR_SUCCESS);
    // Holds a tab, a newline, a backslash, an escape character and a delete character. The
    // hexadecimal escape \x1b ends at the bracket, which is not a hex digit.
    const std::u16string text = u"a\tb\nc\\d\x1b[2J\x7f";
    // The value name contains a newline as well, so names are tested along with values. The size
    // is in bytes: 12 UTF-16 units give 24.
    ASSERT_EQ(SetRegValue(key.get(), u"Note\nX", REG_SZ, text.data(),
                          DWORD(text.size() * sizeof(char16_t))),
              ERROR_SUCCESS);
  }
  ProgramResult shown = Harbrane({"show", "R1"});
  ASSERT_EQ(shown.status, 0) << shown.err;
  // The real newlines at both ends pin the match to one whole output line, and the only real tab
  // is the one between name and value.
  EXPECT_NE(shown.out.find("\nNote\\nX\ta\\tb\\nc\\\\d\\x1b[2J\\x7f\n"), std::string::npos)
      << shown.out;
  // Every line still has its name and one value.
  std::istringstream lines(shown.out);
  for (std::string line; std::getline(lines, line);) {
    // A tab left unescaped would give a count of two, and a newline left unescaped would give a
    // line with no tab.
    EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 1) << line;
  }
}

}  // namespace
