// Points the monitor key's "InstallPath" at a folder, in the registry that $HARBRANE_REGISTRY
// names, for the mail benchmark: harbrane then starts the Mailhand of that folder, which reads
// its Mailhand.ini there.
//
//   install_path FOLDER
#include <cstdio>
#include <string>

#include "email/smtp_hand_over.h"
#include "platform/registry.h"
#include "platform/text.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: install_path FOLDER\n");
    return 2;
  }
  RegKey monitor;
  std::u16string folder = WideFromUtf8(argv[1]);
  if (CreateRegKey(HKEY_LOCAL_MACHINE, smtp_hand_over::kMonitorKey, KEY_ALL_ACCESS, monitor.put(),
                   nullptr) != ERROR_SUCCESS ||
      SetRegValue(monitor.get(), u"InstallPath", REG_SZ, folder.data(),
                  DWORD(folder.size() * sizeof(char16_t))) != ERROR_SUCCESS) {
    std::fprintf(stderr, "install_path: cannot store InstallPath in the registry\n");
    return 1;
  }
  return 0;
}
