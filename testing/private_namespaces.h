// Namespaces that a test's child process (testing/child_process.h) makes its own: a resolver
// that reads only /etc/hosts, a network of its own, and a silent host on it. Each needs root
// and a single-threaded process; false with *error saying what failed.
#pragma once

#include <string>

// /etc/nsswitch.conf says "hosts: files" for this process alone (a private mount namespace),
// so that no name it looks up can reach DNS.
bool UseFilesOnlyResolver(std::string* error);
// A network namespace of this process's own with its loopback interface up.
bool EnterPrivateNetwork(std::string* error);
// Lets the groups from..to open ICMP datagram sockets in this process's network namespace.
bool SetPingGroupRange(unsigned from, unsigned to, std::string* error);

// A host in a network namespace of its own, reached from this process's (private) network
// through a veth pair: this side kTestHostPeer, the host kTestHostAddress. The host ignores
// echo requests; a raw ICMP socket opened in its namespace sees what arrives there.
inline constexpr char kTestHostAddress[] = "10.77.0.2";
inline constexpr char kTestHostPeer[] = "10.77.0.1";
// Makes the host; *listener receives a raw ICMP socket of the host's namespace (the caller
// closes it). Call after EnterPrivateNetwork.
bool AddSilentTestHost(int* listener, std::string* error);
