// The proxy of an IPP port: taken from the user's Internet settings, and which hosts it keeps.
#include <string>
#include <string_view>

#include "ipp/ipp_port.h"
#include "platform/system_info.h"
#include "platform/text.h"

namespace {

std::u16string_view TrimSpaces(std::u16string_view text) {
  while (!text.empty() && text.front() == u' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
  return text;
}

// The leading decimal digits; 0 when there are none or they exceed a port number.
DWORD ParseLeadingDigits(std::u16string_view text) {
  DWORD value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') break;
    value = value * 10 + DWORD(c - u'0');
    if (value > 65535) return 0;
  }
  return value;
}

// The "host:port" part of the first HTTP or SOCKS entry of a "scheme=host:port;..." list.
bool FindProxyEntry(std::u16string_view list, std::u16string_view* proxy) {
  while (true) {
    size_t end = list.find(u';');
    std::u16string_view entry = list.substr(0, end);
    size_t equals = entry.find(u'=');
    if (equals != std::u16string_view::npos) {
      std::u16string_view scheme = TrimSpaces(entry.substr(0, equals));
      if (EqualsWideNoCase(scheme, u"http") || EqualsWideNoCase(scheme, u"socks")) {
        *proxy = TrimSpaces(entry.substr(equals + 1));
        return true;
      }
    }
    if (end == std::u16string_view::npos) return false;
    list.remove_prefix(end + 1);
  }
}

}  // namespace

BOOL ParseProxyServer(std::u16string_view server, std::u16string_view* name, DWORD* port) {
  std::u16string_view proxy = server;
  // One proxy for every scheme is written without "="; otherwise the text is a list.
  if (server.find(u'=') != std::u16string_view::npos && !FindProxyEntry(server, &proxy)) {
    return FALSE;
  }
  size_t colon = proxy.find(u':');
  std::u16string_view host = proxy.substr(0, colon);
  if (host.empty()) return FALSE;
  *name = host;
  *port = colon == std::u16string_view::npos ? 0 : ParseLeadingDigits(proxy.substr(colon + 1));
  return TRUE;
}

DWORD IppGetProxyFromIE(IppPort* settings) {
  DWORD enable = 0;
  std::u16string server;
  if (!GetUserProxySettings(&enable, &server)) return 0;
  std::u16string_view name;
  DWORD port = 0;
  if (!ParseProxyServer(server, &name, &port)) return 0;
  if (name.size() >= std::size(settings->proxyName)) return 0;
  CopyWide(settings->proxyName, std::size(settings->proxyName), name);
  settings->proxyPort = port;
  return enable;
}

bool IsIppProxyName(std::u16string_view name) {
  return !name.empty() && name.size() <= kIppProxyNameLength && HasNoControlCharacter(name);
}
