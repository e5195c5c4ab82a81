// The device URI of a CUPS queue that prints through a port.
#include "host/device_uri.h"

#include "core/port_name.h"
#include "platform/text.h"

namespace {

// Turns a port name into a percent-encoded device URI and reads such a URI back. Parsing splits
// the raw text first, at the scheme, the first '?' and each '&' of the query, and decodes the
// pieces only afterwards, so an escaped separator stays part of its name or value. HexValue's -1
// marks a digit that PercentDecode must refuse.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The text with every %XX replaced by its byte; false for a malformed escape or a result
// that is not UTF-8 (or holds a NUL, which no name or path may).
bool PercentDecode(const std::string& text, std::string* decoded) {
  decoded->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      decoded->push_back(text[i]);
      continue;
    }
    // Two characters must follow the '%': in "a%4" it stands at 1, and 1 + 2 reaches the size 3,
    // so the text is refused.
    if (i + 2 >= text.size()) return false;
    int high = HexValue(text[i + 1]);
    int low = HexValue(text[i + 2]);
    if (high < 0 || low < 0) return false;
    decoded->push_back(char(high * 16 + low));
    i += 2;
  }
  if (decoded->find('\0') != std::string::npos) return false;
  // Bytes that are not UTF-8 do not come back unchanged from the trip through UTF-16, so the
  // comparison fails for them.
  return Utf8FromWide(WideFromUtf8(*decoded)) == *decoded;
}

}  // namespace

bool ParseDeviceUri(const std::string& uri, DeviceUri* parsed, std::string* error) {
  const std::string prefix = std::string(kDeviceUriScheme) + ":/";
  if (uri.compare(0, prefix.size(), prefix) != 0) {
    *error = "the device URI \"" + uri + "\" is not of the form " + prefix + "PORTNAME";
    return false;
  }
  std::string rest = uri.substr(prefix.size());
  std::string query;
  if (size_t mark = rest.find('?'); mark != std::string::npos) {
    query = rest.substr(mark + 1);
    rest.erase(mark);
  }
  // Filled here and copied out only at the end, so a refused URI leaves *parsed untouched.
  DeviceUri result;
  if (!PercentDecode(rest, &result.port)) {
    *error = "the port name in the device URI \"" + uri + "\" is not a percent-encoded UTF-8 text";
    return false;
  }
  // Tested after decoding, so a leading %2F is refused like a plain slash, while "a%2Fb" passes as
  // "a/b".
  if (result.port.starts_with('/') || !IsStorablePortName(WideFromUtf8(result.port).c_str())) {
    *error = "the device URI \"" + uri +
             "\" names no port that can be stored (empty, too long, or with a backslash, a "
             "control character or a leading slash)";
    return false;
  }
  // An empty query passes, but a trailing '&' leaves start equal to the size, and the empty option
  // read there is refused.
  for (size_t start = 0; !query.empty() && start <= query.size();) {
    size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    std::string option = query.substr(start, end - start);
    start = end + 1;
    size_t equals = option.find('=');
    std::string name = option.substr(0, equals);
    std::string value;
    // A missing '=' must be caught before the substr: npos + 1 wraps to 0 and would take the whole
    // option as the value.
    if (name != "registry" || equals == std::string::npos || result.registry ||
        !PercentDecode(option.substr(equals + 1), &value) || !value.starts_with('/')) {
      *error = "the device URI \"" + uri + "\" has an option other than one registry=/FILE";
      return false;
    }
    result.registry = value;
  }
  *parsed = result;
  return true;
}

std::string MakeDeviceUri(const std::string& port) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string uri = std::string(kDeviceUriScheme) + ":/";
  // Unsigned, so that bytes from 0x80 up still give table indexes of 0 to 15: 0xE6 becomes %E6.
  for (unsigned char c : port) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '.' || c == '_' || c == '~';
    if (plain) {
      uri.push_back(char(c));
    } else {
      uri.push_back('%');
      uri.push_back(kDigits[c >> 4]);
      uri.push_back(kDigits[c & 15]);
    }
  }
  return uri;
}
