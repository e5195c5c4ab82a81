// The process-wide device list: one entry per MAC address, handed out for the caller to fill.
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>

#include "oxbow/oxbow.h"

static_assert(std::is_same_v<decltype(&InitalizeList), InitalizeListFunction>);
static_assert(std::is_same_v<decltype(&ReleaseList), ReleaseListFunction>);
static_assert(std::is_same_v<decltype(&NewList), NewListFunction>);
static_assert(std::is_same_v<decltype(&FindFromKeyList), FindFromKeyListFunction>);

namespace {

using MacKey = std::array<BYTE, 6>;

// Entries live on the heap so that the addresses given out stay put while the list grows.
std::mutex gListLock;
std::optional<std::map<MacKey, std::unique_ptr<DeviceListEntry>>> gList;  // GUARDED_BY gListLock

MacKey KeyOf(const BYTE* mac) {
  MacKey key;
  std::memcpy(key.data(), mac, key.size());
  return key;
}

}  // namespace

BOOL InitalizeList() {
  std::lock_guard<std::mutex> lock(gListLock);
  gList.emplace();
  return TRUE;
}

BOOL ReleaseList() {
  std::lock_guard<std::mutex> lock(gListLock);
  if (!gList) return FALSE;
  gList.reset();
  return TRUE;
}

DeviceListEntry* NewList(const BYTE* mac) {
  if (!mac) return nullptr;
  MacKey key = KeyOf(mac);
  std::lock_guard<std::mutex> lock(gListLock);
  if (!gList) return nullptr;
  if (auto found = gList->find(key); found != gList->end()) return found->second.get();
  if (gList->size() >= kMaxListEntries) return nullptr;
  auto entry = std::make_unique<DeviceListEntry>();
  std::memcpy(entry->mac, key.data(), key.size());
  DeviceListEntry* given = entry.get();
  gList->emplace(key, std::move(entry));
  return given;
}

BOOL FindFromKeyList(const BYTE* mac) {
  if (!mac) return FALSE;
  MacKey key = KeyOf(mac);
  std::lock_guard<std::mutex> lock(gListLock);
  return gList && gList->count(key) ? TRUE : FALSE;
}
