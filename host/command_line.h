// Parsing of the harbrane command line: a command, its words and its --options.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

struct CommandLine {
  std::vector<std::string> words;              // the command and its plain arguments
  std::map<std::string, std::string> options;  // --name value
  std::vector<std::string> flags;              // --name without a value
};

// Options that take a value are listed in valued; any other --name is a flag. "--" ends
// the options. False with *error set for a valued option without its value.
bool ParseCommandLine(int argc, char** argv, const std::vector<std::string>& valued,
                      CommandLine* line, std::string* error);

bool HasFlag(const CommandLine& line, const std::string& name);
std::optional<std::string> GetOption(const CommandLine& line, const std::string& name);
