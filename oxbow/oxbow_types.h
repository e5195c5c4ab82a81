// The discovery list library's records, its operations' types and names, shared by the
// library and by the monitor, which loads it by name and never links it.
#pragma once

#include <cstddef>

#include "platform/win_types.h"

// The library's file, looked for by name in the monitor's install folder.
inline constexpr char16_t kDiscoveryLibraryName[] = u"liboxbow32u.so";

// A device the library found, as it hands it to the event callback. Byte arrays throughout:
// the address and the two values sit at offsets that are not multiples of four.
struct DiscoveredDevice {
  char name[16];        // 8-bit text, NUL-terminated when shorter
  BYTE mac[6];          // the device's key in the list
  BYTE address[4];      // IPv4, network order
  BYTE firstValue[4];   // two 32-bit values of the library's own,
  BYTE secondValue[4];  // copied by the monitor without reading them
};
static_assert(sizeof(DiscoveredDevice) == 34);
static_assert(offsetof(DiscoveredDevice, name) == 0);
static_assert(offsetof(DiscoveredDevice, mac) == 16);
static_assert(offsetof(DiscoveredDevice, address) == 22);
static_assert(offsetof(DiscoveredDevice, firstValue) == 26);
static_assert(offsetof(DiscoveredDevice, secondValue) == 30);

// An entry of the library's device list: NewList gives it out, the caller fills it from a
// DiscoveredDevice. The first 14 bytes are the library's.
struct DeviceListEntry {
  BYTE reserved[14];
  BYTE mac[6];
  char name[16];    // at most 16 bytes, as strncpy leaves them
  BYTE address[4];  // IPv4, network order
  BYTE firstValue[4];
  BYTE secondValue[4];
};
static_assert(sizeof(DeviceListEntry) == 48);
static_assert(offsetof(DeviceListEntry, mac) == 14);
static_assert(offsetof(DeviceListEntry, name) == 20);
static_assert(offsetof(DeviceListEntry, address) == 36);
static_assert(offsetof(DeviceListEntry, firstValue) == 40);
static_assert(offsetof(DeviceListEntry, secondValue) == 44);

// The event of a device found: the low 16 bits of the callback's first argument.
inline constexpr DWORD kDeviceFoundEvent = 0x8004;
// The one event mode of SetASyncEventMFP: events go to the callback.
inline constexpr int kEventsByCallback = 2;
// Results of the channel operations.
inline constexpr LONG kChannelSuccess = 0;
inline constexpr LONG kChannelFailure = -1;

// The event callback: event, a reserved value, the device (for kDeviceFoundEvent), the
// window given to SetASyncEventMFP, a reserved value, and the sender's address (the address
// family in the low 16 bits, the port in network order in the high 16 bits). Returns 0.
using DiscoveryEventCallback = LONG (*)(DWORD event, DWORD reserved, const DiscoveredDevice* device,
                                        HWND window, DWORD reserved2, DWORD address);

using InitalizeListFunction = BOOL (*)();
using ReleaseListFunction = BOOL (*)();
using SetASyncEventMFPFunction = LONG (*)(HWND window, int mode, DiscoveryEventCallback callback);
using OpenSockMFPFunction = LONG (*)(HWND window);
using SendDiscoverMFPFunction = LONG (*)(HWND window, const BYTE* address);
using CloseSockMFPFunction = LONG (*)();
using NewListFunction = DeviceListEntry* (*)(const BYTE* mac);
using FindFromKeyListFunction = BOOL (*)(const BYTE* mac);
