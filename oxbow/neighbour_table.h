// The kernel's neighbour table, asked over netlink (RTM_GETNEIGH) for a device's MAC address.
#pragma once

#include "oxbow/oxbow_types.h"

// The link-layer address that the kernel knows for the IPv4 address (network order) on the
// interface (0: any), from an entry that has one (not incomplete or failed). FALSE when none
// is known or the table cannot be read.
BOOL FindNeighbourMac(const BYTE address[4], int interfaceIndex, BYTE mac[6]);
