// The search tests' network of namespaces: bridge, hosts, router.
#include "testing/search_network.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Builds a routed two-segment network out of namespaces, veth pairs and a bridge, by shell
// commands that stop at the first failure. NewNamespace yields a descriptor, NamespacePath turns
// it into a path that child processes can open, and In wraps commands so that they run inside that
// namespace. The order matters: namespaces come first, then the bridge and its ports, then the
// router's link to the remote side, and last the remote host's own addresses.
bool Run(const std::string& command, std::string* error) {
  int status = std::system(("PATH=/usr/sbin:/usr/bin:/sbin:/bin; " + command).c_str());
  if (status == 0) return true;
  *error = "\"" + command + "\" failed with status " + std::to_string(status);
  return false;
}

// A new network namespace with its loopback up; this process stays in its own.
bool NewNamespace(int* fd, std::string* error) {
  // After unshare the same path names the new namespace, so it is opened once before for the way
  // home and once after for *fd.
  int home = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
  if (home < 0 || unshare(CLONE_NEWNET) != 0) {
    *error = std::string("a new network namespace: ") + std::strerror(errno);
    if (home >= 0) close(home);
    return false;
  }
  *fd = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
  bool back = setns(home, CLONE_NEWNET) == 0;
  close(home);
  if (*fd < 0 || !back) {
    *error = "keeping the new namespace";
    return false;
  }
  return true;
}

}  // namespace

std::string NamespacePath(int fd) {
  return "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(fd);
}

namespace {

// The commands are put between single quotes, so they must not contain one; the quoting keeps a
// whole && chain inside the namespace.
std::string In(int fd, const std::string& commands) {
  return "nsenter --net=" + NamespacePath(fd) + " sh -c '" + commands + "'";
}

}  // namespace

bool BuildSearchNetwork(SearchNetwork* n, std::string* error) {
  // Each veth command below names its peer's namespace, so all four must exist first. On failure
  // the descriptors opened so far stay in *n for the caller.
  if (!NewNamespace(&n->localA, error) || !NewNamespace(&n->localB, error) ||
      !NewNamespace(&n->router, error) || !NewNamespace(&n->remote, error)) {
    return false;
  }
  // The local segment: a bridge here, one veth port per host.
  if (!Run("ip link add sb0 type bridge && ip addr add " + std::string(kSearchHostAddress) +
               "/24 dev sb0 && ip link set sb0 up",
           error)) {
    return false;
  }
  struct Port {
    int ns;
    const char* name;
    std::string address;
  } ports[] = {{n->localA, "sa", kLocalServerA},
               {n->localB, "sc", kLocalServerB},
               {n->router, "sr", "10.61.0.254"}};
  // The name "sa" gives sa0, a port of the bridge here, and sa1 inside the host's namespace. The
  // header's interface constants repeat these names, so both must change together.
  for (const Port& p : ports) {
    std::string here = std::string(p.name) + "0", there = std::string(p.name) + "1";
    if (!Run("ip link add " + here + " type veth peer name " + there + " netns " +
                 NamespacePath(p.ns) + " && ip link set " + here + " master sb0 && ip link set " +
                 here + " up",
             error) ||
        !Run(In(p.ns, "ip link set lo up && ip addr add " + p.address + "/24 dev " + there +
                          " && ip link set " + there + " up && ip route add default via " +
                          kSearchHostAddress),
             error)) {
      return false;
    }
  }
  // The search host reaches the second segment and sends limited broadcasts on the bridge.
  if (!Run("ip route add default via 10.61.0.254 dev sb0", error)) return false;
  // The router and the remote segment; directed broadcasts are forwarded onto it.
  std::string routerSide = "ip link set lo up && ip link add rr0 type veth peer name rr1 netns " +
                           NamespacePath(n->remote) +
                           " && ip addr add 10.62.0.1/24 dev rr0 && ip link set rr0 up"
                           " && ip route replace default via " +
                           kSearchHostAddress +
                           " && sysctl -qw net.ipv4.ip_forward=1"
                           " && sysctl -qw net.ipv4.conf.all.bc_forwarding=1"
                           " && sysctl -qw net.ipv4.conf.rr0.bc_forwarding=1"
                           " && sysctl -qw net.ipv4.conf.sr1.bc_forwarding=1";
  return Run(In(n->router, routerSide), error) &&
         Run(In(n->remote, "ip link set lo up && ip addr add " + std::string(kRemoteServer) +
                               "/24 dev rr1 && ip link set rr1 up && ip route add default via "
                               "10.62.0.1"),
             error);
}
