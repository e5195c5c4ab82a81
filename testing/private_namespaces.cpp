// Namespaces of a test's child process: files-only resolver, private network, silent host.
#include "testing/private_namespaces.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

// Gives the calling process Linux namespaces of its own through unshare, then shapes what is
// inside them with mounts, writes under /proc/sys and shell commands. The state is held by the
// process's namespaces and not by an object, so the ping range and the silent host apply to the
// network namespace that is current at the call. A failure returns false with its text in *error.
// Fail reads errno, so it has to run before another call can overwrite it.
bool Fail(const std::string& what, std::string* error) {
  *error = what + ": " + std::strerror(errno);
  return false;
}

bool WriteFile(const char* path, const std::string& text, std::string* error) {
  std::ofstream file(path);
  file << text;
  file.close();
  // The stream holds the text back until close, so a value the kernel refuses under /proc/sys
  // shows up only after it.
  if (!file) return Fail(std::string("writing ") + path, error);
  return true;
}

// Runs a command line with the shell; false when it fails.
bool Run(const std::string& command, std::string* error) {
  int status = std::system(("PATH=/usr/sbin:/usr/bin:/sbin:/bin; " + command).c_str());
  if (status == 0) return true;
  *error = "\"" + command + "\" failed with status " + std::to_string(status);
  return false;
}

}  // namespace

bool UseFilesOnlyResolver(std::string* error) {
  if (unshare(CLONE_NEWNS) != 0) return Fail("unshare(CLONE_NEWNS)", error);
  // The copied mounts keep their propagation type; if "/" stayed shared, the bind mount below
  // would also appear outside this process.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    return Fail("making the mounts private", error);
  }
  char path[] = "/tmp/harbrane-nsswitch-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return Fail("mkstemp", error);
  close(fd);
  bool written = WriteFile(path, "hosts: files\n", error);
  bool mounted = written && mount(path, "/etc/nsswitch.conf", nullptr, MS_BIND, nullptr) == 0;
  // When the write failed, *error already names that cause, so only a failed mount is reported
  // here.
  if (written && !mounted) Fail("binding over /etc/nsswitch.conf", error);
  unlink(path);  // the mount keeps the file
  return mounted;
}

bool EnterPrivateNetwork(std::string* error) {
  if (unshare(CLONE_NEWNET) != 0) return Fail("unshare(CLONE_NEWNET)", error);
  return Run("ip link set lo up", error);
}

bool SetPingGroupRange(unsigned from, unsigned to, std::string* error) {
  return WriteFile("/proc/sys/net/ipv4/ping_group_range",
                   std::to_string(from) + " " + std::to_string(to) + "\n", error);
}

bool AddSilentTestHost(int* listener, std::string* error) {
  *listener = -1;
  // After unshare this /proc path names the new namespace, so the way back must be opened first.
  int client = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
  if (client < 0) return Fail("opening this network namespace", error);
  // The host's namespace; this process stays in it only while setting it up.
  if (unshare(CLONE_NEWNET) != 0) {
    close(client);
    return Fail("unshare(CLONE_NEWNET) for the host", error);
  }
  // ip finds it by this process's /proc path of the descriptor.
  int host = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
  bool made = host >= 0 &&
              Run("ip link set lo up && echo 1 > /proc/sys/net/ipv4/icmp_echo_ignore_all", error);
  // A socket stays in the namespace it was created in, so this one must be made before setns leads
  // back.
  if (made) {
    *listener = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (*listener < 0) made = Fail("a raw ICMP socket on the host", error);
  }
  // The return is tried even after a failed step, and the first error text is kept.
  if (setns(client, CLONE_NEWNET) != 0) made = made && Fail("back to the client network", error);
  close(client);
  if (made) {
    // Process 4321 with descriptor 7 gives /proc/4321/fd/7, which is valid only while host stays
    // open, hence the late close.
    std::string netns = "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(host);
    made = Run("ip link add h0 type veth peer name h1 netns " + netns, error) &&
           Run(std::string("ip addr add ") + kTestHostPeer + "/24 dev h0 && ip link set h0 up",
               error) &&
           Run("nsenter --net=" + netns + " sh -c 'ip addr add " + kTestHostAddress +
                   "/24 dev h1 && ip link set h1 up'",
               error);
  }
  if (host >= 0) close(host);
  if (!made && *listener >= 0) {
    close(*listener);
    *listener = -1;
  }
  return made;
}
