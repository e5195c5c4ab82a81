// A library that shows it was loaded: on loading it creates the file that
// $HARBRANE_LOAD_MARKER names. Tests hand it to variables that name code to load.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace {

__attribute__((constructor)) void LeaveMarker() {
  const char* marker = std::getenv("HARBRANE_LOAD_MARKER");
  if (!marker) return;
  int fd = open(marker, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) close(fd);
}

}  // namespace
