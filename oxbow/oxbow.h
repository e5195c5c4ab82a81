// The operations that the discovery list library exports, by these C names only. The
// library keeps one device list per process and one event channel; every operation may be
// called from any thread.
#pragma once

#include "oxbow/oxbow_types.h"

#define OXBOW_EXPORT extern "C" __attribute__((visibility("default")))

// The device list.

// The most devices the list keeps.
inline constexpr size_t kMaxListEntries = 4096;

// Starts an empty list (an earlier one is emptied); TRUE.
OXBOW_EXPORT BOOL InitalizeList();
// Frees the list and every entry given out; FALSE when there was none.
OXBOW_EXPORT BOOL ReleaseList();
// The entry for the 6-byte MAC address: a new zero-filled one with the MAC address at its
// place, or the device's earlier entry, to be filled again. Null without a list, for a null
// address, or for a new device once the list holds kMaxListEntries. An entry stays valid,
// at the same address, until the list is released or started again.
OXBOW_EXPORT DeviceListEntry* NewList(const BYTE* mac);
// TRUE when NewList gave out an entry for the 6-byte MAC address since the list started.
OXBOW_EXPORT BOOL FindFromKeyList(const BYTE* mac);

// The event channel. While it is open, the library is a client of the local avahi-daemon
// (over the D-Bus system bus) and reports each printer that DNS-SD finds on the local links
// (services _ipp._tcp, _ipps._tcp, _printer._tcp and _pdl-datastream._tcp over IPv4) with
// kDeviceFoundEvent, once per device and opening: the service's name, its IPv4 address and
// its MAC address (the neighbour table's, else derived; see device_identity.h); the record's
// two further values are 0. The callback runs on the library's own thread; it must not wait
// on a thread that may call CloseSockMFP meanwhile.

// Sets how events are reported: only kEventsByCallback, with the callback (null stops the
// reports). kChannelSuccess, or kChannelFailure for another mode (the earlier setting stays).
OXBOW_EXPORT LONG SetASyncEventMFP(HWND window, int mode, DiscoveryEventCallback callback);
// Opens the channel: connects to avahi-daemon (one open already stays open). kChannelSuccess,
// or kChannelFailure at once when no daemon answers; the channel then stays closed.
OXBOW_EXPORT LONG OpenSockMFP(HWND window);
// Asks for discovery on the local network (null: browsing starts and goes on until the
// close) or at a 4-byte IPv4 broadcast address in network order, which adds nothing: DNS-SD
// reaches only the local links. kChannelSuccess while the channel is open (and, for the local
// network, browsing), else kChannelFailure.
OXBOW_EXPORT LONG SendDiscoverMFP(HWND window, const BYTE* address);
// Closes the channel (a closed one stays closed): browsing stops, the client disconnects and
// a report under way ends before it returns; no callback runs after it. kChannelSuccess.
OXBOW_EXPORT LONG CloseSockMFP();
