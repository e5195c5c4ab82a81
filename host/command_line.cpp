// Parsing of the harbrane command line: a command, its words and its --options.
#include "host/command_line.h"

#include <algorithm>

// Sorts the arguments after argv[0] into words, valued options and flags, which HasFlag and
// GetOption then look up. The caller's valued list decides whether a --name takes a value; a name
// outside it is stored as a flag without complaint. On failure *line keeps what was parsed so far.
bool ParseCommandLine(int argc, char** argv, const std::vector<std::string>& valued,
                      CommandLine* line, std::string* error) {
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    std::string word = argv[i];
    if (optionsEnded || word.size() < 3 || word.compare(0, 2, "--") != 0) {
      line->words.push_back(word);
      continue;
    }
    if (word == "--") {
      optionsEnded = true;
      continue;
    }
    std::string name = word.substr(2);
    std::string value;
    bool hasValue = false;
    // The first = splits, so --url=a=b gives "a=b" and --url= gives an empty value that still
    // counts as given.
    if (size_t equals = name.find('='); equals != std::string::npos) {
      value = name.substr(equals + 1);
      name.erase(equals);
      hasValue = true;
    }
    if (std::find(valued.begin(), valued.end(), name) == valued.end()) {
      if (hasValue) {
        *error = "--" + name + " takes no value";
        return false;
      }
      line->flags.push_back(name);
      continue;
    }
    if (!hasValue) {
      if (i + 1 >= argc) {
        *error = "--" + name + " needs a value";
        return false;
      }
      // The next argument is taken as it stands, even one that starts with --.
      value = argv[++i];
    }
    // A repeated option keeps its last value.
    line->options[name] = value;
  }
  return true;
}

bool HasFlag(const CommandLine& line, const std::string& name) {
  return std::find(line.flags.begin(), line.flags.end(), name) != line.flags.end();
}

std::optional<std::string> GetOption(const CommandLine& line, const std::string& name) {
  auto found = line.options.find(name);
  if (found == line.options.end()) return std::nullopt;
  return found->second;
}
