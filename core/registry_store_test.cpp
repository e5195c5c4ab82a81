// Tests of the port registry store: creating, reading, loading and deleting port keys.
#include "core/registry_store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/port_test_support.h"
#include "transport/lpr_port.h"
#include "transport/raw_port.h"

namespace {

using RegistryStore = PortListTest;

// A port key made by hand, as another process or an older version may have left it.
void StorePortKey(const char16_t* name, const DWORD* printMode) {
  // CreateRegPortInfo can't build these cases: it refuses an unknown kind and always writes
  // PrintMode.
  RegKey key;
  ASSERT_EQ(CreateRegKey(HKEY_LOCAL_MACHINE, PortKeyPath(name).c_str(), KEY_ALL_ACCESS, key.put(),
                         nullptr),
            ERROR_SUCCESS);
  // A null printMode leaves the key without the value, the case in which CreateRegPortEntry falls
  // back to protocol 0.
  if (printMode) {
    ASSERT_TRUE(RegSetDWORD(key.get(), u"PrintMode", *printMode));
  }
}

// The result of ReadRegistry is dropped; a port whose key can't be opened comes back as
// 0xDEADBEEF, which no expectation here mistakes for a stored 0 or 1.
DWORD ReadPortDword(const char16_t* name, const char16_t* value) {
  DWORD data = 0xDEADBEEF;
  DWORD size = sizeof(data);
  DWORD type = 0;
  ReadRegistry(HKEY_LOCAL_MACHINE, PortKeyPath(name).c_str(), value, &data, &size, &type);
  return data;
}

TEST_F(RegistryStore, LoadingTakesEveryUsableKeyOnce) {
  const DWORD raw = kProtocolRaw, ipp = kProtocolIpp, seven = 7;
  StorePortKey(u"NoMode", nullptr);
  // 7 is not below kProtocolCount, so CreateRegPortEntry returns FALSE; EnumWinIniPorts ignores
  // that result and goes on with the keys after it.
  StorePortKey(u"Broken", &seven);
  StorePortKey(u"NET1", &raw);
  // The colon doesn't make another port: only NET1 is expected in the list, and it keeps the raw
  // kind of the key stored first.
  StorePortKey(u"NET1:", &ipp);
  StorePortKey(u"Web", &ipp);
  {
    // EnumWinIniPorts requires SpoolerSection; the block gives it up again before ListNames runs.
    SplSemLock lock;
    EnumWinIniPorts();
    EnumWinIniPorts();  // a second pass finds everything already there
  }
  EXPECT_EQ(ListNames(), (std::vector<std::u16string>{u"NoMode", u"NET1", u"Web"}));
  SplSemLock lock;
  EXPECT_EQ(FindIniKey(pIniFirstPort, u"NoMode")->protocol, kProtocolLpr);
  EXPECT_EQ(FindIniKey(pIniFirstPort, u"NET1")->protocol, kProtocolRaw);
  EXPECT_EQ(FindIniKey(pIniFirstPort, u"Web")->protocol, kProtocolIpp);
  // The settings of a port whose kind is unknown can't be read either.
  IniPort* port = FindIniKey(pIniFirstPort, u"NET1");
  EXPECT_FALSE(GetRegPortInfo(port, u"Broken"));
  // GetRegPortInfo reads PrintMode into a local and checks its range before storing it, so the
  // refused 7 never reaches the record.
  EXPECT_EQ(port->protocol, kProtocolRaw);
}

TEST_F(RegistryStore, NothingStoredLoadsNothing) {
  SplSemLock lock;
  EnumWinIniPorts();
  EXPECT_EQ(pIniFirstPort, nullptr);
}

TEST_F(RegistryStore, NewKeyGetsCommonAndKindValues) {
  RawPort raw{};
  // 18 bytes are the 8 characters and the terminator, 2 bytes each.
  std::memcpy(raw.hostName, u"10.0.0.5", 18);
  raw.portNumber = 9101;
  ASSERT_TRUE(CreateRegPortInfo(&raw, u"R1", kProtocolRaw));
  EXPECT_EQ(ReadPortDword(u"R1", u"PrintMode"), kProtocolRaw);
  EXPECT_EQ(ReadPortDword(u"R1", u"NonSpool"), 0u);
  // CreateRegPortInfo itself writes only PrintMode and NonSpool; Timeout and PortNum come from the
  // raw kind's createRegPort.
  EXPECT_EQ(ReadPortDword(u"R1", u"Timeout"), 900000u);
  EXPECT_EQ(ReadPortDword(u"R1", u"PortNum"), 9101u);
  // Strings are stored without their terminator.
  char16_t host[40] = {};
  // Goes in as the buffer's 80 bytes and comes back as the bytes stored: 8 characters x 2 = 16.
  // The zeroed buffer supplies the terminator for the comparison below.
  DWORD size = sizeof(host);
  DWORD type = 0;
  ASSERT_TRUE(ReadRegistry(HKEY_LOCAL_MACHINE, PortKeyPath(u"R1").c_str(), u"HostName", host, &size,
                           &type));
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, 16u);
  EXPECT_EQ(std::u16string(host), u"10.0.0.5");

