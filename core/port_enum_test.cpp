// Tests of port enumeration: sizes, string packing and the EnumPortsW buffer layout.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/monitor.h"
#include "core/port_list.h"
#include "core/port_test_support.h"
#include "transport/lpr_port.h"
#include "transport/raw_port.h"

namespace {

using PortEnum = PortListTest;

void AddPort(const char16_t* name, DWORD protocol) {
  // Every kind's settings record starts with fields that a zero record fills harmlessly.
  alignas(8) static const BYTE zeros[16384] = {};
  SplSemLock lock;
  ASSERT_TRUE(CreatePortEntry(zeros, name, protocol));
}

TEST_F(PortEnum, PortSizes) {
  AddPort(u"A", kProtocolRaw);
  IniPort* port = pIniFirstPort;
  // Structures of this platform (64-bit pointers) plus the strings with terminators.
  EXPECT_EQ(GetPortSize(port, 1), sizeof(PORT_INFO_1W) + 2 * 2);
  EXPECT_EQ(GetPortSize(port, 2),
            sizeof(PORT_INFO_2W) + (1 + 13 + 17 + 3) * 2);  // "Harbrane Port", "Harbrane Raw Port"
  EXPECT_EQ(GetPortSize(port, 3), 0u);
}

TEST_F(PortEnum, PackStringsFillsFromTheEndDownwards) {
  struct Fields {
    char16_t* first;
    char16_t* second;
    char16_t* third;
  } fields{};
  alignas(8) BYTE buffer[64] = {};
  const char16_t* sources[] = {u"ab", nullptr, u"c"};
  const DWORD offsets[] = {offsetof(Fields, first), offsetof(Fields, second),
                           offsetof(Fields, third), 0xFFFFFFFF};
  BYTE* end = PackStrings(sources, reinterpret_cast<BYTE*>(&fields), offsets, buffer + 64);
  EXPECT_EQ(end, buffer + 64 - 6 - 4);
  EXPECT_EQ(reinterpret_cast<BYTE*>(fields.first), buffer + 58);
  EXPECT_EQ(fields.second, nullptr);
  EXPECT_EQ(reinterpret_cast<BYTE*>(fields.third), buffer + 54);
  EXPECT_EQ(std::u16string(fields.first), u"ab");
  EXPECT_EQ(std::u16string(fields.third), u"c");
}

TEST_F(PortEnum, SizingEmptyListAndLevels) {
  DWORD needed = 99;
  DWORD returned = 99;
  // No ports: any level succeeds with nothing.
  EXPECT_TRUE(EnumPortsW(nullptr, 7, nullptr, 0, &needed, &returned));
  EXPECT_EQ(needed, 0u);
  EXPECT_EQ(returned, 0u);

  AddPort(u"LPT_A", kProtocolRaw);
  AddPort(u"Q", kProtocolLpr);
  SetLastError(0);
  EXPECT_FALSE(EnumPortsW(nullptr, 2, nullptr, 0, &needed, &returned));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(needed, GetPortSize(pIniFirstPort, 2) + GetPortSize(pIniFirstPort->next, 2));

  std::vector<BYTE> buffer(needed - 1);
  EXPECT_FALSE(EnumPortsW(nullptr, 2, buffer.data(), needed - 1, &needed, &returned));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

  buffer.resize(4096);
  EXPECT_FALSE(EnumPortsW(nullptr, 3, buffer.data(), 4096, &needed, &returned));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
}

TEST_F(PortEnum, LevelTwoLayoutInListOrder) {
  AddPort(u"P2", kProtocolIpp);
  AddPort(u"PORT_LONGNAME", kProtocolLpr);
  AddPort(u"MAIL", kProtocolSmtp);
  DWORD needed = 0;
  DWORD returned = 0;
  EnumPortsW(nullptr, 2, nullptr, 0, &needed, &returned);
  // The exact size is enough, and every byte written lies inside it.
  std::vector<BYTE> buffer(needed + 64, 0xEE);
  ASSERT_TRUE(EnumPortsW(nullptr, 2, buffer.data(), needed, &needed, &returned));
  ASSERT_EQ(returned, 3u);
  for (size_t i = needed; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xEE) << i;

  auto* ports = reinterpret_cast<PORT_INFO_2W*>(buffer.data());
  const char16_t* names[] = {u"PORT_LONGNAME", u"MAIL", u"P2"};
  const char16_t* descriptions[] = {u"Harbrane LPR Port", u"Harbrane E-Mail Port",
                                    u"Harbrane IPP Port"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(std::u16string(ports[i].pPortName), names[i]);
    EXPECT_EQ(std::u16string(ports[i].pMonitorName), u"Harbrane Port");
    EXPECT_EQ(std::u16string(ports[i].pDescription), descriptions[i]);
    EXPECT_EQ(ports[i].fPortType, PORT_TYPE_WRITE);
    EXPECT_EQ(ports[i].Reserved, 0u);
    // Strings lie after the structures; those of later ports below those of earlier ones.
    EXPECT_GE(reinterpret_cast<BYTE*>(ports[i].pDescription),
              buffer.data() + 3 * sizeof(PORT_INFO_2W));
    if (i > 0) {
      EXPECT_LT(ports[i].pPortName, ports[i - 1].pDescription);
    }
  }
  // The first port's name is the last string of the buffer.
  EXPECT_EQ(reinterpret_cast<BYTE*>(ports[0].pPortName), buffer.data() + needed - 28);
}

TEST_F(PortEnum, LevelOneNames) {
  AddPort(u"A", kProtocolRaw);
  AddPort(u"BB", kProtocolRaw);
  DWORD needed = 0;
  DWORD returned = 0;
  EnumPortsW(nullptr, 1, nullptr, 0, &needed, &returned);
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(EnumPortsW(nullptr, 1, buffer.data(), needed, &needed, &returned));
  ASSERT_EQ(returned, 2u);
  auto* ports = reinterpret_cast<PORT_INFO_1W*>(buffer.data());
  EXPECT_EQ(std::u16string(ports[0].pName), u"BB");
  EXPECT_EQ(std::u16string(ports[1].pName), u"A");
}

}  // namespace
