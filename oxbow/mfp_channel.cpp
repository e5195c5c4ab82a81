// The event channel: how events are reported and whether the channel is open. Discovery
// itself is not here yet, so nothing is ever reported.
#include <mutex>
#include <type_traits>

#include "oxbow/oxbow.h"

static_assert(std::is_same_v<decltype(&SetASyncEventMFP), SetASyncEventMFPFunction>);
static_assert(std::is_same_v<decltype(&OpenSockMFP), OpenSockMFPFunction>);
static_assert(std::is_same_v<decltype(&SendDiscoverMFP), SendDiscoverMFPFunction>);
static_assert(std::is_same_v<decltype(&CloseSockMFP), CloseSockMFPFunction>);

namespace {

// The reports' settings, kept for discovery to use, and the channel's state.
struct Channel {
  HWND eventWindow = nullptr;  // named to the callback with each event
  DiscoveryEventCallback callback = nullptr;
  bool open = false;
};

std::mutex gChannelLock;
Channel gChannel;  // GUARDED_BY gChannelLock

}  // namespace

LONG SetASyncEventMFP(HWND window, int mode, DiscoveryEventCallback callback) {
  if (mode != kEventsByCallback) return kChannelFailure;
  std::lock_guard<std::mutex> lock(gChannelLock);
  gChannel.eventWindow = window;
  gChannel.callback = callback;
  return kChannelSuccess;
}

LONG OpenSockMFP(HWND /*window*/) {
  std::lock_guard<std::mutex> lock(gChannelLock);
  gChannel.open = true;
  return kChannelSuccess;
}

LONG SendDiscoverMFP(HWND /*window*/, const BYTE* /*address*/) {
  std::lock_guard<std::mutex> lock(gChannelLock);
  return gChannel.open ? kChannelSuccess : kChannelFailure;
}

LONG CloseSockMFP() {
  std::lock_guard<std::mutex> lock(gChannelLock);
  gChannel.open = false;
  return kChannelSuccess;
}
