// The usage text of the harbrane command: the whole of it, and each command's part.
#pragma once

#include <string>

// The whole usage text: the global options, then every command with what it does.
std::string FullUsage();
// The part of one command, under a "usage:" line; empty for an unknown command.
std::string CommandUsage(const std::string& command);
// Writes the command's synopsis lines on standard error, each as "harbrane: usage: ...",
// and returns 2, the status of wrong usage.
int ReportUsage(const std::string& command);
