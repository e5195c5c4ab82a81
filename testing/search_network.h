// The network of the search tests, made in the calling process's private network namespace
// (testing/private_namespaces.h): this namespace is the searching host on a bridge of the
// local segment 10.61.0.0/24 with two print-server hosts; a router namespace forwards to a
// second segment 10.62.0.0/24 with a third print-server host, directed broadcasts included.
#pragma once

#include <string>

inline constexpr char kSearchHostAddress[] = "10.61.0.1";
inline constexpr char kLocalServerA[] = "10.61.0.2";
inline constexpr char kLocalServerB[] = "10.61.0.3";
inline constexpr char kRemoteServer[] = "10.62.0.2";
inline constexpr char kRemoteBroadcast[] = "10.62.0.255";

// Descriptors of the hosts' network namespaces (the caller may close them).
struct SearchNetwork {
  int localA = -1;
  int localB = -1;
  int router = -1;
  int remote = -1;
};

// The path of a host's namespace descriptor for nsenter and ip ("/proc/<pid>/fd/<fd>").
std::string NamespacePath(int fd);
// The hosts' interfaces on the local segment: the searching host's bridge, and the veth ends
// inside print-server hosts A and B.
inline constexpr char kSearchHostInterface[] = "sb0";
inline constexpr char kLocalServerAInterface[] = "sa1";
inline constexpr char kLocalServerBInterface[] = "sc1";
// Makes the hosts and links. Call after EnterPrivateNetwork, single-threaded.
bool BuildSearchNetwork(SearchNetwork* network, std::string* error);
