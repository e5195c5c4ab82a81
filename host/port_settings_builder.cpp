// Settings records of each port kind, filled from the options of "harbrane add-port".
#include "host/port_settings_builder.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

#include "core/host_address.h"
#include "platform/codepage.h"
#include "platform/text.h"

namespace {

bool HasControlCharacter(const std::string& text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return (c >= 0 && c < 0x20) || c == 0x7F; });
}

// A host name (labels of letters, digits, "-" and "_" between dots, none starting or
// ending with "-"), an IPv4 address or an IPv6 address. Anything else, such as a port
// after a colon, would only fail at the first job.
bool IsHostNameOrAddress(const std::string& host) {
  in6_addr address;
  if (inet_pton(AF_INET6, host.c_str(), &address) == 1) return true;
  std::string_view rest(host);
  if (!rest.empty() && rest.back() == '.') rest.remove_suffix(1);
  if (rest.empty()) return false;
  for (;;) {
    size_t dot = rest.find('.');
    std::string_view label = rest.substr(0, dot);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') {
      return false;
    }
    for (char c : label) {
      bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   c == '-' || c == '_' || static_cast<unsigned char>(c) >= 0x80;
      if (!plain) return false;
    }
    if (dot == std::string_view::npos) return true;
    rest.remove_prefix(dot + 1);
  }
}

// Copies a required or optional option into a fixed field, refusing what does not fit and
// control characters, which would end a protocol line early (an LPR queue, a mail header).
bool CopyOption(const CommandLine& line, const std::string& name, bool required, char16_t* field,
                size_t capacity, std::string* error) {
  std::optional<std::string> value = GetOption(line, name);
  if (!value || value->empty()) {
    if (!required) return true;
    *error = "--" + name + " is required";
    return false;
  }
  if (HasControlCharacter(*value)) {
    *error = "--" + name + " must not hold a control character (such as a line feed)";
    return false;
  }
  std::u16string text = WideFromUtf8(*value);
  if (text.size() > capacity - 1) {
    *error = "--" + name + " is too long (at most " + std::to_string(capacity - 1) + " characters)";
    return false;
  }
  CopyWide(field, capacity, text);
  return true;
}

// Copies --host, which must be a host name or an address; a dotted address as the wizard
// takes it.
bool CopyHost(const CommandLine& line, char16_t* field, size_t capacity, std::string* error) {
  if (!CopyOption(line, "host", true, field, capacity, error)) return false;
  std::string host = *GetOption(line, "host");
  if (!IsHostNameOrAddress(host)) {
    *error = "bad host \"" + host +
             "\" (a host name or an IP address, without a port: give the port with --port-num)";
    return false;
  }
  if (JudgeDottedAddress(field) == DottedAddress::kRefused) {
    *error = "bad host \"" + host +
             "\" (an address with a leading zero in a part, which would be read as octal, or a "
             "broadcast or multicast address)";
    return false;
  }
  return true;
}

}  // namespace

bool ParsePortNumber(const std::string& text, DWORD* value) {
  if (text.empty() || text.size() > 5) return false;
  DWORD number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + DWORD(c - '0');
  }
  if (number == 0 || number > 65535) return false;
  *value = number;
  return true;
}

bool BuildRawSettings(const CommandLine& line, RawPort* settings, std::string* error) {
  *settings = {};
  if (!CopyHost(line, settings->hostName, std::size(settings->hostName), error)) return false;
  DWORD portNumber = kRawDefaultPort;
  if (auto text = GetOption(line, "port-num"); text && !ParsePortNumber(*text, &portNumber)) {
    *error = "bad port number \"" + *text + "\" (a number from 1 to 65535)";
    return false;
  }
  settings->portNumber = WORD(portNumber);
  return true;
}

bool BuildLprSettings(const CommandLine& line, LprPort* settings, std::string* error) {
  *settings = {};
  if (!CopyHost(line, settings->hostName, std::size(settings->hostName), error) ||
      !CopyOption(line, "queue", true, settings->queueName, std::size(settings->queueName),
                  error)) {
    return false;
  }
  settings->portNumber = kLprDefaultPortNumber;
  settings->nonRfcPorts = HasFlag(line, "non-rfc-ports") ? 1 : 0;
  settings->nonByteCount = HasFlag(line, "no-byte-count") ? 1 : 0;
  return true;
}