  // A protocol of 4 or more creates nothing.
  EXPECT_FALSE(CreateRegPortInfo(&raw, u"R2", 4));
  // The protocol is checked before the transaction starts, so not even an empty key may be left.
  RegKey key;
  EXPECT_EQ(OpenRegKey(HKEY_LOCAL_MACHINE, PortKeyPath(u"R2").c_str(), KEY_READ, key.put()),
            ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryStore, ExistingKeyIsLeftUntouched) {
  LprPort lpr{};
  std::memcpy(lpr.hostName, u"old", 6);
  std::memcpy(lpr.queueName, u"lp", 4);
  ASSERT_TRUE(CreateRegPortInfo(&lpr, u"L1", kProtocolLpr));
  // The bytes are the DWORD 1 in little-endian order. Creation stores 0 here, so a 1 that survives
  // proves the second call rewrote nothing.
  ASSERT_TRUE(WriteRegistry(PortKeyPath(u"L1").c_str(), u"NonSpool", "\1\0\0\0", 4, REG_DWORD));
  RawPort raw{};
  std::memcpy(raw.hostName, u"new", 6);
  // Cleared first, so that the code checked below can only come from the failing call.
  SetLastError(0);
  // Key names ignore case: "l1" opens the existing L1, the disposition is not REG_CREATED_NEW_KEY,
  // and the transaction stops before its first write.
  EXPECT_FALSE(CreateRegPortInfo(&raw, u"l1", kProtocolRaw));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(ReadPortDword(u"L1", u"PrintMode"), kProtocolLpr);
  EXPECT_EQ(ReadPortDword(u"L1", u"NonSpool"), 1u);
  EXPECT_EQ(ReadPortDword(u"L1", u"PortNum"), 0u);
}

TEST_F(RegistryStore, ReadingRefreshesTheRecordAndKeepsWhatIsMissing) {
  RawPort raw{};
  std::memcpy(raw.hostName, u"printer", 16);
  raw.portNumber = 9200;
  ASSERT_TRUE(CreateRegPortInfo(&raw, u"R", kProtocolRaw));
  IniPort* port;
  {
    SplSemLock lock;
    port = CreatePortEntry(&raw, u"R", kProtocolRaw);
  }
  ASSERT_TRUE(port);
  // The record starts with the kind's defaults, not with the stored values.
  EXPECT_EQ(static_cast<RawPort*>(port->settings)->portNumber, 9100);
  ASSERT_TRUE(WriteRegistry(PortKeyPath(u"R").c_str(), u"NonSpool", "\1\0\0\0", 4, REG_DWORD));
  ASSERT_TRUE(GetRegPortInfo(port, u"R"));
  EXPECT_EQ(static_cast<RawPort*>(port->settings)->portNumber, 9200);
  EXPECT_EQ(port->nonSpool, 1u);
  EXPECT_EQ(port->timeout, 900000u);

  // Values that are missing leave the record as it was.
  {
    RegKey key;
    ASSERT_EQ(OpenRegKey(HKEY_LOCAL_MACHINE, PortKeyPath(u"R").c_str(), KEY_ALL_ACCESS, key.put()),
              ERROR_SUCCESS);
    ASSERT_EQ(DeleteRegValue(key.get(), u"PortNum"), ERROR_SUCCESS);
    ASSERT_EQ(DeleteRegValue(key.get(), u"Timeout"), ERROR_SUCCESS);
  }
  // Neither the stored 900000 nor 0, so a fallback to either would show. RegGetDWORD assigns only
  // after a successful query.
  port->timeout = 1234;
  ASSERT_TRUE(GetRegPortInfo(port, u"R"));
  EXPECT_EQ(static_cast<RawPort*>(port->settings)->portNumber, 9200);
  EXPECT_EQ(port->timeout, 1234u);
  EXPECT_FALSE(GetRegPortInfo(port, u"Missing"));
}

TEST_F(RegistryStore, DeleteRemovesTheKey) {
  RawPort raw{};
  ASSERT_TRUE(CreateRegPortInfo(&raw, u"Gone", kProtocolRaw));
  // The other case of the name must reach the same key; the second delete then finds nothing and
  // fails.
  EXPECT_TRUE(DeleteRegPortInfo(u"GONE"));
  EXPECT_FALSE(DeleteRegPortInfo(u"Gone"));
  RegKey key;
  EXPECT_NE(OpenRegKey(HKEY_LOCAL_MACHINE, PortKeyPath(u"Gone").c_str(), KEY_READ, key.put()),
            ERROR_SUCCESS);
}

TEST_F(RegistryStore, DwordAndStringHelpers) {
  RegKey key;
  ASSERT_EQ(CreateRegKey(HKEY_LOCAL_MACHINE, u"T", KEY_ALL_ACCESS, key.put(), nullptr),
            ERROR_SUCCESS);
  DWORD value = 77;
  EXPECT_FALSE(RegGetDWORD(key.get(), u"Missing", &value));
  EXPECT_EQ(value, 77u);
  ASSERT_TRUE(RegSetDWORD(key.get(), u"D", 0xFFFFFFFF));
  EXPECT_TRUE(RegGetDWORD(key.get(), u"D", &value));
  EXPECT_EQ(value, 0xFFFFFFFFu);

  // A string that fills its field loses its last character to the terminator; one longer
  // than the field leaves the field as it was.
  char16_t field[4] = u"xyz";
  ASSERT_TRUE(RegSetString(key.get(), u"Fits", u"abcd"));
  // The field has 8 bytes, 4 units. "abcd" is stored as exactly 8 bytes, so the query succeeds,
  // and units is cut from 4 to 3 to make room for the terminator.
  EXPECT_TRUE(RegGetString(key.get(), u"Fits", field, sizeof(field)));
  EXPECT_EQ(std::u16string(field), u"abc");
  ASSERT_TRUE(RegSetString(key.get(), u"Long", u"abcdefgh"));
  // 16 stored bytes exceed the 8 offered, so the query fails before CopyWide and the earlier "abc"
  // stays.
  EXPECT_FALSE(RegGetString(key.get(), u"Long", field, sizeof(field)));
  EXPECT_EQ(std::u16string(field), u"abc");
  ASSERT_TRUE(RegSetString(key.get(), u"Empty", u""));
  // An empty value is not a missing one: the query succeeds with 0 bytes and the field is cleared.
  EXPECT_TRUE(RegGetString(key.get(), u"Empty", field, sizeof(field)));
  EXPECT_EQ(std::u16string(field), u"");
}

TEST(Myatol, Cases) {
  // In base 8 the 9 ends the number: "129" gives 1 x 8 + 2 = 10, and "19x" gives 1 because the x
  // is not reached, while "12x" in base 10 is refused. "ffffffff" fills all 32 bits, which read as
  // a signed LONG are -1.
  struct Case {
    const char16_t* text;
    int base;
    LONG value;
  } cases[] = {
      {u"1f", 16, 31},  {u"1F", 16, 31},
      {u"12x", 10, -1}, {u"129", 8, 10},
      {u"", 10, 0},     {u"5", 0, -1},
      {u"5", -3, -1},   {u"65535", 10, 65535},
      {u"19x", 8, 1},   {u" 1", 10, -1},
      {u"-1", 10, -1},  {u"ffffffff", 16, -1},
      {u"101", 2, 5},   {u"2147483647", 10, 2147483647},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Myatol(c.text, c.base), c.value)
        << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)) << " base "
        << c.base;
  }
  // Kept out of the table, whose failure message measures the text and so needs a real string.
  EXPECT_EQ(Myatol(nullptr, 10), -1);
}

}  // namespace
