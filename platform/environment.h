// Reading the process environment, with the rule for variables that name code or files.
#pragma once

#include <string>

// The value of a variable, "" when it is unset.
std::string GetEnvironmentText(const char* name);

// A variable that names code to load or a file to open or create. Null when it is unset,
// and in secure-execution mode (a setuid or setgid program, or one with file capabilities),
// where the environment comes from a caller with fewer rights than the process.
const char* GetTrustedEnvironment(const char* name);

// Whether the process runs in secure-execution mode (AT_SECURE).
bool IsSecureExecution();
