// Running a program of the build from a test, with its output captured.
#pragma once

#include <string>
#include <vector>

struct ProgramResult {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
  std::string err;
};

// The vectors posix_spawn takes for a program: the program and its arguments, this process's
// environment with the extra entries ("NAME=value") after it, each in place of an inherited
// one of its name. Pointers into its own copies.
class SpawnVectors {
 public:
  SpawnVectors(const std::string& program, const std::vector<std::string>& arguments,
               const std::vector<std::string>& environment);
  SpawnVectors(const SpawnVectors&) = delete;
  SpawnVectors& operator=(const SpawnVectors&) = delete;
  char* const* argv() { return argv_.data(); }
  char* const* envp() { return envp_.data(); }

 private:
  std::vector<std::string> argText_;
  std::vector<std::string> envText_;
  std::vector<char*> argv_;
  std::vector<char*> envp_;
};

// The folder of the built programs ($HARBRANE_BIN, set by CTest).
std::string GetBuildBinFolder();

// Runs program (a path) with the arguments and the extra environment entries
// ("NAME=value"), feeding input on standard input; waits for it.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment = {},
                         const std::string& input = "");
