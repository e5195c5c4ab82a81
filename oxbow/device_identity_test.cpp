// Tests of the device record's name and of the MAC address derived for a device whose own one
// is unknown.
#include "oxbow/device_identity.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

TEST(DeviceIdentity, NamesAreCutTo16BytesBetweenCharacters) {
  struct Case {
    const char* name;
    const char* kept;  // the bytes kept; the rest of the 16 are zero
  } cases[] = {
      {"", ""},
      {"Lab printer", "Lab printer"},
      {"Exactly sixteen!", "Exactly sixteen!"},
      {"Lab printer of floor three", "Lab printer of f"},
      // "é" is two bytes, the 16th and 17th: it goes whole.
      {"Printer 123456 \xC3\xA9t\xC3\xA9", "Printer 123456 "},
      // A three-byte character ending on the 16th byte stays.
      {"Printer 12345\xE5\x8D\xB0x", "Printer 12345\xE5\x8D\xB0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char out[16];
    std::memset(out, 'X', sizeof(out));
    CutDeviceName(c.name, out);
    char expected[16] = {};
    std::memcpy(expected, c.kept, std::strlen(c.kept));
    EXPECT_EQ(std::memcmp(out, expected, 16), 0) << std::string(out, 16);
  }
}

TEST(DeviceIdentity, DerivedMacIsStableLocalUnicastAndDiffersPerDevice) {
  const BYTE address[4] = {10, 61, 0, 3};
  BYTE first[6], again[6];
  DeriveDeviceMac("printer-b.local", address, first);
  DeriveDeviceMac("printer-b.local", address, again);
  EXPECT_EQ(std::memcmp(first, again, 6), 0);

  // Another host name, another address, or the bytes of one moved to the other: another MAC.
  const BYTE otherAddress[4] = {10, 61, 0, 4};
  std::set<std::string> seen = {std::string(reinterpret_cast<char*>(first), 6)};
  BYTE mac[6];
  DeriveDeviceMac("printer-c.local", address, mac);
  EXPECT_TRUE(seen.insert(std::string(reinterpret_cast<char*>(mac), 6)).second);
  DeriveDeviceMac("printer-b.local", otherAddress, mac);
  EXPECT_TRUE(seen.insert(std::string(reinterpret_cast<char*>(mac), 6)).second);
  const BYTE shifted[4] = {61, 0, 3, 0};
  DeriveDeviceMac("printer-b.local\n", shifted, mac);
  EXPECT_TRUE(seen.insert(std::string(reinterpret_cast<char*>(mac), 6)).second);

  // Many devices of one network: all different, all locally administered unicast addresses.
  for (int host = 0; host < 1000; ++host) {
    const BYTE each[4] = {192, 168, BYTE(host >> 8), BYTE(host)};
    DeriveDeviceMac("printer.local", each, mac);
    ASSERT_EQ(mac[0] & 0x03, 0x02) << host;
    ASSERT_TRUE(seen.insert(std::string(reinterpret_cast<char*>(mac), 6)).second) << host;
  }
}

}  // namespace
