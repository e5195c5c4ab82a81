// One search by DNS-SD through the local avahi-daemon: a client of the daemon on a thread of
// its own that browses the printer services over IPv4, resolves each service and reports
// each device once.
#pragma once

#include <memory>

#include "oxbow/oxbow_types.h"

// Called on the search's thread for each device found; it must not wait on a thread that
// may be ending the search.
using DeviceReport = void (*)(const DiscoveredDevice& device, DWORD address);

class DnsSdSearch {
 public:
  // Connects to the daemon over the system bus and starts the search's thread; null at once
  // when no daemon answers (nothing waits for one to appear).
  static std::unique_ptr<DnsSdSearch> Connect(DeviceReport report);
  // Stops the thread (a report under way ends first) and disconnects; nothing is reported
  // after it. Not on the search's own thread.
  ~DnsSdSearch();
  DnsSdSearch(const DnsSdSearch&) = delete;
  DnsSdSearch& operator=(const DnsSdSearch&) = delete;

  // Starts browsing the printer services; once started, they go on being browsed and
  // another call adds nothing. FALSE when the daemon browses none of them.
  bool Browse();

  struct State;

 private:
  explicit DnsSdSearch(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};
