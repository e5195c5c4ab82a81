// Which dotted IPv4 addresses a printer's host can be.
#include "core/host_address.h"

#include <arpa/inet.h>

#include <string_view>

namespace {

constexpr DWORD kNotAnAddress = 0xFFFFFFFF;

// A part with a leading zero ("010"), which the system's resolver reads as octal.
bool HasOctalLookingPart(std::u16string_view text) {
  for (size_t at = 0; at < text.size(); ++at) {
    bool partStart = at == 0 || text[at - 1] == u'.';
    if (partStart && text[at] == u'0' && at + 1 < text.size() && text[at + 1] != u'.') return true;
  }
  return false;
}

}  // namespace

DWORD my_inet_addr(const char16_t* text) {
  if (!text) return kNotAnAddress;
  std::u16string_view rest(text);
  if (rest == u"255.255.255.255") return 0;
  // Exactly four parts, each of one to three decimal digits with a value up to 255 (a leading
  // zero is read as decimal). Text after the fourth part, an empty part, a sign or a hex
  // form is no address.
  DWORD address = 0;
  for (int part = 0; part < 4; ++part) {
    size_t dot = rest.find(u'.');
    std::u16string_view digits = rest.substr(0, dot);
    if ((part < 3) == (dot == std::u16string_view::npos)) return kNotAnAddress;
    if (digits.empty() || digits.size() > 3) return kNotAnAddress;
    DWORD value = 0;
    for (char16_t c : digits) {
      if (c < u'0' || c > u'9') return kNotAnAddress;
      value = value * 10 + DWORD(c - u'0');
    }
    if (value > 255) return kNotAnAddress;
    address = (address << 8) | value;
    rest = dot == std::u16string_view::npos ? std::u16string_view() : rest.substr(dot + 1);
  }
  return htonl(address);
}

DottedAddress JudgeDottedAddress(const char16_t* text) {
  if (!text) return DottedAddress::kNone;
  // The limited broadcast address, which my_inet_addr accepts for the broadcast lists.
  if (std::u16string_view(text) == u"255.255.255.255") return DottedAddress::kRefused;
  DWORD address = my_inet_addr(text);
  if (address == kNotAnAddress) return DottedAddress::kNone;
  // The connection would go where the resolver reads the text, not where it reads here.
  if (HasOctalLookingPart(text)) return DottedAddress::kRefused;
  BYTE first = BYTE(ntohl(address) >> 24);
  return first >= 224 && first <= 239 ? DottedAddress::kRefused : DottedAddress::kUsable;
}
