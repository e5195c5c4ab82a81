// harbrane install-cups-backend: the program and the monitor library in CUPS's backend folder.
#include "host/cups_install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/monitor_loader.h"
#include "host/port_commands.h"
#include "host/usage.h"

namespace {

constexpr mode_t kBackendMode = 0700;
constexpr mode_t kLibraryMode = 0600;

// Closes a descriptor when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

bool CopyAll(int from, int to) {
  char buffer[65536];
  for (;;) {
    ssize_t count = read(from, buffer, sizeof(buffer));
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return count == 0;
    for (ssize_t done = 0; done < count;) {
      ssize_t written = write(to, buffer + done, size_t(count - done));
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return false;
      done += written;
    }
  }
}

// Copies source to folder/name, owned by root with the mode. False with *error set.
bool InstallFile(const std::string& source, const std::string& folder, const std::string& name,
                 mode_t mode, std::string* error) {
  Descriptor in(open(source.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat info;
  if (in.get() < 0 || fstat(in.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    *error = "cannot read " + source + ": " + std::strerror(in.get() < 0 ? errno : EINVAL);
    return false;
  }
  // A name that starts with a dot is never taken for a backend.
  std::string temporary = folder + "/." + name + ".XXXXXX";
  Descriptor out(mkostemp(temporary.data(), O_CLOEXEC));
  if (out.get() < 0) {
    *error = "cannot write in " + folder + ": " + std::strerror(errno);
    return false;
  }
  bool written = fchown(out.get(), 0, 0) == 0 && fchmod(out.get(), mode) == 0 &&
                 CopyAll(in.get(), out.get()) && fsync(out.get()) == 0;
  int reason = errno;
  std::string target = folder + "/" + name;
  if (!written || rename(temporary.c_str(), target.c_str()) != 0) {
    if (written) reason = errno;
    unlink(temporary.c_str());
    *error = "cannot install " + target + ": " + std::strerror(reason);
    return false;
  }
  return true;
}

}  // namespace

int RunInstallCupsBackendCommand(const CommandLine& line) {
  if (line.words.size() != 1) return ReportUsage("install-cups-backend");
  if (geteuid() != 0) {
    return ReportError(
        "install-cups-backend needs root: CUPS runs a backend as root only when "
        "root owns it");
  }
  std::string folder = GetOption(line, "folder").value_or(kCupsBackendFolder);
  if (folder.empty()) return ReportError("--folder needs a folder name", 2);
  char self[4096];
  ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
  if (length <= 0) return ReportError("cannot find this program's file");
  std::string error;
  if (!InstallFile(GetMonitorLibraryPath(), folder, "libquorvale.so", kLibraryMode, &error) ||
      !InstallFile(std::string(self, size_t(length)), folder, "harbrane", kBackendMode, &error)) {
    return ReportError(error);
  }
  return 0;
}
