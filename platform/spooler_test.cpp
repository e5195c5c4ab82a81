// Tests of the spooler calls forwarded to the installed implementation.
#include "platform/spooler.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/library.h"

namespace {

// What the fake spoolers saw; the tests run on one thread.
struct Seen {
  std::u16string printer;
  DWORD jobId = 0;
  DWORD level = 0;
  DWORD command = 0;
  DWORD size = 0;
  HANDLE handle = nullptr;
  int enumCalls = 0;
} gSeen;

// A made-up value that is only compared and never dereferenced.
HANDLE const kPrinter = reinterpret_cast<HANDLE>(0x1234);

// Acts as a spooler whose caller gave too small a buffer. It adds 1 to enumCalls where
// FakeEnumPortsB adds 10, so the sum tells which of them were reached.
BOOL FakeEnumPortsA(char16_t*, DWORD level, BYTE*, DWORD size, DWORD* needed, DWORD* returned) {
  gSeen.level = level, gSeen.size = size, gSeen.enumCalls += 1;
  *needed = 100, *returned = 0;
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return FALSE;
}
BOOL FakeEnumPortsB(char16_t*, DWORD level, BYTE*, DWORD, DWORD* needed, DWORD* returned) {
  gSeen.level = level, gSeen.enumCalls += 10;
  *needed = 0, *returned = 3;
  return TRUE;
}
BOOL FakeOpen(const char16_t* name, HANDLE* printer) {
  gSeen.printer = name;
  *printer = kPrinter;
  return TRUE;
}
BOOL FakeClose(HANDLE printer) {
  gSeen.handle = printer;
  return TRUE;
}
BOOL FakeGetPrinter(HANDLE printer, DWORD level, BYTE*, DWORD size, DWORD* needed) {
  gSeen.handle = printer, gSeen.level = level, gSeen.size = size;
  *needed = 64;
  return TRUE;
}
BOOL FakeGetJob(HANDLE printer, DWORD jobId, DWORD level, BYTE*, DWORD size, DWORD* needed) {
  gSeen.handle = printer, gSeen.jobId = jobId, gSeen.level = level, gSeen.size = size;
  *needed = 32;
  return TRUE;
}
BOOL FakeSetJob(HANDLE printer, DWORD jobId, DWORD level, BYTE*, DWORD command) {
  gSeen.handle = printer, gSeen.jobId = jobId, gSeen.level = level, gSeen.command = command;
  return TRUE;
}

const SpoolerFunctions kSpoolerA = {&FakeEnumPortsA, &FakeOpen,   &FakeClose,
                                    &FakeGetPrinter, &FakeGetJob, &FakeSetJob};
// A null entry is treated like a missing spooler: the call fails with ERROR_CALL_NOT_IMPLEMENTED
// instead of jumping through the null pointer.
const SpoolerFunctions kSpoolerB = {&FakeEnumPortsB, nullptr, nullptr, nullptr, nullptr, nullptr};

class SpoolerTest : public ::testing::Test {
 protected:
  // gSeen is shared by the tests, so values left by one could satisfy the checks of the next.
  void SetUp() override { gSeen = Seen{}; }
  // The installed table is global; removing it here also covers a test that stopped at a failed
  // ASSERT.
  void TearDown() override { SetSpooler(nullptr); }
};

// The call under test runs as the argument, before this body, so the error read here is the one it
// left.
void ExpectNotImplemented(BOOL result, const char* what) {
  EXPECT_FALSE(result) << what;
  EXPECT_EQ(GetLastError(), ERROR_CALL_NOT_IMPLEMENTED) << what;
}

TEST_F(SpoolerTest, WithoutSpoolerEveryCallFails) {
  HANDLE printer = nullptr;
  DWORD needed = 0;
  ExpectNotImplemented(OpenPrinterW(u"P", &printer, nullptr), "OpenPrinterW");
  ExpectNotImplemented(ClosePrinter(kPrinter), "ClosePrinter");
  ExpectNotImplemented(GetPrinterW(kPrinter, 5, nullptr, 0, &needed), "GetPrinterW");
  ExpectNotImplemented(GetJobW(kPrinter, 1, 1, nullptr, 0, &needed), "GetJobW");
  ExpectNotImplemented(SetJobW(kPrinter, 1, 0, nullptr, JOB_CONTROL_CANCEL), "SetJobW");
  // The library is registered only while a spooler is installed, so loading it fails too.
  EXPECT_EQ(LoadLibraryW(u"SPOOLSS.DLL"), nullptr);
}

TEST_F(SpoolerTest, CallsReachTheInstalledSpooler) {
  SetSpooler(&kSpoolerA);
  HANDLE printer = nullptr;
  DWORD needed = 0;
  ASSERT_TRUE(OpenPrinterW(u"Office", &printer, nullptr));
  EXPECT_EQ(printer, kPrinter);
  EXPECT_EQ(gSeen.printer, u"Office");

  // The fake ignores the buffer and does not fail on size 7; the odd size only shows that the
  // argument arrives unchanged.
  EXPECT_TRUE(GetPrinterW(printer, 5, nullptr, 7, &needed));
  EXPECT_EQ(needed, 64u);
  EXPECT_EQ(gSeen.level, 5u);
  EXPECT_EQ(gSeen.size, 7u);

  EXPECT_TRUE(GetJobW(printer, 42, 2, nullptr, 9, &needed));
  EXPECT_EQ(needed, 32u);
  EXPECT_EQ(gSeen.jobId, 42u);
  EXPECT_EQ(gSeen.level, 2u);

  // Job 43 differs from the 42 above, so the check cannot pass on what GetJobW left in gSeen.
  EXPECT_TRUE(SetJobW(printer, 43, 0, nullptr, JOB_CONTROL_SENT_TO_PRINTER));
  EXPECT_EQ(gSeen.jobId, 43u);
  EXPECT_EQ(gSeen.command, JOB_CONTROL_SENT_TO_PRINTER);

  // The earlier calls already stored kPrinter here; clearing it makes the check below prove that
  // FakeClose ran.
  gSeen.handle = nullptr;
  EXPECT_TRUE(ClosePrinter(printer));
  EXPECT_EQ(gSeen.handle, kPrinter);

  SetSpooler(&kSpoolerB);  // a table without the printer calls
  ExpectNotImplemented(OpenPrinterW(u"Office", &printer, nullptr), "partial table");
}

TEST_F(SpoolerTest, EnumPortsExportFollowsTheInstalledSpooler) {
  SetSpooler(&kSpoolerA);
  // The library was registered as "SPOOLSS.DLL", so this also shows that the lookup ignores case.
  HMODULE spoolss = LoadLibraryW(u"spoolss.dll");
  ASSERT_NE(spoolss, nullptr);
  // This is the address of the forwarding function, not of FakeEnumPortsA, which is why it can
  // outlive a change of spooler.
  auto enumPorts = reinterpret_cast<EnumPortsFunction>(GetProcAddress(spoolss, "EnumPortsW"));
  ASSERT_NE(enumPorts, nullptr);
  EXPECT_EQ(GetProcAddress(spoolss, "EnumMonitorsW"), nullptr);

  DWORD needed = 0, returned = 0;
  EXPECT_FALSE(enumPorts(nullptr, 2, nullptr, 0, &needed, &returned));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(needed, 100u);
  EXPECT_EQ(gSeen.level, 2u);

  SetSpooler(&kSpoolerB);  // the address obtained before now reaches the new spooler
  EXPECT_TRUE(enumPorts(nullptr, 1, nullptr, 0, &needed, &returned));
  EXPECT_EQ(returned, 3u);
  // One call to each fake: 1 from FakeEnumPortsA and 10 from FakeEnumPortsB.
  EXPECT_EQ(gSeen.enumCalls, 11);

  SetSpooler(nullptr);
  // The address can still be called with no spooler installed; the forwarding function finds no
  // table and returns FALSE.
  ExpectNotImplemented(enumPorts(nullptr, 1, nullptr, 0, &needed, &returned), "EnumPortsW");
  EXPECT_EQ(LoadLibraryW(u"SPOOLSS.DLL"), nullptr);
  // The module handle was obtained before the library was removed and must still be accepted for
  // release.
  EXPECT_TRUE(FreeLibrary(spoolss));
}

}  // namespace
