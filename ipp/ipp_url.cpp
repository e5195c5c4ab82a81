// Splitting an IPP port's URL into the server's host, path and port, and taking a URL.
#include <iterator>
#include <string_view>

#include "core/registry_store.h"
#include "ipp/ipp_port.h"
#include "platform/text.h"

namespace {

// The text of a fixed field up to its terminator, never past the field.
template <size_t N>
std::u16string_view FieldText(const char16_t (&field)[N]) {
  size_t length = 0;
  while (length < N && field[length]) ++length;
  return {field, length};
}

// A port number of decimal digits only, 1 to 65535.
bool ParsePortNumber(std::u16string_view digits, DWORD* port) {
  while (digits.size() > 1 && digits.front() == u'0') digits.remove_prefix(1);
  if (digits.empty() || digits.size() > 5) return false;
  for (char16_t c : digits) {
    if (c < u'0' || c > u'9') return false;
  }
  char16_t text[6] = {};
  digits.copy(text, digits.size());
  LONG value = Myatol(text, 10);
  if (value <= 0 || value > 65535) return false;
  *port = DWORD(value);
  return true;
}

}  // namespace

BOOL IppUrlToServerInfo(IppPort* settings) {
  settings->serverHost[0] = 0;
  settings->serverPath[0] = 0;
  settings->secure = 0;
  std::u16string_view url = FieldText(settings->url);

  // The scheme runs to the first ":" within the first seven characters and the "//" after it.
  size_t colon = url.substr(0, 7).find(u':');
  if (colon == std::u16string_view::npos) return FALSE;
  std::u16string_view scheme = url.substr(0, colon + 3);
  struct Scheme {
    const char16_t* prefix;
    DWORD port;
    DWORD secure;
  };
  static constexpr Scheme kSchemes[] = {
      {u"http://", 80, 0}, {u"ipp://", 631, 0}, {u"https://", 443, 1}, {u"ipps://", 631, 1}};
  const Scheme* known = nullptr;
  for (const Scheme& candidate : kSchemes) {
    if (EqualsWideNoCase(scheme, candidate.prefix)) known = &candidate;
  }
  if (!known) return FALSE;
  DWORD port = known->port;

  std::u16string_view rest = url.substr(scheme.size());
  size_t slash = rest.find(u'/');
  std::u16string_view authority = rest.substr(0, slash);
  std::u16string_view path =
      slash == std::u16string_view::npos ? std::u16string_view(u"/") : rest.substr(slash);

  std::u16string_view host;
  std::u16string_view after;  // ":port" or empty
  if (!authority.empty() && authority.front() == u'[') {
    size_t close = authority.find(u']');
    if (close == std::u16string_view::npos) return FALSE;
    host = authority.substr(1, close - 1);
    after = authority.substr(close + 1);
    if (!after.empty() && after.front() != u':') return FALSE;
  } else {
    size_t hostEnd = authority.find(u':');
    host = authority.substr(0, hostEnd);
    if (hostEnd != std::u16string_view::npos) after = authority.substr(hostEnd);
  }
  if (host.empty()) return FALSE;
  if (!after.empty() && !ParsePortNumber(after.substr(1), &port)) return FALSE;
  // A URL is never changed silently: what does not fit the fields is refused.
  if (host.size() >= std::size(settings->serverHost) ||
      path.size() >= std::size(settings->serverPath)) {
    return FALSE;
  }

  CopyWide(settings->serverHost, std::size(settings->serverHost), host);
  CopyWide(settings->serverPath, std::size(settings->serverPath), path);
  settings->serverPort = port;
  settings->secure = known->secure;
  return TRUE;
}

BOOL SetIppPrinterUrl(IppPort* settings, std::u16string_view url) {
  if (url.size() > kIppUrlLength) return FALSE;
  CopyWide(settings->url, std::size(settings->url), url);
  return IppUrlToServerInfo(settings);
}
