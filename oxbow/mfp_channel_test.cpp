// Tests of the event channel without a daemon: the results of opening, sending and closing.
#include <gtest/gtest.h>

#include <atomic>

#include "oxbow/oxbow.h"
#include "testing/scoped_env.h"
#include "testing/temp_dir.h"

namespace {

std::atomic<int> gEvents{0};

LONG CountEvent(DWORD, DWORD, const DiscoveredDevice*, HWND, DWORD, DWORD) {
  ++gEvents;
  return 0;
}

// Without an avahi-daemon on the system bus the channel does not open, at once, and nothing
// can be sent; closing still succeeds. (A real daemon is the peer of the search network's
// DNS-SD test.)
TEST(MfpChannel, StaysClosedWithoutADaemon) {
  TempDir dir;
  ScopedEnv bus("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + dir.file("no-bus")).c_str());
  int owner = 0;
  HWND window = reinterpret_cast<HWND>(&owner);  // a handle the library only hands back
  const BYTE broadcast[4] = {192, 168, 1, 255};

  EXPECT_EQ(CloseSockMFP(), kChannelSuccess);  // a search closes before it opens
  EXPECT_EQ(SetASyncEventMFP(window, kEventsByCallback, CountEvent), kChannelSuccess);
  for (int search = 0; search < 2; ++search) {
    SCOPED_TRACE(search);
    EXPECT_EQ(OpenSockMFP(window), kChannelFailure);
    EXPECT_EQ(SendDiscoverMFP(window, nullptr), kChannelFailure);
    EXPECT_EQ(SendDiscoverMFP(window, broadcast), kChannelFailure);
    EXPECT_EQ(CloseSockMFP(), kChannelSuccess);
  }
  EXPECT_EQ(gEvents, 0);
}

TEST(MfpChannel, TakesOnlyTheCallbackMode) {
  for (int mode : {0, 1, 3, -2}) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(SetASyncEventMFP(nullptr, mode, CountEvent), kChannelFailure);
  }
  EXPECT_EQ(SetASyncEventMFP(nullptr, kEventsByCallback, CountEvent), kChannelSuccess);
  EXPECT_EQ(SetASyncEventMFP(nullptr, kEventsByCallback, nullptr), kChannelSuccess);
}

}  // namespace
