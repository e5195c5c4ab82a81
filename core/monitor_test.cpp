// Tests of the monitor's entry points.
#include "core/monitor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/port_list.h"
#include "core/port_test_support.h"
#include "core/registry_store.h"
#include "platform/message_box.h"
#include "platform/spooler.h"
#include "resources/images.h"
#include "transport/raw_port.h"

namespace {

// Message boxes the monitor showed during a test.
std::vector<std::u16string> gShownMessages;
// Takes the place of the real message box: it keeps the text, ignores the other arguments and
// returns IDOK at once, so a test neither blocks nor needs a screen.
int RecordMessage(HWND, const char16_t* text, const char16_t*, UINT) {
  gShownMessages.push_back(text);
  return IDOK;
}

// Fixture that swaps the message-box handler for RecordMessage and puts the earlier one back at
// the end. The list of texts is global and outlives a test, so the constructor empties it before
// the next one counts messages.
class Monitor : public PortListTest {
 protected:
  Monitor() {
    gShownMessages.clear();
    previous_ = SetMessageBoxHandler(RecordMessage);
  }
  ~Monitor() override { SetMessageBoxHandler(previous_); }

  // Builds zero-filled raw settings with port 9100. The copy counts two bytes per character plus
  // the terminator, so u"h" copies 4 bytes; the host has to fit hostName, as the length comes from
  // the text alone.
  static RawPort Raw(const char16_t* host) {
    RawPort raw{};
    std::u16string text(host);
    std::memcpy(raw.hostName, text.c_str(), (text.size() + 1) * 2);
    raw.portNumber = 9100;
    return raw;
  }

