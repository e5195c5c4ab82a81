// harbrane-screenshot: the screenshot maker that harbrane screenshot runs. It links the
// monitor's dialogs, opens one in the Qt view and saves it as a PNG; the shipping view
// plugin knows nothing of the monitor.
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "core/registry_store.h"
#include "discovery/search_list.h"
#include "host/command_line.h"
#include "host/screenshot/screenshot_dialogs.h"
#include "host/view_loader.h"
#include "platform/registry.h"
#include "platform/system_info.h"
#include "platform/text.h"
#include "resources/images.h"
#include "uitext/ini_text.h"

namespace {

int Fail(const std::string& message, int code = 1) {
  std::fprintf(stderr, "harbrane: %s\n", message.c_str());
  return code;
}

// A registry file in a fresh folder, removed at the end.
class ScratchRegistry {
 public:
  bool Create() {
    char folder[] = "/tmp/harbrane-screenshot-XXXXXX";
    if (!mkdtemp(folder)) return false;
    folder_ = folder;
    SetRegistryPath(folder_ + "/registry.db");
    return true;
  }
  ~ScratchRegistry() {
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }

 private:
  std::string folder_;
};

// The whole number of the option from `least` to `most`, `fallback` without the option, -1
// for any other text.
int NumberOption(const CommandLine& line, const char* name, int least, int most, int fallback) {
  std::optional<std::string> text = GetOption(line, name);
  if (!text) return fallback;
  if (text->empty() || text->size() > 6 ||
      text->find_first_not_of("0123456789") != std::string::npos) {
    return -1;
  }
  int number = std::stoi(*text);
  return number >= least && number <= most ? number : -1;
}

}  // namespace

// harbrane-screenshot TEMPLATE --lang en|ja [--rows N [--wait SECONDS]] [--ini-folder DIR]
// OUT.png, as harbrane screenshot takes it.
int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  CommandLine line;
  std::string error;
  if (!ParseCommandLine(argc, argv, {"lang", "rows", "wait", "ini-folder"}, &line, &error)) {
    return Fail(error, 2);
  }
  if (line.words.size() != 2) {
    return Fail(
        "usage: harbrane screenshot TEMPLATE --lang en|ja [--rows N [--wait SECONDS]] "
        "[--ini-folder DIR] OUT.png",
        2);
  }
  std::string language = GetOption(line, "lang").value_or("en");
  if (language != "en" && language != "ja") return Fail("--lang must be en or ja", 2);
  RowWait wait;
  wait.rows = NumberOption(line, "rows", 0, kMaxServerRows, 0);
  if (wait.rows < 0) {
    return Fail("--rows must be a number from 0 to " + std::to_string(kMaxServerRows), 2);
  }
  wait.seconds = NumberOption(line, "wait", 1, kMostRowsWaitSeconds, kRowsWaitSeconds);
  if (wait.seconds < 0) {
    return Fail(
        "--wait must be a number of seconds from 1 to " + std::to_string(kMostRowsWaitSeconds), 2);
  }
  std::string iniFolder = GetProgramFolder() + "/share/harbrane/" + language;
  if (auto folder = GetOption(line, "ini-folder")) {
    std::error_code failed;
    iniFolder = std::filesystem::absolute(*folder, failed).lexically_normal().string();
    if (failed) return Fail("no INI files in " + *folder);
  }
  struct stat info {};
  if (stat((iniFolder + "/ZULDLG.INI").c_str(), &info) != 0) {
    return Fail("no INI files in " + iniFolder);
  }
  // The picture needs no display; the texts are read as a UTF-8 system reads them.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("HARBRANE_CODEPAGE", "UTF-8", 0);
  // The wizard's proxy page shows this machine's proxy otherwise.
  unsetenv("http_proxy");
  unsetenv("HTTP_PROXY");
  // The system's own texts (message-box buttons) in the language of the picture.
  setenv("LC_ALL", language == "ja" ? "ja_JP.UTF-8" : "en_US.UTF-8", 1);

  ScratchRegistry registry;
  if (!registry.Create() || SetInstallPath(WideFromUtf8(iniFolder)) != ERROR_SUCCESS) {
    return Fail("cannot set up a registry for the dialog");
  }
  InstallUiImages();
  HostView view;
  if (!view.Start("qt", &error)) return Fail(error);
  const std::string& name = line.words[0];
  const std::string& output = line.words[1];
  int result =
      SaveDialogScreenshot(name.c_str(), output.c_str(), wait, view.SaveWindowScreenshot());
  if (result == kNoSuchDialog) return Fail("no dialog \"" + name + "\" to show", 2);
  if (result == kDialogNotBuilt) {
    return Fail("template " + name + " has no dialog of its own yet", 2);
  }
  if (result == kRowsNotListed) {
    return Fail("the dialog \"" + name + "\" did not list " + std::to_string(wait.rows) +
                (wait.rows == 1 ? " row" : " rows") + " within " + std::to_string(wait.seconds) +
                (wait.seconds == 1 ? " second" : " seconds"));
  }
  if (result != 0) return Fail("the dialog \"" + name + "\" could not be saved to " + output);
  return 0;
}
