// Running a program of the build from a test, with its output captured.
#pragma once

#include <string>
#include <vector>

struct ProgramResult {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
  std::string err;
};

// The folder of the built programs ($HARBRANE_BIN, set by CTest).
std::string GetBuildBinFolder();

// Runs program (a path) with the arguments and the extra environment entries
// ("NAME=value"), feeding input on standard input; waits for it.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment = {},
                         const std::string& input = "");
