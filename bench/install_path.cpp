// Points the monitor key's "InstallPath" at a folder, in the registry that $HARBRANE_REGISTRY
// names, for the mail benchmark: harbrane then starts the Mailhand of that folder, which reads
// its Mailhand.ini there.
//
//   install_path FOLDER
#include <cstdio>

#include "platform/text.h"
#include "uitext/ini_text.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: install_path FOLDER\n");
    return 2;
  }
  if (SetInstallPath(WideFromUtf8(argv[1])) != ERROR_SUCCESS) {
    std::fprintf(stderr, "install_path: cannot store InstallPath in the registry\n");
    return 1;
  }
  return 0;
}
