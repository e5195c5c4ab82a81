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

// The event channel. It keeps the window and the callback; it discovers nothing yet, so the
// callback is never called.

// Sets how events are reported: only kEventsByCallback, with the callback (null stops the
// reports). kChannelSuccess, or kChannelFailure for another mode (the earlier setting stays).
OXBOW_EXPORT LONG SetASyncEventMFP(HWND window, int mode, DiscoveryEventCallback callback);
// Opens the channel (one open already stays open); kChannelSuccess.
OXBOW_EXPORT LONG OpenSockMFP(HWND window);
// Asks for discovery on the local network (null) or at a 4-byte IPv4 broadcast address in
// network order. kChannelSuccess while the channel is open, else kChannelFailure.
OXBOW_EXPORT LONG SendDiscoverMFP(HWND window, const BYTE* address);
// Closes the channel (a closed one stays closed); kChannelSuccess.
OXBOW_EXPORT LONG CloseSockMFP();
