// The DNS-SD search over avahi's client library and its threaded event loop. Every avahi
// callback runs on the loop's thread with the loop's lock held; the other calls here take
// that lock.
#include "oxbow/dns_sd_search.h"

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/error.h>
#include <avahi-common/thread-watch.h>

#include <array>
#include <cstring>
#include <set>
#include <string_view>

#include "oxbow/device_identity.h"
#include "oxbow/neighbour_table.h"
#include "oxbow/oxbow.h"

namespace {

// The services a printer announces: IPP, IPP over TLS, LPD and raw socket printing.
constexpr const char* kPrinterServices[] = {"_ipp._tcp", "_ipps._tcp", "_printer._tcp",
                                            "_pdl-datastream._tcp"};
// Services are announced by whoever is on the link: resolutions under way and devices kept
// per search are bounded.
constexpr int kMaxResolving = 256;

}  // namespace

struct DnsSdSearch::State {
  DeviceReport report = nullptr;
  AvahiThreadedPoll* loop = nullptr;
  AvahiClient* client = nullptr;
  bool browsing = false;
  int resolving = 0;
  std::set<std::array<BYTE, 6>> reported;  // the devices of this search, by MAC address

  ~State() {
    if (loop) avahi_threaded_poll_stop(loop);
    if (client) avahi_client_free(client);  // frees its browsers and resolvers too
    if (loop) avahi_threaded_poll_free(loop);
  }
};

namespace {

using State = DnsSdSearch::State;

// The device's record from a resolved service: the service's name, its IPv4 address and the
// neighbour table's MAC address for it, else one derived from its host name and address.
DiscoveredDevice DeviceOf(const char* name, const char* hostName, const AvahiAddress& address,
                          AvahiIfIndex interface) {
  DiscoveredDevice device{};
  CutDeviceName(name ? name : "", device.name);
  std::memcpy(device.address, &address.data.ipv4.address, 4);
  if (!FindNeighbourMac(device.address, interface > 0 ? int(interface) : 0, device.mac)) {
    DeriveDeviceMac(hostName ? hostName : "", device.address, device.mac);
  }
  return device;
}

void Resolved(AvahiServiceResolver* resolver, AvahiIfIndex interface, AvahiProtocol,
              AvahiResolverEvent event, const char* name, const char*, const char*,
              const char* hostName, const AvahiAddress* address, uint16_t port, AvahiStringList*,
              AvahiLookupResultFlags, void* context) {
  auto* state = static_cast<State*>(context);
  if (event == AVAHI_RESOLVER_FOUND && address && address->proto == AVAHI_PROTO_INET &&
      address->data.ipv4.address != 0) {
    DiscoveredDevice device = DeviceOf(name, hostName, *address, interface);
    std::array<BYTE, 6> key;
    std::memcpy(key.data(), device.mac, 6);
    if (state->reported.size() < kMaxListEntries && state->reported.insert(key).second) {
      state->report(device, DeviceAddressArgument(port));
    }
  }
  avahi_service_resolver_free(resolver);
  --state->resolving;
}

void Browsed(AvahiServiceBrowser* browser, AvahiIfIndex interface, AvahiProtocol protocol,
             AvahiBrowserEvent event, const char* name, const char* type, const char* domain,
             AvahiLookupResultFlags, void* context) {
  auto* state = static_cast<State*>(context);
  if (event != AVAHI_BROWSER_NEW || state->resolving >= kMaxResolving) return;
  if (avahi_service_resolver_new(avahi_service_browser_get_client(browser), interface, protocol,
                                 name, type, domain, AVAHI_PROTO_INET, AvahiLookupFlags(0),
                                 Resolved, state)) {
    ++state->resolving;
  }
}

// The daemon's state changes need nothing: a search whose daemon went away finds no more.
void ClientChanged(AvahiClient*, AvahiClientState, void*) {}

}  // namespace

DnsSdSearch::DnsSdSearch(std::unique_ptr<State> state) : state_(std::move(state)) {}

DnsSdSearch::~DnsSdSearch() = default;

std::unique_ptr<DnsSdSearch> DnsSdSearch::Connect(DeviceReport report) {
  auto state = std::make_unique<State>();
  state->report = report;
  state->loop = avahi_threaded_poll_new();
  if (!state->loop) return nullptr;
  int error = 0;
  // No AVAHI_CLIENT_NO_FAIL: without a daemon this fails at once instead of waiting.
  state->client = avahi_client_new(avahi_threaded_poll_get(state->loop), AvahiClientFlags(0),
                                   ClientChanged, nullptr, &error);
  if (!state->client || avahi_threaded_poll_start(state->loop) != 0) return nullptr;
  return std::unique_ptr<DnsSdSearch>(new DnsSdSearch(std::move(state)));
}

bool DnsSdSearch::Browse() {
  avahi_threaded_poll_lock(state_->loop);
  if (!state_->browsing) {
    for (const char* type : kPrinterServices) {
      if (avahi_service_browser_new(state_->client, AVAHI_IF_UNSPEC, AVAHI_PROTO_INET, type,
                                    nullptr, AvahiLookupFlags(0), Browsed, state_.get())) {
        state_->browsing = true;
      }
    }
  }
  bool browsing = state_->browsing;
  avahi_threaded_poll_unlock(state_->loop);
  return browsing;
}
