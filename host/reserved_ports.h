// Whether this process may send from the reserved source ports that LPR ports use.
#pragma once

#include <string>

// True for root, for a process with CAP_NET_BIND_SERVICE, and where the system lets every
// user bind ports from 721 up (net.ipv4.ip_unprivileged_port_start).
bool CanBindReservedPorts();

// True when the stored port is an LPR port (its "PrintMode" is 0 or missing).
bool IsStoredLprPort(const std::u16string& portName);
