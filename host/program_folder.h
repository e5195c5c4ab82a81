// The folder of the running program, where the programs and libraries that come with it lie.
#pragma once

#include <string>

// The folder of this program's file, without a trailing slash; "." when it cannot be read.
std::string GetProgramFolder();
