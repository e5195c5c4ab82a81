// The IPP port kind: settings record, URL parsing, proxy, stored password, operations.
#pragma once

#include <string_view>

#include "core/port.h"

constexpr DWORD kIppDefaultTimeout = 180000;
constexpr DWORD kIppDefaultMaxChunk = 4096;

// How an IPP port reaches its printer.
constexpr DWORD kIppProxyNone = 0;
constexpr DWORD kIppProxyConfigured = 1;
constexpr DWORD kIppProxySystem = 2;

struct IppPort {
  SOCKET statusSocket;
  char16_t url[257];
  char16_t serverHost[65];
  char16_t serverPath[33];
  char16_t proxyName[257];
  DWORD serverPort;
  DWORD useProxy;
  DWORD proxyPort;
  DWORD requestCounter;
  DWORD jobId;
  DWORD maxChunk;
  DWORD chunked;
  DWORD jobSheets;
  DWORD base64;
  DWORD acceptingJobs;
  BYTE reasonSeverity;
  char16_t userName[65];
  char16_t password[65];
  char16_t language[17];
  char16_t* printerDescription;
  HANDLE watchEvent;
  HANDLE watchThread;
  // 1 for an ipps:// or https:// URL: the connection is TLS from its first byte.
  DWORD secure;
  // The printer's own certificate the user accepted: its SHA-256 in 64 upper-case hex digits
  // (registry value "CertificateSha256"), or empty when only verified certificates are taken.
  char16_t certificateSha256[65];
  // The fingerprint of the last certificate refused, for the message that says so.
  char16_t refusedCertificate[96];
};

// The registry value of an accepted certificate.
inline constexpr char16_t kIppCertificateValue[] = u"CertificateSha256";

BOOL IppCreatePortEntry(IniPort* port, const void* settings);
BOOL IppCreateRegPortEntry(const char16_t* name);
BOOL IppCreateRegPort(HKEY key, const void* settings);
BOOL IppGetRegPort(IniPort* port, HKEY key);

// Fills server host, path, port and the TLS flag from the URL; 1 when it was understood.
// Schemes http (port 80), ipp (631), and over TLS https (443) and ipps (631); an explicit port
// must be 1-65535. A host longer than 64
// characters or a path longer than 32 is refused rather than cut short. An IPv6 literal in
// brackets ("ipp://[::1]:631/ipp") is stored without the brackets ("::1"), the form the
// resolver takes. On failure host and path are empty.
BOOL IppUrlToServerInfo(IppPort* settings);
// The longest printer URL and proxy host a port keeps.
constexpr size_t kIppUrlLength = 256;
constexpr size_t kIppProxyNameLength = 256;
// Takes url as the port's printer URL: TRUE when it is at most 256 characters and
// IppUrlToServerInfo understands it. A URL that fits is copied into settings even when it is
// refused.
BOOL SetIppPrinterUrl(IppPort* settings, std::u16string_view url);
// A proxy host a port can keep: not empty, at most 256 characters and no control character
// (the host goes into the lines of every request).
bool IsIppProxyName(std::u16string_view name);
// The system's proxy-enable value after storing its host and port; 0 when none.
DWORD IppGetProxyFromIE(IppPort* settings);
// Picks the proxy out of a ProxyServer text: the whole text when it holds no "=", else the
// first "scheme=host:port" entry of the ";" list whose scheme is HTTP or SOCKS. *name views
// the part before the first ":" (inside server), *port the decimal digits after it (0 when
// there is no ":"). False when no entry fits or the host is empty.
BOOL ParseProxyServer(std::u16string_view server, std::u16string_view* name, DWORD* port);

// The stored form of a password: a 16-bit little-endian count, then one byte per character,
// its low byte minus the addend (characters above U+00FF keep only their low byte). output
// must hold 2 + length bytes; returns the bytes written. An empty password is two zero bytes.
DWORD EncodePassWord(BYTE* output, const char16_t* password);
// Decodes into a field of 65 units (IppPort::password): at most 64 characters are kept.
void DecordPassWord(char16_t* password, const BYTE* stored);
// Decodes at most capacity - 1 characters, reading no more than storedSize bytes, and
// terminates the text.
void DecordPassWord(char16_t* password, size_t capacity, const BYTE* stored, size_t storedSize);
// The largest stored password read back: 65 characters and the count.
constexpr DWORD kIppMaxStoredPassword = 67;
// The password addend: REG_DWORD "PassWordAddend" under the monitor key (low 8 bits), else
// this default.
constexpr BYTE kIppDefaultPasswordAddend = 0x5A;
BYTE GetPassWordAddend();

// The language tag offered for the system's language.
const char16_t* GetDefaultNaturalLanguage();

// System language ids and their tags; the row of id 0xFFFF ends the table and holds the tag
// of every other language.
struct NaturalLanguage {
  WORD langId;
  const char16_t* tag;
};
extern const NaturalLanguage natural_language[];
// The tags the dialogs offer.
constexpr size_t kIppNaturalLangCount = 5;
extern const char16_t* const gszNaturalLang[kIppNaturalLangCount];
