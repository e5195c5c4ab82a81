// The HTTP header of the IPP port's requests, with Basic authentication in Base64.
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/spl_mem.h"
#include "ipp/ipp_port.h"
#include "ipp/ipp_request.h"

namespace {

// Appends printf-formatted text at *used; false when it does not fit.
bool Append(char* buffer, DWORD capacity, DWORD* used, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
bool Append(char* buffer, DWORD capacity, DWORD* used, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  int made = std::vsnprintf(buffer + *used, capacity - *used, format, arguments);
  va_end(arguments);
  if (made < 0 || DWORD(made) >= capacity - *used) return false;
  *used += DWORD(made);
  return true;
}

// "Authorization: Basic " with user name ":" password in Base64 (RFC 7617 section 2). The
// clear text is wiped before its buffer is released.
bool AppendAuthorization(const IppPort* ipp, char* buffer, DWORD capacity, DWORD* used) {
  char* user = IppNarrowText(ipp->userName);
  char* password = IppNarrowText(ipp->password);
  auto* credentials = static_cast<char*>(AllocSplMem(kIppCredentialsSize));
  bool done = true;  // a work buffer that cannot be had leaves the line out
  if (user && password && credentials) {
    int length = std::snprintf(credentials, kIppCredentialsSize, "%s:%s", user, password);
    done = length >= 0 && DWORD(length) < kIppCredentialsSize &&
           Append(buffer, capacity, used, "Authorization: Basic ");
    if (done) {
      DWORD encodedSize = (DWORD(length) + 2) / 3 * 4;
      DWORD written = capacity - *used > 0
                          ? Base64Encode(buffer + *used, capacity - *used - 1,
                                         reinterpret_cast<const BYTE*>(credentials), DWORD(length))
                          : 0;
      *used += written;
      done = written == encodedSize && Append(buffer, capacity, used, "\r\n");
    }
    explicit_bzero(credentials, kIppCredentialsSize);
  } else if (!user || !password) {
    done = false;
  }
  if (password) explicit_bzero(password, std::strlen(password));
  FreeSplMem(credentials);
  FreeSplMem(password);
  FreeSplMem(user);
  return done;
}

}  // namespace

bool IsRequestLineText(const char* text) {
  for (; *text; ++text) {
    unsigned char c = static_cast<unsigned char>(*text);
    if (c <= 0x20 || c == 0x7F) return false;
  }
  return true;
}

DWORD Base64Encode(char* output, DWORD capacity, const BYTE* input, DWORD length) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  DWORD written = 0;
  for (DWORD i = 0; i < length && capacity - written >= 4; i += 3) {
    DWORD left = length - i;
    DWORD group = DWORD(input[i]) << 16;
    if (left > 1) group |= DWORD(input[i + 1]) << 8;
    if (left > 2) group |= input[i + 2];
    output[written++] = kAlphabet[(group >> 18) & 0x3F];
    output[written++] = kAlphabet[(group >> 12) & 0x3F];
    output[written++] = left > 1 ? kAlphabet[(group >> 6) & 0x3F] : '=';
    output[written++] = left > 2 ? kAlphabet[group & 0x3F] : '=';
  }
  return written;
}

DWORD CreateHttpHeader(IniPort* port, char* buffer, DWORD capacity, uint64_t contentLength,
                       BOOL chunked) {
  const auto* ipp = static_cast<const IppPort*>(port->settings);
  if (!ipp || capacity == 0) return 0;
  char* host = IppNarrowText(ipp->serverHost);
  char* path = IppNarrowText(ipp->serverPath);
  DWORD used = 0;
  bool done = host && path && IsRequestLineText(host) && IsRequestLineText(path);

  // An IPv6 literal is written in brackets (RFC 3986 section 3.2.2).
  const char* open = host && std::strchr(host, ':') ? "[" : "";
  const char* close = *open ? "]" : "";
  int serverPort = int(ipp->serverPort);
  // Through a proxy a plain request names the whole URL; over TLS the proxy only tunnels, and
  // the printer gets the request as if it were reached directly.
  const bool proxied = ipp->useProxy && !ipp->secure;
  if (done && proxied) {
    done = Append(buffer, capacity, &used, "POST http://%s%s%s:%d%s HTTP/1.1\r\n", open, host,
                  close, serverPort, path);
  } else if (done) {
    done = Append(buffer, capacity, &used, "POST %s HTTP/1.1\r\n", path);
  }
  done = done && Append(buffer, capacity, &used,
                        "Host: %s%s%s:%d\r\n"
                        "Cache-Control: no-cache\r\n"
                        "Pragma: no-cache\r\n"
                        "Content-Type: application/ipp\r\n"
                        "Accept: application/ipp\r\n"
                        "User-Agent: ORV-IPPC\r\n",
                        open, host, close, serverPort);
  if (done && ipp->base64) done = AppendAuthorization(ipp, buffer, capacity, &used);
  if (done && ipp->chunked && chunked) {
    done = Append(buffer, capacity, &used, "Transfer-Encoding: chunked\r\n\r\n");
  } else if (done) {
    done = Append(buffer, capacity, &used,
                  "%sConnection: Keep-Alive\r\nContent-Length: %" PRIu64 "\r\n\r\n",
                  proxied ? "Proxy-" : "", contentLength);
  }
  FreeSplMem(path);
  FreeSplMem(host);
  return done ? used : 0;
}
