// Tests of loading the discovery list library by name from the install folder.
#include "discovery/discovery_library.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/registry_store.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "testing/run_program.h"
#include "testing/scoped_env.h"
#include "testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;

const std::array<BYTE, 6> kMac = {0x00, 0x80, 0x92, 0x1A, 0x2B, 0x3C};

// A registry whose monitor key names an install folder of the test's own.
class DiscoveryLibraryLoading : public RegistryTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::create_directory(install_));
    std::u16string folder = WideFromUtf8(install_);
    RegKey key;
    ASSERT_EQ(CreateRegKey(HKEY_LOCAL_MACHINE, gszMonitorKey, KEY_ALL_ACCESS, key.put(), nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(
        SetRegValue(key.get(), u"InstallPath", REG_SZ, folder.data(), DWORD(folder.size() * 2)),
        ERROR_SUCCESS);
  }
  // Puts a file of the build into the install folder under the library's name.
  void Install(const std::string& builtFile) {
    fs::copy_file(GetBuildBinFolder() + "/" + builtFile, installed_,
                  fs::copy_options::overwrite_existing);
  }

  std::string install_ = dir_.file("install");
  std::string installed_ = install_ + "/liboxbow32u.so";
};

// The list through the table: what one call keeps, another finds.
void ExpectListWorks(const DiscoveryListFunctions& list) {
  ASSERT_TRUE(list.InitalizeList());
  EXPECT_FALSE(list.FindFromKeyList(kMac.data()));
  DeviceListEntry* entry = list.NewList(kMac.data());
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(std::memcmp(entry->mac, kMac.data(), 6), 0);
  EXPECT_TRUE(list.FindFromKeyList(kMac.data()));
  // No avahi-daemon answers on this bus: the channel stays closed.
  TempDir dir;
  ScopedEnv bus("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + dir.file("no-bus")).c_str());
  EXPECT_EQ(list.CloseSockMFP(), kChannelSuccess);
  EXPECT_EQ(list.SetASyncEventMFP(nullptr, kEventsByCallback, nullptr), kChannelSuccess);
  EXPECT_EQ(list.OpenSockMFP(nullptr), kChannelFailure);
  EXPECT_EQ(list.SendDiscoverMFP(nullptr, nullptr), kChannelFailure);
  EXPECT_EQ(list.CloseSockMFP(), kChannelSuccess);
  EXPECT_TRUE(list.ReleaseList());
  EXPECT_FALSE(list.FindFromKeyList(kMac.data()));
}

TEST_F(DiscoveryLibraryLoading, FoundByNameInTheInstallFolder) {
  EXPECT_EQ(DiscoveryLibraryPath(), installed_);
  Install("liboxbow32u.so");
  DiscoveryLibrary library;
  ASSERT_TRUE(library.Load(DiscoveryLibraryPath()));
  EXPECT_TRUE(library.IsLoaded());
  ExpectListWorks(library.functions());
}

// Without a stored install folder the library is the one beside the monitor's code.
TEST_F(DiscoveryLibraryLoading, BesideTheMonitorWithoutAnInstallFolder) {
  RegKey key;
  ASSERT_EQ(OpenRegKey(HKEY_LOCAL_MACHINE, gszMonitorKey, KEY_ALL_ACCESS, key.put()),
            ERROR_SUCCESS);
  ASSERT_EQ(DeleteRegValue(key.get(), u"InstallPath"), ERROR_SUCCESS);
  EXPECT_EQ(fs::canonical(DiscoveryLibraryPath()),
            fs::canonical(GetBuildBinFolder() + "/liboxbow32u.so"));
  DiscoveryLibrary library;
  ASSERT_TRUE(library.Load(DiscoveryLibraryPath()));
  ExpectListWorks(library.functions());
}

TEST_F(DiscoveryLibraryLoading, WhatIsNoDiscoveryLibraryFailsCleanly) {
  struct Case {
    const char* what;
    const char* builtFile;  // copied in as the library; null: a text file; "": none
    DWORD error;
  } cases[] = {
      {"no file", "", ERROR_MOD_NOT_FOUND},
      {"a text file", nullptr, ERROR_MOD_NOT_FOUND},
      {"a library without the operations", "libharbrane_load_marker.so", ERROR_PROC_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(installed_);
    if (!c.builtFile) {
      std::ofstream(installed_) << "not a library\n";
    } else if (*c.builtFile) {
      Install(c.builtFile);
    }
    DiscoveryLibrary library;
    SetLastError(0);
    EXPECT_FALSE(library.Load(DiscoveryLibraryPath()));
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_EQ(library.functions().InitalizeList, nullptr);
    EXPECT_EQ(library.functions().NewList, nullptr);
  }
}

// The process keeps the first library it finds; until then each call looks again.
TEST_F(DiscoveryLibraryLoading, TheProcessLibraryIsKeptOnceFound) {
  SetLastError(0);
  EXPECT_EQ(GetDiscoveryList(), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  Install("liboxbow32u.so");
  const DiscoveryListFunctions* list = GetDiscoveryList();
  ASSERT_NE(list, nullptr);
  fs::remove(installed_);
  EXPECT_EQ(GetDiscoveryList(), list);
  ExpectListWorks(*list);
}

}  // namespace
