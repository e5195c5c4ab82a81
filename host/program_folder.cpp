// The folder of the running program, read from the link the kernel keeps to its file.
#include "host/program_folder.h"

#include <unistd.h>

std::string GetProgramFolder() {
  char self[4096];
  ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
  if (length <= 0) return ".";
  std::string folder(self, size_t(length));
  return folder.substr(0, folder.find_last_of('/'));
}