  MessageBoxHandler previous_;
};

TEST_F(Monitor, InitializeLoadsStoredPortsAndReturnsTheTable) {
  RawPort raw = Raw(u"10.1.1.1");
  // Stored through CreateRegPortInfo instead of AddPrinterPort, so that finding the name in the
  // list below shows that InitializePrintMonitor loaded it.
  ASSERT_TRUE(CreateRegPortInfo(&raw, u"Stored", kProtocolRaw));
  // Starts without an image table, so the icon and bitmap checks depend on the one that
  // initialization installs.
  SetUiImageTable(nullptr);
  MONITOREX* table = InitializePrintMonitor(nullptr);
  ASSERT_NE(table, nullptr);
  // A view paints the monitor's images from the table it installed.
  EXPECT_EQ(FindUiIcon(IDI_PROMPT_WARNING), FindIcon(IDI_PROMPT_WARNING));
  EXPECT_EQ(FindUiBitmap(IDB_WIZARD), FindBitmap(IDB_WIZARD));
  EXPECT_EQ(table->dwMonitorSize, sizeof(MONITOR));
  EXPECT_EQ(table->Monitor.pfnEnumPorts, EnumPortsW);
  EXPECT_EQ(table->Monitor.pfnOpenPortEx, nullptr);
  EXPECT_EQ(table->Monitor.pfnAddPortEx, nullptr);
  EXPECT_EQ(table->Monitor.pfnDeletePort, DeletePortW);
  EXPECT_EQ(ListNames(), (std::vector<std::u16string>{u"Stored"}));
  EXPECT_TRUE(gShownMessages.empty());
}

TEST_F(Monitor, OpenReadCloseAndTheQueriesThatAreNotAnswered) {
  RawPort raw = Raw(u"h");
  ASSERT_TRUE(AddPrinterPort(nullptr, &raw, u"LPT_A", kProtocolRaw));
  HANDLE handle = nullptr;
  // Differs from the added name in letter case alone, to show that the lookup ignores case. The
  // handle returned is the address of the port record itself.
  char16_t other[] = u"lpt_a";
  ASSERT_TRUE(OpenPort(other, &handle));
  EXPECT_EQ(handle, FindIniKey(pIniFirstPort, u"LPT_A"));
  char16_t missing[] = u"LPT_B";
  HANDLE untouched = nullptr;
  EXPECT_FALSE(OpenPort(missing, &untouched));
  EXPECT_EQ(untouched, nullptr);

  BYTE data[4];
  // Starts at 99 so that the zero checked below must have been written by ReadPort.
  DWORD read = 99;
  EXPECT_TRUE(ReadPort(handle, data, sizeof(data), &read));
  EXPECT_EQ(read, 0u);
  EXPECT_FALSE(GetPrinterDataFromPort(handle, 0, nullptr, nullptr, 0, nullptr, 0, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(SetPortTimeOuts(handle, nullptr, 0));
  EXPECT_TRUE(ClosePort(handle));
  // Closing ends the use of the handle but leaves the port in the list.
  EXPECT_NE(FindIniKey(pIniFirstPort, u"LPT_A"), nullptr);
}

TEST_F(Monitor, AddPrinterPortStoresRecordAndKey) {
  RawPort raw = Raw(u"10.0.0.9");
  // Differs from the 9100 that Raw fills in, so a default value cannot pass for the stored one.
  raw.portNumber = 9300;
  ASSERT_TRUE(AddPrinterPort(nullptr, &raw, u"R9", kProtocolRaw));
  IniPort* port = FindIniKey(pIniFirstPort, u"R9");
  ASSERT_NE(port, nullptr);
  // Reads the settings back into the record first, so the host and port number compared below are
  // the stored ones.
  ASSERT_TRUE(GetRegPortInfo(port, u"R9"));
  EXPECT_EQ(std::u16string(static_cast<RawPort*>(port->settings)->hostName), u"10.0.0.9");
  EXPECT_EQ(static_cast<RawPort*>(port->settings)->portNumber, 9300);
  EXPECT_TRUE(gShownMessages.empty());
}

TEST_F(Monitor, AddPrinterPortRefusalsLeaveNoRecord) {
  RawPort raw = Raw(u"h");
  // One refused call. An error of 0 means that the last-error is not checked for that case. Kind 4
  // equals kProtocolCount, one past the last valid protocol, and the name of 256 characters is one
  // longer than the longest accepted name, tried at the end.
  struct Case {
    std::u16string name;
    DWORD protocol;
    DWORD error;
  } cases[] = {
      {u"a\\b", kProtocolRaw, ERROR_INVALID_NAME},
      {u"tab\there", kProtocolRaw, ERROR_INVALID_NAME},
      {u"", kProtocolRaw, ERROR_INVALID_NAME},
      {std::u16string(256, u'n'), kProtocolRaw, ERROR_INVALID_NAME},
      {u"Kind4", 4, 0},
  };
  for (const Case& c : cases) {
    // Emptied for each case, so the count of 1 below belongs to this refusal and not to the sum of
    // them.
    gShownMessages.clear();
    SetLastError(0);
    EXPECT_FALSE(AddPrinterPort(nullptr, &raw, c.name.c_str(), c.protocol));
    if (c.error) {
      EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_EQ(gShownMessages.size(), 1u);  // "ADD_PORT_ERROR"
  }
  // Checked after the whole loop: a record left behind by one of the refusals would show up here.
  EXPECT_EQ(pIniFirstPort, nullptr);
  // The longest name a key can hold is fine.
  EXPECT_TRUE(AddPrinterPort(nullptr, &raw, std::u16string(255, u'n').c_str(), kProtocolRaw));
}

TEST_F(Monitor, RegistryFailureTakesTheRecordBackOut) {
  // A database path below a regular file can never be opened.
  std::string blocker = dir_.file("blocker");
  ASSERT_EQ(std::system(("touch " + blocker).c_str()), 0);
  // Has to come before the add: the name and protocol are valid, so the storing step is what
  // fails, and the record must not stay in the list without its key.
  SetRegistryPath(blocker + "/registry.db");
  RawPort raw = Raw(u"h");
  EXPECT_FALSE(AddPrinterPort(nullptr, &raw, u"NoKey", kProtocolRaw));
  EXPECT_EQ(FindIniKey(pIniFirstPort, u"NoKey"), nullptr);
  EXPECT_EQ(gShownMessages.size(), 1u);
}

TEST_F(Monitor, DeletePortRemovesRecordAndKey) {
  RawPort raw = Raw(u"h");
  ASSERT_TRUE(AddPrinterPort(nullptr, &raw, u"Del", kProtocolRaw));
  // Deletes in another letter case than the port was added with; the key is then looked up under
  // the original spelling.
  char16_t name[] = u"DEL";
  EXPECT_TRUE(DeletePortW(nullptr, nullptr, name));
  EXPECT_EQ(pIniFirstPort, nullptr);
  RegKey key;
  EXPECT_NE(OpenRegKey(HKEY_LOCAL_MACHINE, PortKeyPath(u"Del").c_str(), KEY_READ, key.put()),
            ERROR_SUCCESS);
  // Clears the last-error so that ERROR_UNKNOWN_PORT must come from the second delete, which no
  // longer finds the port.
  SetLastError(0);
  EXPECT_FALSE(DeletePortW(nullptr, nullptr, name));
  EXPECT_EQ(GetLastError(), ERROR_UNKNOWN_PORT);
}

// A spooler whose enumeration answers from a fixed list or fails with a fixed error.
std::vector<std::u16string> gSpoolerPorts;
// Nonzero makes FakeEnumPorts fail with this code before it looks at the list or writes a size.
DWORD gdwSpoolerError = 0;

// Follows the two-call pattern of spooler enumerations: a buffer that is too small yields the
// needed size and ERROR_INSUFFICIENT_BUFFER, and a large enough one is filled. An empty list needs
// 0 bytes, so it succeeds on the first call with a count of 0.
BOOL FakeEnumPorts(char16_t*, DWORD level, BYTE* buffer, DWORD size, DWORD* needed,
                   DWORD* returned) {
  if (gdwSpoolerError) {
    SetLastError(gdwSpoolerError);
    return FALSE;
  }
  DWORD total = 0;
  for (const auto& name : gSpoolerPorts) total += sizeof(PORT_INFO_2W) + (name.size() + 1) * 2;
  *needed = total;
  if (size < total) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  EXPECT_EQ(level, 2u);
  // Structures grow from the front while names are placed downwards from the end. With u"FILE:"
  // and u"Harbrane1" the names take 12 and 20 bytes and start at size - 12 and size - 32.
  BYTE* end = buffer + size;
  for (size_t i = 0; i < gSpoolerPorts.size(); ++i) {
    end -= (gSpoolerPorts[i].size() + 1) * 2;
    std::memcpy(end, gSpoolerPorts[i].c_str(), (gSpoolerPorts[i].size() + 1) * 2);
    reinterpret_cast<PORT_INFO_2W*>(buffer)[i] = {reinterpret_cast<char16_t*>(end), nullptr,
                                                  nullptr, 1, 0};
  }
  *returned = DWORD(gSpoolerPorts.size());
  return TRUE;
}

TEST_F(Monitor, PortExistsAsksTheSpooler) {
  SpoolerFunctions spooler{};
  spooler.enumPorts = FakeEnumPorts;
  SetSpooler(&spooler);
  DWORD error = 0;
  gdwSpoolerError = 0;
  gSpoolerPorts = {};
  EXPECT_FALSE(PortExists(nullptr, u"FILE:", &error));
  gSpoolerPorts = {u"FILE:", u"Harbrane1"};
  EXPECT_TRUE(PortExists(nullptr, u"file:", &error));
  EXPECT_TRUE(PortExists(nullptr, u"HARBRANE1", &error));
  EXPECT_FALSE(PortExists(nullptr, u"Harbrane2", &error));
  // An enumeration that fails for another reason counts as a port that exists.
  gdwSpoolerError = ERROR_ACCESS_DENIED;
  // The same name was reported as absent just before, so this TRUE comes from the failed
  // enumeration and not from the list.
  EXPECT_TRUE(PortExists(nullptr, u"Harbrane2", &error));
  gdwSpoolerError = 0;
  // Detaches the fake, whose function table is a local of this test, before it goes out of scope.
  SetSpooler(nullptr);
}

}  // namespace
