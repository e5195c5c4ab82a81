// Tests of the device list: one entry per MAC address, kept until the list is released.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <thread>
#include <vector>

#include "oxbow/oxbow.h"

namespace {

using Mac = std::array<BYTE, 6>;

Mac MacOf(unsigned number) {
  return {0x00, 0x80, 0x92, BYTE(number >> 16), BYTE(number >> 8), BYTE(number)};
}

// Fills an entry from a device record, as the monitor's callback does.
void FillFrom(DeviceListEntry* entry, const DiscoveredDevice& device) {
  std::memcpy(entry->mac, device.mac, sizeof(entry->mac));
  std::memcpy(entry->name, device.name, sizeof(entry->name));
  std::memcpy(entry->address, device.address, sizeof(entry->address));
  std::memcpy(entry->firstValue, device.firstValue, sizeof(entry->firstValue));
  std::memcpy(entry->secondValue, device.secondValue, sizeof(entry->secondValue));
}

class DeviceList : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(InitalizeList()); }
  void TearDown() override { ReleaseList(); }
};

TEST_F(DeviceList, KeepsOneEntryPerDeviceAndFindsIt) {
  Mac first = MacOf(1), second = MacOf(2), neighbour = MacOf(3);
  EXPECT_FALSE(FindFromKeyList(first.data()));

  DeviceListEntry* entry = NewList(first.data());
  ASSERT_NE(entry, nullptr);
  // A new entry is zero but for the MAC address at its place.
  DeviceListEntry expected{};
  std::memcpy(expected.mac, first.data(), 6);
  EXPECT_EQ(std::memcmp(entry, &expected, sizeof(expected)), 0);
  EXPECT_TRUE(FindFromKeyList(first.data()));
  EXPECT_FALSE(FindFromKeyList(neighbour.data()));

  DiscoveredDevice device{};
  std::memcpy(device.name, "PRINTER-SIXTEEN!", 16);  // no room for a terminator
  std::memcpy(device.mac, first.data(), 6);
  std::memcpy(device.address, "\xC0\xA8\x01\x17", 4);
  std::memcpy(device.firstValue, "\x01\x02\x03\x04", 4);
  std::memcpy(device.secondValue, "\x05\x06\x07\x08", 4);
  FillFrom(entry, device);
  const auto* bytes = reinterpret_cast<const BYTE*>(entry);
  EXPECT_EQ(std::memcmp(bytes + 20,
                        "PRINTER-SIXTEEN!\xC0\xA8\x01\x17\x01\x02\x03\x04\x05\x06\x07\x08", 28),
            0);

  // The same device again: its entry, filled as it was, to be filled again.
  EXPECT_EQ(NewList(first.data()), entry);
  EXPECT_EQ(std::memcmp(entry->name, "PRINTER-SIXTEEN!", 16), 0);

  DeviceListEntry* other = NewList(second.data());
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other, entry);
  EXPECT_TRUE(FindFromKeyList(first.data()));
  EXPECT_TRUE(FindFromKeyList(second.data()));

  // The list keeps its own key: what a caller writes over the entry does not move it.
  std::memcpy(other->mac, neighbour.data(), 6);
  EXPECT_TRUE(FindFromKeyList(second.data()));
  EXPECT_FALSE(FindFromKeyList(neighbour.data()));
}

TEST_F(DeviceList, NothingIsKeptWithoutAListOrAnAddress) {
  Mac mac = MacOf(7);
  EXPECT_EQ(NewList(nullptr), nullptr);
  EXPECT_FALSE(FindFromKeyList(nullptr));
  ASSERT_NE(NewList(mac.data()), nullptr);

  // Started again, the list is empty.
  EXPECT_TRUE(InitalizeList());
  EXPECT_FALSE(FindFromKeyList(mac.data()));
  ASSERT_NE(NewList(mac.data()), nullptr);

  EXPECT_TRUE(ReleaseList());
  EXPECT_FALSE(FindFromKeyList(mac.data()));
  EXPECT_EQ(NewList(mac.data()), nullptr);
  EXPECT_FALSE(ReleaseList());

  EXPECT_TRUE(InitalizeList());
  EXPECT_FALSE(FindFromKeyList(mac.data()));
}

TEST_F(DeviceList, HoldsAtMostItsBoundAndEntriesStayPut) {
  std::vector<DeviceListEntry*> entries;
  for (unsigned i = 0; i < kMaxListEntries; ++i) {
    entries.push_back(NewList(MacOf(i).data()));
    ASSERT_NE(entries.back(), nullptr) << i;
    entries.back()->name[0] = char('A' + i % 26);
  }
  EXPECT_EQ(NewList(MacOf(unsigned(kMaxListEntries)).data()), nullptr);
  EXPECT_FALSE(FindFromKeyList(MacOf(unsigned(kMaxListEntries)).data()));
  // A device already known still gets its entry, and no entry moved while the list grew.
  EXPECT_EQ(NewList(MacOf(0).data()), entries[0]);
  for (unsigned i = 0; i < kMaxListEntries; ++i) {
    ASSERT_TRUE(FindFromKeyList(MacOf(i).data())) << i;
    ASSERT_EQ(std::memcmp(entries[i]->mac, MacOf(i).data(), 6), 0) << i;
    ASSERT_EQ(entries[i]->name[0], char('A' + i % 26)) << i;
  }
}

// Devices reported on one thread are looked up on another (run under ThreadSanitizer in CI).
TEST_F(DeviceList, CallersOnSeveralThreads) {
  constexpr unsigned kThreads = 4, kEach = 200;
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (unsigned i = 0; i < kEach; ++i) {
        Mac mac = MacOf(t * kEach + i);
        DeviceListEntry* entry = NewList(mac.data());
        if (entry) entry->name[0] = 'x';
        FindFromKeyList(MacOf((t + 1) % kThreads * kEach + i).data());
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (unsigned n = 0; n < kThreads * kEach; ++n)
    ASSERT_TRUE(FindFromKeyList(MacOf(n).data())) << n;
}

}  // namespace
