// The neighbour table over a netlink route socket: one dump of the IPv4 entries, read until
// its end, within a bounded number of reads and a receive time limit.
#include "oxbow/neighbour_table.h"

#include <linux/neighbour.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstring>

namespace {

// The receive time limit applies to each recv separately, so this count is what ends a dump whose
// messages keep coming.
constexpr int kMaxReads = 256;
// An entry needs at least one of these bits; NUD_NOARP is left out along with NUD_INCOMPLETE and
// NUD_FAILED.
constexpr int kUsableStates = NUD_REACHABLE | NUD_STALE | NUD_DELAY | NUD_PROBE | NUD_PERMANENT;

// Owns the descriptor so that every return path of the lookup closes it; a copy would close it
// twice.
class NetlinkSocket {
 public:
  NetlinkSocket() : fd_(socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE)) {}
  ~NetlinkSocket() {
    if (fd_ >= 0) close(fd_);
  }
  NetlinkSocket(const NetlinkSocket&) = delete;
  NetlinkSocket& operator=(const NetlinkSocket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// The entry's MAC address when it is the one asked for.
bool MatchEntry(const nlmsghdr* header, const BYTE address[4], int interfaceIndex, BYTE mac[6]) {
  // The length covers the 16-byte header and the 12-byte ndmsg, so anything under 28 is refused
  // before the body is read.
  if (header->nlmsg_type != RTM_NEWNEIGH || header->nlmsg_len < NLMSG_LENGTH(sizeof(ndmsg))) {
    return false;
  }
  const auto* entry = static_cast<const ndmsg*>(NLMSG_DATA(header));
  if (entry->ndm_family != AF_INET || !(entry->ndm_state & kUsableStates)) return false;
  if (interfaceIndex != 0 && entry->ndm_ifindex != interfaceIndex) return false;
  bool sameAddress = false, haveMac = false;
  BYTE found[6];
  // Bytes of attributes after the body; RTA_NEXT lowers it, and at 0 the loop ends.
  int left = int(header->nlmsg_len - NLMSG_LENGTH(sizeof(ndmsg)));
  for (const rtattr* attribute = reinterpret_cast<const rtattr*>(
           reinterpret_cast<const char*>(entry) + NLMSG_ALIGN(sizeof(ndmsg)));
       RTA_OK(attribute, left); attribute = RTA_NEXT(attribute, left)) {
    size_t size = RTA_PAYLOAD(attribute);
    // Attributes are judged only after the loop, so their order doesn't matter. The size checks
    // keep the compare and the copy within the payload.
    if (attribute->rta_type == NDA_DST && size == 4) {
      sameAddress = std::memcmp(RTA_DATA(attribute), address, 4) == 0;
    } else if (attribute->rta_type == NDA_LLADDR && size == 6) {
      std::memcpy(found, RTA_DATA(attribute), 6);
      haveMac = true;
    }
  }
  if (!sameAddress || !haveMac) return false;
  static const BYTE kNoMac[6] = {};
  // An all-zero link-layer address counts as none; mac is written only once every check has
  // passed.
  if (std::memcmp(found, kNoMac, 6) == 0) return false;
  std::memcpy(mac, found, 6);
  return true;
}

}  // namespace

BOOL FindNeighbourMac(const BYTE address[4], int interfaceIndex, BYTE mac[6]) {
  NetlinkSocket route;
  if (route.fd() < 0) return FALSE;
  timeval limit{2, 0};
  setsockopt(route.fd(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
  struct {
    nlmsghdr header;
    ndmsg body;
  } request{};
  request.header.nlmsg_len = NLMSG_LENGTH(sizeof(ndmsg));
  request.header.nlmsg_type = RTM_GETNEIGH;
  request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  request.header.nlmsg_seq = 1;
  request.body.ndm_family = AF_INET;
  // nl_pid stays 0, which addresses the kernel.
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (sendto(route.fd(), &request, request.header.nlmsg_len, 0,
             reinterpret_cast<const sockaddr*>(&kernel), sizeof(kernel)) < 0) {
    return FALSE;
  }
  alignas(nlmsghdr) char buffer[16384];
  bool known = false;
  for (int read = 0; read < kMaxReads; ++read) {
    ssize_t got = recv(route.fd(), buffer, sizeof(buffer), 0);
    // A timeout, too, discards a match already found, so mac may have been written although the
    // result is FALSE.
    if (got <= 0) return FALSE;
    int left = int(got);
    for (const nlmsghdr* header = reinterpret_cast<const nlmsghdr*>(buffer); NLMSG_OK(header, left);
         header = NLMSG_NEXT(header, left)) {
      if (header->nlmsg_type == NLMSG_DONE) return known ? TRUE : FALSE;
      if (header->nlmsg_type == NLMSG_ERROR) return FALSE;
      // The first match wins; later entries are still read through to NLMSG_DONE.
      if (!known && MatchEntry(header, address, interfaceIndex, mac)) known = true;
    }
  }
  return known ? TRUE : FALSE;
}
