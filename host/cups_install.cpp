// harbrane install-cups-backend: the program and the monitor library in CUPS's backend folder.
#include "host/cups_install.h"

#include <dlfcn.h>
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
#include "platform/registry.h"
#include "platform/system_info.h"

namespace {

constexpr mode_t kBackendMode = 0700;
constexpr mode_t kFileMode = 0644;
constexpr mode_t kFolderMode = 0755;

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

std::string FolderOf(const std::string& path) {
  return path.substr(0, path.find_last_of('/'));
}

// The file of the shared library that holds the address.
std::string LibraryFileOf(const void* address) {
  Dl_info info{};
  return dladdr(address, &info) && info.dli_fname ? info.dli_fname : "";
}

// Makes path a folder of root's that only root may change, or checks that it is one (never
// through a link). False with *error set.
bool MakeRootFolder(const std::string& path, std::string* error) {
  if (mkdir(path.c_str(), kFolderMode) != 0 && errno != EEXIST) {
    *error = "cannot make " + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat info;
  if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != 0 ||
      (info.st_mode & 022) != 0) {
    *error = path + " is not a folder that only root may change";
    return false;
  }
  return true;
}

// Makes folder/name a symbolic link to target, replacing whatever had the name.
bool InstallLink(const std::string& target, const std::string& folder, const std::string& name,
                 std::string* error) {
  std::string temporary = folder + "/." + name + ".link";
  unlink(temporary.c_str());
  std::string path = folder + "/" + name;
  if (symlink(target.c_str(), temporary.c_str()) != 0 ||
      rename(temporary.c_str(), path.c_str()) != 0) {
    *error = "cannot install " + path + ": " + std::strerror(errno);
    unlink(temporary.c_str());
    return false;
  }
  return true;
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
  const std::string program = GetProgramPath();
  if (program.empty()) return ReportError("cannot find this program's file");
  const std::string monitor = GetMonitorLibraryPath();
  const std::string platform = LibraryFileOf(reinterpret_cast<const void*>(&GetRegistryPath));
  const std::string files = folder + "/" + kCupsBackendFiles;
  std::string error;
  bool installed =
      MakeRootFolder(files, &error) &&
      InstallFile(monitor, files, "libquorvale.so", kFileMode, &error) &&
      InstallFile(FolderOf(monitor) + "/ZULMSG.INI", files, "ZULMSG.INI", kFileMode, &error) &&
      InstallFile(FolderOf(monitor) + "/ZULDLG.INI", files, "ZULDLG.INI", kFileMode, &error);
  // The platform library is a file of its own unless the program holds it.
  if (installed && !platform.empty() && platform != program) {
    installed = InstallFile(platform, files, platform.substr(platform.find_last_of('/') + 1),
                            kFileMode, &error);
  }
  installed = installed && InstallFile(program, files, "harbrane", kBackendMode, &error) &&
              InstallLink(std::string(kCupsBackendFiles) + "/harbrane", folder, "harbrane", &error);
  if (!installed) return ReportError(error);
  return 0;
}
