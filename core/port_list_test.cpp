// Tests of the port list: order, look-up, creation and deletion.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "core/port_list.h"
#include "core/port_test_support.h"
#include "transport/raw_port.h"

namespace {

IniPort* AddRawPort(const char16_t* name) {
  RawPort settings{};
  SplSemLock lock;
  return CreatePortEntry(&settings, name, kProtocolRaw);
}

using PortList = PortListTest;

TEST_F(PortList, OrderedByNameLengthLongestFirstEqualLengthsInAddingOrder) {
  ASSERT_TRUE(AddRawPort(u"LPT_A"));
  ASSERT_TRUE(AddRawPort(u"PORT_LONGNAME"));
  ASSERT_TRUE(AddRawPort(u"P2"));
  EXPECT_EQ(ListNames(), (std::vector<std::u16string>{u"PORT_LONGNAME", u"LPT_A", u"P2"}));
  ASSERT_TRUE(AddRawPort(u"LPT_B"));
  EXPECT_EQ(ListNames(),
            (std::vector<std::u16string>{u"PORT_LONGNAME", u"LPT_A", u"LPT_B", u"P2"}));
}

// The list keeps its order and its look-up through any mix of additions and deletions.
TEST_F(PortList, OrderAndLookupSurviveMixedAddsAndDeletes) {
  std::mt19937 random(7);
  std::vector<std::u16string> model;  // expected list, maintained by the rule itself
  for (int step = 0; step < 600; ++step) {
    if (!model.empty() && random() % 3 == 0) {
      std::u16string victim = model[random() % model.size()];
      SplSemLock lock;
      ASSERT_TRUE(DeletePortEntry(victim.c_str()));
      model.erase(std::find(model.begin(), model.end(), victim));
      continue;
    }
    std::u16string name(1 + random() % 6, u'x');
    for (char16_t& c : name) c = char16_t(u'a' + random() % 4);
    if (std::find(model.begin(), model.end(), name) != model.end()) continue;
    ASSERT_TRUE(AddRawPort(name.c_str()));
    auto at = std::find_if(model.begin(), model.end(),
                           [&](const std::u16string& other) { return other.size() < name.size(); });
    model.insert(at, name);
  }
  EXPECT_EQ(ListNames(), model);
  SplSemLock lock;
  for (const std::u16string& name : model) {
    IniPort* found = FindIniKey(pIniFirstPort, name.c_str());
    ASSERT_TRUE(found);
    EXPECT_EQ(std::u16string(found->name), name);
  }
}

TEST_F(PortList, RecordLayout) {
  IniPort* port = AddRawPort(u"LPT_A");
  ASSERT_TRUE(port);
  EXPECT_EQ(port->signature, 0x5450u);
  EXPECT_EQ(port->size, sizeof(IniPort) + 6 * sizeof(char16_t));
  EXPECT_EQ(port->name, InlinePortName(port));
  EXPECT_EQ(port->socket, INVALID_SOCKET);
  EXPECT_EQ(port->protocol, kProtocolRaw);
  EXPECT_EQ(port->nonSpool, 0u);
  EXPECT_EQ(port->timeout, kRawDefaultTimeout);
}

TEST_F(PortList, FindPortFromListTogglesTheTrailingColon) {
  ASSERT_TRUE(AddRawPort(u"NET1"));
  ASSERT_TRUE(AddRawPort(u"LPT2:"));
  struct Case {
    const char16_t* query;
    const char16_t* found;  // null: nothing found
  } cases[] = {
      {u"NET1", u"NET1"},  {u"NET1:", u"NET1"},  {u"net1:", u"NET1"},
      {u"LPT2", u"LPT2:"}, {u"lpt2:", u"LPT2:"}, {u"NET1::", nullptr},
      {u"", nullptr},      {nullptr, nullptr},   {u":", nullptr},
  };
  SplSemLock lock;
  for (const Case& c : cases) {
    IniPort* port = FindPortFromList(pIniFirstPort, c.query);
    if (!c.found) {
      EXPECT_EQ(port, nullptr);
    } else {
      ASSERT_NE(port, nullptr);
      EXPECT_EQ(std::u16string(port->name), c.found);
    }
  }
  // FindIniKey itself is exact up to letter case.
  EXPECT_EQ(FindIniKey(pIniFirstPort, u"NET1:"), nullptr);
  EXPECT_NE(FindIniKey(pIniFirstPort, u"net1"), nullptr);
  // A search from a later record does not see the ones before it.
  IniPort* second = pIniFirstPort->next;
  EXPECT_EQ(FindIniKey(second, pIniFirstPort->name), nullptr);
}

TEST_F(PortList, CreationRefusals) {
  RawPort settings{};
  SplSemLock lock;
  EXPECT_EQ(CreatePortEntry(&settings, u"P", 4), nullptr);
  EXPECT_EQ(pIniFirstPort, nullptr);
  ASSERT_NE(CreatePortEntry(&settings, u"Same", kProtocolRaw), nullptr);
  // A second record under an equal name would make look-ups ambiguous.
  EXPECT_EQ(CreatePortEntry(&settings, u"SAME", kProtocolRaw), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(ListNames(), (std::vector<std::u16string>{u"Same"}));
}

TEST_F(PortList, DeleteUnknownPortReportsUnknownPort) {
  ASSERT_TRUE(AddRawPort(u"A"));
  SplSemLock lock;
  SetLastError(0);
  EXPECT_FALSE(DeletePortEntry(u"B"));
  EXPECT_EQ(GetLastError(), ERROR_UNKNOWN_PORT);
  EXPECT_TRUE(DeletePortEntry(u"a"));
  EXPECT_EQ(pIniFirstPort, nullptr);
}

}  // namespace
