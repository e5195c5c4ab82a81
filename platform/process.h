// Child processes started from a program path and an argument vector (never a shell).
#pragma once

#include <string>
#include <vector>

#include "platform/handle.h"

// Starts program with the arguments (argv[0] included) and this process's environment, in
// which each "NAME=value" of environment replaces or adds a variable. Returns a process
// handle, signalled when the process ends, or null with the last-error set
// (ERROR_FILE_NOT_FOUND when the program does not exist).
HANDLE StartProcess(const std::string& program, const std::vector<std::string>& arguments,
                    const std::vector<std::string>& environment = {});
// STILL_ACTIVE (259) while it runs; then its exit status (128 + signal when killed).
BOOL GetExitCodeProcess(HANDLE process, DWORD* exitCode);
// The process id, or 0 for a handle that is not a process.
DWORD GetProcessId(HANDLE process);
// Asks the process to end (SIGTERM); its exit code then tells the signal (128 + 15).
BOOL TerminateProcess(HANDLE process);