bool BuildIppSettings(const CommandLine& line, IppPort* settings, std::string* error) {
  *settings = {};
  settings->statusSocket = INVALID_SOCKET;
  if (!CopyOption(line, "url", true, settings->url, std::size(settings->url), error)) {
    return false;
  }
  if (!IppUrlToServerInfo(settings)) {
    *error = "bad URL \"" + *GetOption(line, "url") +
             "\" (an http://, ipp://, https:// or ipps:// URL with a host, an optional port from 1 "
             "to 65535 and "
             "a path of at most 32 characters)";
    return false;
  }
  std::optional<std::string> proxy = GetOption(line, "proxy");
  bool systemProxy = HasFlag(line, "system-proxy");
  if (proxy && systemProxy) {
    *error = "--proxy and --system-proxy exclude each other";
    return false;
  }
  if (proxy) {
    size_t colon = proxy->rfind(':');
    DWORD proxyPort = 0;
    std::string proxyHost = proxy->substr(0, colon == std::string::npos ? 0 : colon);
    if (proxyHost.size() > 2 && proxyHost.front() == '[' && proxyHost.back() == ']') {
      proxyHost = proxyHost.substr(1, proxyHost.size() - 2);  // [IPv6]:PORT
    }
    if (colon == std::string::npos || !IsHostNameOrAddress(proxyHost) ||
        !ParsePortNumber(proxy->substr(colon + 1), &proxyPort)) {
      *error = "bad proxy \"" + *proxy + "\" (HOST:PORT with a port from 1 to 65535)";
      return false;
    }
    std::u16string host = WideFromUtf8(proxy->substr(0, colon));
    if (host.size() > std::size(settings->proxyName) - 1) {
      *error = "the proxy host name is too long";
      return false;
    }
    CopyWide(settings->proxyName, std::size(settings->proxyName), host);
    settings->proxyPort = proxyPort;
    settings->useProxy = kIppProxyConfigured;
  } else if (systemProxy) {
    settings->useProxy = kIppProxySystem;
  }
  settings->chunked = HasFlag(line, "chunked") ? 1 : 0;
  CopyWide(settings->language, std::size(settings->language), GetDefaultNaturalLanguage());
  return true;
}

bool BuildSmtpSettings(const CommandLine& line, const std::string* password, SmtpPort* settings,
                       std::string* error) {
  *settings = {};
  if (!CopyOption(line, "server", true, settings->serverName, std::size(settings->serverName),
                  error) ||
      !CopyOption(line, "from", true, settings->senderAddr, std::size(settings->senderAddr),
                  error) ||
      !CopyOption(line, "to", true, settings->destAddr, std::size(settings->destAddr), error) ||
      !CopyOption(line, "sender-name", false, settings->senderName, std::size(settings->senderName),
                  error) ||
      !CopyOption(line, "auth-id", false, settings->authId, std::size(settings->authId), error)) {
    return false;
  }
  if (std::optional<std::string> charset = GetOption(line, "charset")) {
    static const char* const kCharsets[] = {"us-ascii", "iso-2022-jp", "iso-8859-1"};
    auto found = std::find(std::begin(kCharsets), std::end(kCharsets), *charset);
    if (found == std::end(kCharsets)) {
      *error = "bad --charset \"" + *charset + "\" (us-ascii, iso-2022-jp or iso-8859-1)";
      return false;
    }
    settings->charCode = WORD(found - std::begin(kCharsets));
  }
  settings->coverPage = HasFlag(line, "cover-page") ? 1 : 0;
  settings->recvConf = HasFlag(line, "receipt") ? 1 : 0;
  if (std::optional<std::string> size = GetOption(line, "divide-size")) {
    DWORD kilobytes = 0;
    bool digits =
        !size->empty() && size->size() <= 7 &&
        std::all_of(size->begin(), size->end(), [](char c) { return c >= '0' && c <= '9'; });
    if (digits) kilobytes = DWORD(std::stoul(*size));
    if (!digits || kilobytes == 0) {
      *error = "bad --divide-size \"" + *size + "\" (kilobytes, 1 to 9999999)";
      return false;
    }
    settings->divideFile = 1;
    settings->divideSize = kilobytes;
  }
  if (settings->authId[0]) settings->authType = 1;
  if (password) {
    if (!settings->authId[0]) {
      *error = "a password needs --auth-id";
      return false;
    }
    // The password in the system code page, encoded as the registry keeps it.
    std::u16string wide = WideFromUtf8(*password);
    char text[sizeof(settings->authPass)] = {};
    int bytes = WideCharToMultiByte(CP_ACP, 0, wide.data(), int(wide.size()), text,
                                    int(sizeof(text) - 1), nullptr, nullptr);
    if (bytes <= 0 && !wide.empty()) {
      *error = "the password is too long (at most " + std::to_string(sizeof(text) - 1) + " bytes)";
      return false;
    }
    std::memcpy(settings->authPass, text, sizeof(text));
    settings->authPassLength = SmtpEncodePassword(settings->authPass);
  }
  return true;
}
