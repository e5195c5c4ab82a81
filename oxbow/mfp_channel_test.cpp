// Tests of the event channel: the results of opening, sending and closing; nothing reported.
#include <gtest/gtest.h>

#include <atomic>

#include "oxbow/oxbow.h"

namespace {

std::atomic<int> gEvents{0};

LONG CountEvent(DWORD, DWORD, const DiscoveredDevice*, HWND, DWORD, DWORD) {
  ++gEvents;
  return 0;
}

TEST(MfpChannel, SendsOnlyWhileOpen) {
  int owner = 0;
  HWND window = reinterpret_cast<HWND>(&owner);  // a handle the library only hands back
  const BYTE broadcast[4] = {192, 168, 1, 255};

  EXPECT_EQ(CloseSockMFP(), kChannelSuccess);  // a search closes before it opens
  EXPECT_EQ(SendDiscoverMFP(window, nullptr), kChannelFailure);

  EXPECT_EQ(SetASyncEventMFP(window, kEventsByCallback, CountEvent), kChannelSuccess);
  EXPECT_EQ(OpenSockMFP(window), kChannelSuccess);
  EXPECT_EQ(SendDiscoverMFP(window, nullptr), kChannelSuccess);
  EXPECT_EQ(SendDiscoverMFP(window, broadcast), kChannelSuccess);
  EXPECT_EQ(OpenSockMFP(window), kChannelSuccess);  // open already: stays open
  EXPECT_EQ(SendDiscoverMFP(window, broadcast), kChannelSuccess);

  EXPECT_EQ(CloseSockMFP(), kChannelSuccess);
  EXPECT_EQ(SendDiscoverMFP(window, nullptr), kChannelFailure);
  EXPECT_EQ(CloseSockMFP(), kChannelSuccess);

  // A new search opens it again.
  EXPECT_EQ(OpenSockMFP(window), kChannelSuccess);
  EXPECT_EQ(SendDiscoverMFP(window, nullptr), kChannelSuccess);
  EXPECT_EQ(CloseSockMFP(), kChannelSuccess);
  EXPECT_EQ(gEvents, 0);  // discovery is not built in yet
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
