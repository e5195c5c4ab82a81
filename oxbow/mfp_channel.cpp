// The event channel: the reports' settings, and while the channel is open a DNS-SD search
// whose devices are reported to the callback. The callback is called on the search's thread
// outside every lock of the channel, so a callback may set the reports or look into the list.
#include <memory>
#include <mutex>
#include <type_traits>

#include "oxbow/dns_sd_search.h"
#include "oxbow/oxbow.h"

static_assert(std::is_same_v<decltype(&SetASyncEventMFP), SetASyncEventMFPFunction>);
static_assert(std::is_same_v<decltype(&OpenSockMFP), OpenSockMFPFunction>);
static_assert(std::is_same_v<decltype(&SendDiscoverMFP), SendDiscoverMFPFunction>);
static_assert(std::is_same_v<decltype(&CloseSockMFP), CloseSockMFPFunction>);

namespace {

// Where events go.
struct Reports {
  HWND eventWindow = nullptr;  // named to the callback with each event
  DiscoveryEventCallback callback = nullptr;
};

std::mutex gReportsLock;
Reports gReports;  // GUARDED_BY gReportsLock

// The open channel's search; opening and closing hold the lock, reports never take it.
std::mutex gChannelLock;
std::unique_ptr<DnsSdSearch> gSearch;  // GUARDED_BY gChannelLock

void ReportDevice(const DiscoveredDevice& device, DWORD address) {
  Reports reports;
  {
    std::lock_guard<std::mutex> lock(gReportsLock);
    reports = gReports;
  }
  if (reports.callback) {
    reports.callback(kDeviceFoundEvent, 0, &device, reports.eventWindow, 0, address);
  }
}

}  // namespace

LONG SetASyncEventMFP(HWND window, int mode, DiscoveryEventCallback callback) {
  if (mode != kEventsByCallback) return kChannelFailure;
  std::lock_guard<std::mutex> lock(gReportsLock);
  gReports.eventWindow = window;
  gReports.callback = callback;
  return kChannelSuccess;
}

LONG OpenSockMFP(HWND /*window*/) {
  std::lock_guard<std::mutex> lock(gChannelLock);
  if (!gSearch) gSearch = DnsSdSearch::Connect(ReportDevice);
  return gSearch ? kChannelSuccess : kChannelFailure;
}

LONG SendDiscoverMFP(HWND /*window*/, const BYTE* address) {
  std::lock_guard<std::mutex> lock(gChannelLock);
  if (!gSearch) return kChannelFailure;
  // DNS-SD is link-local: a broadcast address of another network adds nothing to the
  // browsing of the local one, which the null address starts.
  if (address) return kChannelSuccess;
  return gSearch->Browse() ? kChannelSuccess : kChannelFailure;
}

LONG CloseSockMFP() {
  std::unique_ptr<DnsSdSearch> search;
  {
    std::lock_guard<std::mutex> lock(gChannelLock);
    search = std::move(gSearch);
  }
  // Ended outside the lock: an OpenSockMFP meanwhile starts a search of its own.
  search.reset();
  return kChannelSuccess;
}
