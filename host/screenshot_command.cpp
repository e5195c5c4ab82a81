// harbrane screenshot: runs the screenshot maker beside this program, which opens one dialog
// of the monitor in the Qt view and saves it as a PNG.
#include "host/screenshot_command.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/handle.h"
#include "platform/process.h"
#include "platform/system_info.h"

int RunScreenshotCommand(const CommandLine& line) {
  // The maker loads the Qt view, which loads plugins that its own variables name; started
  // from a program with raised rights it could keep them without knowing.
  if (IsSecureExecution()) {
    std::fputs(
        "harbrane: the Qt view is not loaded by a program with raised rights (setuid or "
        "capabilities)\n",
        stderr);
    return 1;
  }
  std::string program = GetProgramFolder() + "/" + kScreenshotProgram;
  // The command's words (none of them an option: harbrane took those) and its options.
  std::vector<std::string> arguments{program};
  arguments.insert(arguments.end(), line.words.begin() + 1, line.words.end());
  for (const char* option : {"lang", "rows", "wait", "ini-folder"}) {
    if (auto value = GetOption(line, option))
      arguments.insert(arguments.end(), {std::string("--") + option, *value});
  }
  UniqueHandle maker(StartProcess(program, arguments));
  if (!maker) {
    std::fprintf(stderr, "harbrane: cannot start %s\n", program.c_str());
    return 1;
  }
  WaitForSingleObject(maker.get(), INFINITE);
  DWORD status = 1;
  if (!GetExitCodeProcess(maker.get(), &status)) return 1;
  return int(status);
}
