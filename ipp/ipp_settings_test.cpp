// Tests of the IPP port kind: URL parsing, proxy selection, stored password, registry values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "core/port_list.h"
#include "core/registry_store.h"
#include "core/spl_mem.h"
#include "ipp/ipp_port.h"
#include "platform/text.h"
#include "testing/temp_dir.h"

namespace {

// Checks the settings of the IPP port along their way: URL and proxy text into host, path and
// port, a password into its stored bytes and back, a settings block into a port record, and such
// settings into registry values and out again. Plain parsing works on local variables; tests that
// need the port list or the registry use IppSettingsTest, which empties the list before and after
// each test under SplSemLock. Many targets start with stale contents, so that a field which should
// have been written, or left alone, shows. Proxy and language tests change environment variables
// through guards that restore them.
std::u16string Field(const char16_t* text) {
  return std::u16string(text);
}

// Raw bytes and type of one value.
struct StoredValue {
  DWORD type = REG_NONE;
  std::vector<BYTE> bytes;
};

// Reads a value without interpreting it. An absent value gives nullopt, which keeps it apart from
// one that is stored but empty.
std::optional<StoredValue> ReadValue(HKEY key, const char16_t* name) {
  StoredValue value;
  value.bytes.resize(1024);
  DWORD size = DWORD(value.bytes.size());
  if (QueryRegValue(key, name, &value.type, value.bytes.data(), &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  // The query has replaced size with the number of bytes stored, so an empty string ends up as an
  // empty vector.
  value.bytes.resize(size);
  return value;
}

// Spells out the stored form of a string, low byte first and without a terminator: "i" becomes
// 0x69 0x00.
std::vector<BYTE> Utf16Bytes(std::u16string_view text) {
  std::vector<BYTE> bytes;
  for (char16_t c : text) {
    bytes.push_back(BYTE(c & 0xFF));
    bytes.push_back(BYTE(c >> 8));
  }
  return bytes;
}

// Starts every test from an empty port list and a fresh registry.
class IppSettingsTest : public RegistryTest {
 protected:
  // The lock is held only while the list is cleared; tests that work on records take it
  // themselves.
  void SetUp() override {
    SplSemLock lock;
    ClearPortList();
  }
  void TearDown() override {
    SplSemLock lock;
    ClearPortList();
  }

  // Writes the value that GetPassWordAddend reads, so it has to run before the encoding that
  // should use it.
  void SetAddend(DWORD value) {
    RegKey monitor;
    ASSERT_EQ(ERROR_SUCCESS, CreateRegKey(HKEY_LOCAL_MACHINE, gszMonitorKey, KEY_ALL_ACCESS,
                                          monitor.put(), nullptr));
    ASSERT_TRUE(RegSetDWORD(monitor.get(), u"PassWordAddend", value));
  }
};

// Rows for refused URLs give only the first two members, because the remaining ones are compared
// just for URLs that are understood.
struct UrlCase {
  const char16_t* url;
  bool understood;
  const char16_t* host = u"";
  const char16_t* path = u"";
  DWORD port = 0;
  DWORD secure = 0;
};

TEST(IppUrlTest, SplitsUrlsIntoHostPathAndPort) {
  // The slash counts towards the limit: 1 + 31 = 32 units still fit as a path, 33 do not. For the
  // host, 64 units pass and 65 are refused, and nothing is cut to fit.
  const std::u16string path32 = u"/" + std::u16string(31, u'p');
  const std::u16string path33 = u"/" + std::u16string(32, u'p');
  const std::u16string host64(64, u'h');
  // These strings have to outlive the table, which keeps only pointers to their text.
  const std::u16string url32 = u"ipp://host" + path32;
  const std::u16string url33 = u"ipp://host" + path33;
  const std::u16string urlHost64 = u"ipp://" + host64 + u":8631/";
  const std::u16string urlHost65 = u"ipp://" + host64 + u"h/";
  // Without a port the scheme decides: 631 for ipp and ipps, 80 for http, 443 for https. An
  // explicit port has to be all digits and from 1 to 65535, with leading zeros allowed, so "00631"
  // is 631. Schemes match in any case while the host keeps its spelling, and the brackets around
  // an IPv6 address are dropped.
  const UrlCase cases[] = {
      {u"ipp://host/ipp", true, u"host", u"/ipp", 631},
      {u"http://10.0.0.5", true, u"10.0.0.5", u"/", 80},
      {u"http://host:8000/x", true, u"host", u"/x", 8000},
      {u"HTTP://Printer/", true, u"Printer", u"/", 80},
      {u"IPP://printer:00631/p?q=1", true, u"printer", u"/p?q=1", 631},
      {u"ipp://host:65535/", true, u"host", u"/", 65535},
      {u"ipp://[::1]:8631/ipp", true, u"::1", u"/ipp", 8631},
      {u"ipp://[fe80::1]", true, u"fe80::1", u"/", 631},
      {u"ipps://host/ipp/print", true, u"host", u"/ipp/print", 631, 1},
      {u"IPPS://[::1]:8443", true, u"::1", u"/", 8443, 1},
      {u"https://printer.example.test/ipp", true, u"printer.example.test", u"/ipp", 443, 1},
      {u"HTTPS://10.0.0.5:631/", true, u"10.0.0.5", u"/", 631, 1},
      {url32.c_str(), true, u"host", path32.c_str(), 631},
      {urlHost64.c_str(), true, host64.c_str(), u"/", 8631},
      {u"ipp://host:0/ipp", false},
      {u"ipp://host:/ipp", false},
      {u"ipp://host:65536/", false},
      {u"ipp://host:80a/", false},
      {u"ipp://host:99999999999/", false},
      {u"ipp:///ipp", false},
      {u"http://", false},
      {u"http://:631/", false},
      {u"ipp://[]:631/", false},
      {u"ipp://[::1/", false},
      {u"ipp://[::1]x/", false},
      {u"ftp://host/x", false},
      {u"httpss://host/x", false},
      {u"ippss://host/x", false},
      {u"https:/host/x", false},
      {u"ipps://", false},
      {u"ipp:/host/x", false},
      {u"host/ipp", false},
      {u"", false},
      {url33.c_str(), false},
      {urlHost65.c_str(), false},
  };
  for (const UrlCase& c : cases) {
    SCOPED_TRACE(Utf8FromWide(c.url));
    IppPort ipp{};
    CopyWide(ipp.url, std::size(ipp.url), c.url);
    CopyWide(ipp.serverHost, std::size(ipp.serverHost), u"stale");
    CopyWide(ipp.serverPath, std::size(ipp.serverPath), u"/stale");
    ipp.serverPort = 1;
    // Neither 0 nor 1, so both outcomes have to write the field.
    ipp.secure = 7;
    ASSERT_EQ(c.understood ? TRUE : FALSE, IppUrlToServerInfo(&ipp));
    if (c.understood) {
      EXPECT_EQ(Field(c.host), Field(ipp.serverHost));
      EXPECT_EQ(Field(c.path), Field(ipp.serverPath));
      EXPECT_EQ(c.port, ipp.serverPort);
      EXPECT_EQ(c.secure, ipp.secure);
    } else {
      // A refused URL also wipes the host and path of the URL before it, so they cannot be used by
      // mistake.
      EXPECT_EQ(0u, ipp.secure);
      EXPECT_EQ(u"", Field(ipp.serverHost));
      EXPECT_EQ(u"", Field(ipp.serverPath));
    }
  }
}

TEST(IppUrlTest, UnterminatedUrlFieldIsReadNoFurtherThanItsSize) {
  IppPort ipp{};
  std::u16string url = u"ipp://host/" + std::u16string(std::size(ipp.url), u'x');
  // Fills the field to its last unit and leaves no terminator in it, so only the field's size can
  // stop the parser.
  std::copy_n(url.begin(), std::size(ipp.url), ipp.url);
  CopyWide(ipp.serverHost, std::size(ipp.serverHost), u"guard");
  EXPECT_FALSE(IppUrlToServerInfo(&ipp));  // the path is far longer than 32
}

struct ProxyCase {
  const char16_t* server;
  bool found;
  const char16_t* name = u"";
  DWORD port = 0;
};

TEST(IppProxyTest, PicksTheProxyOutOfTheServerText) {
  // Text without "=" is one proxy for everything. In a list the first http or socks entry wins,
  // which is why socks=s:1080 is taken although http=h:80 follows, and https and ftp entries are
  // passed over. A port ends at the first character that is not a digit, "31x" giving 31, and a
  // missing one is 0. An entry without a name is no proxy.
  const ProxyCase cases[] = {
      {u"proxy1:8080", true, u"proxy1", 8080},
      {u"proxy1", true, u"proxy1", 0},
      {u"ftp=f:21;http=web:3128", true, u"web", 3128},
      {u"HTTP=Web:80;socks=s:1080", true, u"Web", 80},
      {u"https=a:443;socks=s:1080;http=h:80", true, u"s", 1080},
      {u"ftp=f:21; http = web:3128", true, u"web", 3128},
      {u"http=web", true, u"web", 0},
      {u"http=web:31x", true, u"web", 31},
      {u"ftp=f:21", false},
      {u"https=a:443;;ftp=f:21", false},
      {u"http=:8080", false},
      {u":8080", false},
      {u"", false},
  };
  for (const ProxyCase& c : cases) {
    SCOPED_TRACE(Utf8FromWide(c.server));
    std::u16string_view name = u"unset";
    DWORD port = 7;
    ASSERT_EQ(c.found ? TRUE : FALSE, ParseProxyServer(c.server, &name, &port));
    if (c.found) {
      EXPECT_EQ(std::u16string_view(c.name), name);
      EXPECT_EQ(c.port, port);
    }
  }
}

// Sets $http_proxy for one test and puts the previous environment back.
class ProxyEnvironment {
 public:
  // Removes both spellings before setting the lower-case one; otherwise a proxy configured on the
  // machine could show through, above all when value is null and no proxy is wanted.
  explicit ProxyEnvironment(const char* value) {
    for (const char* name : {"http_proxy", "HTTP_PROXY"}) {
      const char* old = std::getenv(name);
      // Keeps a copy of the text, because the pointer from getenv need not survive the changes
      // that follow, and records "not set" separately from "set but empty".
      saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      unsetenv(name);
    }
    if (value) setenv("http_proxy", value, 1);
  }
  ~ProxyEnvironment() {
    for (auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(IppProxyTest, TakesTheUsersProxySetting) {
  IppPort ipp{};
  {
    // The guard ends with this block, before the second one saves the environment again.
    ProxyEnvironment environment("http://cache.example.test:3128/");
    EXPECT_EQ(1u, IppGetProxyFromIE(&ipp));
  }
  // The scheme in front and the slash at the end are not part of the name.
  EXPECT_EQ(u"cache.example.test", Field(ipp.proxyName));
  EXPECT_EQ(3128u, ipp.proxyPort);

  IppPort none{};
  ProxyEnvironment environment(nullptr);
  EXPECT_EQ(0u, IppGetProxyFromIE(&none));
  EXPECT_EQ(u"", Field(none.proxyName));
}

// Pins the stored format: a count of two bytes, low byte first, then each character less the
// addend. With 0x5A, "ab" becomes 02 00 07 08.
TEST_F(IppSettingsTest, PasswordOfTwoLettersHasTheDocumentedBytes) {
  BYTE stored[8] = {};
  ASSERT_EQ(4u, EncodePassWord(stored, u"ab"));
  EXPECT_EQ(std::vector<BYTE>({0x02, 0x00, BYTE('a' - 0x5A), BYTE('b' - 0x5A)}),
            std::vector<BYTE>(stored, stored + 4));
}

TEST_F(IppSettingsTest, PasswordsRoundTrip) {
  // Empty: the count alone.
  BYTE stored[kIppMaxStoredPassword + 8];
  // The zero count checked below has to be written, since the buffer holds no zeros beforehand.
  std::fill(std::begin(stored), std::end(stored), 0xEE);
  ASSERT_EQ(2u, EncodePassWord(stored, u""));
  EXPECT_EQ(0, stored[0]);
  EXPECT_EQ(0, stored[1]);
  char16_t empty[4] = {u'x', u'x', 0, 0};
  DecordPassWord(empty, std::size(empty), stored, 2);
  EXPECT_EQ(u"", Field(empty));

  // 65 characters over the whole byte range fill the largest stored form.
  std::u16string longest;
  // The formula gives values from 1 to 255 and never 0, which would end the string early. Values
  // below the addend wrap around in a byte, 1 - 0x5A being stored as 0xA7, and decoding has to
  // undo that.
  for (int i = 0; i < 65; ++i) longest.push_back(char16_t(1 + (i * 37) % 255));
  // Two bytes of count and 65 characters make the largest stored form 67 bytes.
  ASSERT_EQ(kIppMaxStoredPassword, EncodePassWord(stored, longest.c_str()));
  EXPECT_EQ(65, stored[0]);
  EXPECT_EQ(0, stored[1]);
  char16_t decoded[66];
  DecordPassWord(decoded, std::size(decoded), stored, kIppMaxStoredPassword);
  EXPECT_EQ(longest, Field(decoded));

  // The 65-unit field of the record keeps 64 of them.
  IppPort ipp{};
  DecordPassWord(ipp.password, stored);
  EXPECT_EQ(longest.substr(0, 64), Field(ipp.password));

  // Latin-1 survives; above U+00FF only the low byte is stored.
  ASSERT_EQ(5u, EncodePassWord(stored, u"\u00E9\u0141\u00FF"));
  DecordPassWord(decoded, std::size(decoded), stored, 5);
  // U+0141 comes back as U+0041, its low byte.
  EXPECT_EQ(u"\u00E9\u0041\u00FF", Field(decoded));
}

TEST_F(IppSettingsTest, DecodingStopsAtTheStoredBytes) {
  // The count claims 5 characters but only 2 follow. The number of bytes passed in has to win over
  // the count, or the decoder would read past the array.
  const BYTE stored[] = {0x05, 0x00, BYTE('a' - 0x5A), BYTE('b' - 0x5A)};
  char16_t decoded[16];
  std::fill(std::begin(decoded), std::end(decoded), u'#');
  DecordPassWord(decoded, std::size(decoded), stored, sizeof(stored));
  EXPECT_EQ(u"ab", Field(decoded));
  // One byte is not even a whole count: the result is an empty string, written over the "ab" of
  // the call before.
  DecordPassWord(decoded, std::size(decoded), stored, 1);
  EXPECT_EQ(u"", Field(decoded));
}

TEST_F(IppSettingsTest, AddendComesFromTheMonitorKey) {
  // With no value in the registry the default applies. The next lines change the value and see the
  // new one at once, so it is not remembered from this first call.
  EXPECT_EQ(kIppDefaultPasswordAddend, GetPassWordAddend());
  SetAddend(0x1207);  // only the low 8 bits count
  EXPECT_EQ(0x07, GetPassWordAddend());
  BYTE stored[8];
  ASSERT_EQ(4u, EncodePassWord(stored, u"ab"));
  // Encoding and decoding have to use the same addend: a password stored under one value does not
  // come back under another.
  EXPECT_EQ(BYTE('a' - 0x07), stored[2]);
  EXPECT_EQ(BYTE('b' - 0x07), stored[3]);
  char16_t decoded[8];
  DecordPassWord(decoded, std::size(decoded), stored, 4);
  EXPECT_EQ(u"ab", Field(decoded));
}

// Fills in more fields than creation may take over. URL, proxy, language, chunked and the server
// port are copied; user, password and job options start empty, and the chunk size, request counter
// and status socket get their starting values whatever the source holds.
TEST_F(IppSettingsTest, CreatePortEntryCopiesTheConfiguredFields) {
  IppPort source{};
  CopyWide(source.url, std::size(source.url), u"ipp://printer/ipp");
  CopyWide(source.proxyName, std::size(source.proxyName), u"proxy");
  CopyWide(source.language, std::size(source.language), u"de");
  CopyWide(source.userName, std::size(source.userName), u"bob");
  CopyWide(source.password, std::size(source.password), u"secret");
  CopyWide(source.serverHost, std::size(source.serverHost), u"printer");
  source.useProxy = kIppProxyConfigured;
  source.chunked = 1;
  source.serverPort = 8631;
  source.proxyPort = 3128;
  source.jobSheets = 1;
  source.base64 = 1;
  source.maxChunk = 77;
  source.requestCounter = 9;
  source.statusSocket = 5;

  IniPort port{};
  ASSERT_TRUE(IppCreatePortEntry(&port, &source));
  auto* ipp = static_cast<IppPort*>(port.settings);
  ASSERT_NE(nullptr, ipp);
  EXPECT_EQ(u"ipp://printer/ipp", Field(ipp->url));
  EXPECT_EQ(u"proxy", Field(ipp->proxyName));
  EXPECT_EQ(u"de", Field(ipp->language));
  EXPECT_EQ(kIppProxyConfigured, ipp->useProxy);
  EXPECT_EQ(1u, ipp->chunked);
  EXPECT_EQ(8631u, ipp->serverPort);
  EXPECT_EQ(3128u, ipp->proxyPort);
  EXPECT_EQ(u"", Field(ipp->userName));
  EXPECT_EQ(u"", Field(ipp->password));
  // The host is not copied; it stays empty until IppUrlToServerInfo derives it from the URL.
  EXPECT_EQ(u"", Field(ipp->serverHost));
  EXPECT_EQ(0u, ipp->jobSheets);
  EXPECT_EQ(0u, ipp->base64);
  EXPECT_EQ(kIppDefaultMaxChunk, ipp->maxChunk);
  EXPECT_EQ(1u, ipp->requestCounter);
  EXPECT_EQ(INVALID_SOCKET, ipp->statusSocket);
  EXPECT_EQ(kIppDefaultTimeout, port.timeout);
  // The port is a local that was never linked into the list, so its settings have to be released
  // here.
  FreeSplMem(port.settings);
}

TEST_F(IppSettingsTest, CreateRegPortEntryLinksAnIppRecord) {
  // Held for as long as the record found in the list is used. IppCreateRegPortEntry takes the lock
  // again inside, so it has to nest within one thread.
  SplSemLock lock;
  ASSERT_TRUE(IppCreateRegPortEntry(u"IPP_1:"));
  // Looked up in lower case on purpose: names match without regard to case.
  IniPort* port = FindIniKey(pIniFirstPort, u"ipp_1:");
  ASSERT_NE(nullptr, port);
  EXPECT_EQ(kProtocolIpp, port->protocol);
  EXPECT_EQ(kIppDefaultTimeout, port->timeout);
  ASSERT_NE(nullptr, port->settings);
  // The defaults are all zero, but 0 would be a valid descriptor, so creation has to set this
  // field itself.
  EXPECT_EQ(INVALID_SOCKET, static_cast<IppPort*>(port->settings)->statusSocket);
  // A second record of that name is refused, and the refusal is reported.
  EXPECT_FALSE(IppCreateRegPortEntry(u"IPP_1:"));
}

TEST_F(IppSettingsTest, RegistryValuesRoundTrip) {
  RegKey key;
  ASSERT_EQ(ERROR_SUCCESS, CreateRegKey(HKEY_LOCAL_MACHINE, u"Test\\Ports\\IPP_1:", KEY_ALL_ACCESS,
                                        key.put(), nullptr));
  IppPort source{};
  const std::u16string url = u"ipp://printer.local:8631/ipp/print";
  CopyWide(source.url, std::size(source.url), url);
  CopyWide(source.proxyName, std::size(source.proxyName), u"proxy.local");
  CopyWide(source.language, std::size(source.language), u"ja-jp");
  CopyWide(source.userName, std::size(source.userName), u"bob");  // not stored by creation
  source.useProxy = kIppProxyConfigured;
  source.proxyPort = 3128;
  source.chunked = 1;
  // This and the next two values, like the user name, must not reach the registry: creation stores
  // the defaults for a new port instead.
  source.maxChunk = 100;
  source.base64 = 1;
  source.jobSheets = 2;
  ASSERT_TRUE(IppCreateRegPort(key.get(), &source));

  auto urlValue = ReadValue(key.get(), u"URL");
  ASSERT_TRUE(urlValue);
  EXPECT_EQ(REG_SZ, urlValue->type);
  EXPECT_EQ(Utf16Bytes(url), urlValue->bytes);  // 2 bytes a character, no terminator
  auto password = ReadValue(key.get(), u"PassWord");
  ASSERT_TRUE(password);
  EXPECT_EQ(REG_BINARY, password->type);
  // An empty password is stored as its count of 0, not left out.
  EXPECT_EQ(std::vector<BYTE>({0, 0}), password->bytes);
  auto timeout = ReadValue(key.get(), u"Timeout");
  ASSERT_TRUE(timeout);
  EXPECT_EQ(REG_DWORD, timeout->type);
  // 180000 is 0x0002BF20, stored low byte first.
  EXPECT_EQ(std::vector<BYTE>({0x20, 0xBF, 0x02, 0x00}), timeout->bytes);  // 180000
  auto userName = ReadValue(key.get(), u"UserName");
  ASSERT_TRUE(userName);
  EXPECT_EQ(REG_SZ, userName->type);
  EXPECT_TRUE(userName->bytes.empty());

  SplSemLock lock;
  static const IppPort kEmpty{};
  IniPort* port = CreatePortEntry(&kEmpty, u"IPP_1:", kProtocolIpp);
  ASSERT_NE(nullptr, port);
  auto* ipp = static_cast<IppPort*>(port->settings);
  // Stored empty strings have to replace these, unlike values that are absent, which leave the
  // record alone.
  CopyWide(ipp->userName, std::size(ipp->userName), u"stale");
  CopyWide(ipp->password, std::size(ipp->password), u"stale");
  ipp->jobSheets = 9;
  ipp->base64 = 9;
  ASSERT_TRUE(IppGetRegPort(port, key.get()));
  EXPECT_EQ(url, Field(ipp->url));
  // Host, path and port are not stored on their own; loading derives them from the URL.
  EXPECT_EQ(u"printer.local", Field(ipp->serverHost));
  EXPECT_EQ(u"/ipp/print", Field(ipp->serverPath));
  EXPECT_EQ(8631u, ipp->serverPort);
  EXPECT_EQ(u"ja-jp", Field(ipp->language));
  EXPECT_EQ(1u, ipp->chunked);
  // The default, not the 100 of the source, since creation never stored that.
  EXPECT_EQ(kIppDefaultMaxChunk, ipp->maxChunk);
  EXPECT_EQ(0u, ipp->base64);
  EXPECT_EQ(u"", Field(ipp->userName));
  EXPECT_EQ(u"", Field(ipp->password));
  EXPECT_EQ(u"proxy.local", Field(ipp->proxyName));
  EXPECT_EQ(kIppProxyConfigured, ipp->useProxy);
  EXPECT_EQ(3128u, ipp->proxyPort);
  EXPECT_EQ(0u, ipp->jobSheets);

  // A password stored later is decoded into the record.
  BYTE stored[kIppMaxStoredPassword];
  // Six characters and the count make 8 bytes, and exactly that many are stored, because loading
  // goes by the size of the value.
  DWORD size = EncodePassWord(stored, u"s3cret");
  ASSERT_EQ(ERROR_SUCCESS, SetRegValue(key.get(), u"PassWord", REG_BINARY, stored, size));
  ASSERT_TRUE(RegSetString(key.get(), u"UserName", u"alice"));
  // Loading again into the same record replaces what the first load put there.
  ASSERT_TRUE(IppGetRegPort(port, key.get()));
  EXPECT_EQ(u"s3cret", Field(ipp->password));
  EXPECT_EQ(u"alice", Field(ipp->userName));
}

TEST_F(IppSettingsTest, AnAcceptedCertificateIsStoredOnlyWithThePortThatHasOne) {
  // As long as a SHA-256 digest in hexadecimal: 32 bytes of two digits each.
  const std::u16string pin(64, u'A');
  for (const std::u16string& accepted : {pin, std::u16string()}) {
    SCOPED_TRACE(Utf8FromWide(accepted));
    // Each round needs its own name, because a second record with the same name is refused.
    const std::u16string name = accepted.empty() ? u"Plain" : u"Pinned";
    RegKey key;
    ASSERT_EQ(ERROR_SUCCESS, CreateRegKey(HKEY_LOCAL_MACHINE, (u"Test\\Ports\\" + name).c_str(),
                                          KEY_ALL_ACCESS, key.put(), nullptr));
    IppPort source{};
    CopyWide(source.url, std::size(source.url), u"ipps://printer.local/ipp/print");
    CopyWide(source.certificateSha256, std::size(source.certificateSha256), accepted);
    ASSERT_TRUE(IppCreateRegPort(key.get(), &source));
    auto stored = ReadValue(key.get(), kIppCertificateValue);
    // For a port without an accepted certificate the value has to be absent, not stored as an
    // empty string.
    EXPECT_EQ(!accepted.empty(), stored.has_value());

    SplSemLock lock;
    IniPort* port = CreatePortEntry(&source, name.c_str(), kProtocolIpp);
    ASSERT_NE(nullptr, port);
    auto* ipp = static_cast<IppPort*>(port->settings);
    EXPECT_EQ(accepted, Field(ipp->certificateSha256));  // copied into the record
    // Wiped so that the text compared after loading can only have come from the registry.
    CopyWide(ipp->certificateSha256, std::size(ipp->certificateSha256), u"");
    ASSERT_TRUE(IppGetRegPort(port, key.get()));
    EXPECT_EQ(accepted, Field(ipp->certificateSha256));
    // Security and port both follow from the ipps URL, which is parsed again on loading.
    EXPECT_EQ(1u, ipp->secure);
    EXPECT_EQ(631u, ipp->serverPort);
  }
}

TEST_F(IppSettingsTest, MissingValuesLeaveTheRecordAlone) {
  RegKey key;
  ASSERT_EQ(ERROR_SUCCESS, CreateRegKey(HKEY_LOCAL_MACHINE, u"Test\\Ports\\Empty", KEY_ALL_ACCESS,
                                        key.put(), nullptr));
  // A password too long to be a stored one is not read either.
  std::vector<BYTE> tooLong(kIppMaxStoredPassword + 1, 0x41);
  // The count matches the 66 bytes behind it, so only the total length, one byte more than the
  // loader's buffer, keeps this password out.
  tooLong[0] = BYTE(tooLong.size() - 2);
  ASSERT_EQ(ERROR_SUCCESS,
            SetRegValue(key.get(), u"PassWord", REG_BINARY, tooLong.data(), DWORD(tooLong.size())));
  SplSemLock lock;
  IppPort source{};
  CopyWide(source.url, std::size(source.url), u"http://host:8000/x");
  CopyWide(source.language, std::size(source.language), u"fr");
  source.proxyPort = 8080;
  IniPort* port = CreatePortEntry(&source, u"IPP_2:", kProtocolIpp);
  ASSERT_NE(nullptr, port);
  auto* ipp = static_cast<IppPort*>(port->settings);
  CopyWide(ipp->password, std::size(ipp->password), u"kept");
  ipp->jobSheets = 3;
  // Loading succeeds although the key holds no usable value.
  ASSERT_TRUE(IppGetRegPort(port, key.get()));
  EXPECT_EQ(u"http://host:8000/x", Field(ipp->url));
  // The record's own URL is parsed even when the registry has none, so the host and port get
  // filled in all the same.
  EXPECT_EQ(u"host", Field(ipp->serverHost));
  EXPECT_EQ(8000u, ipp->serverPort);
  EXPECT_EQ(u"fr", Field(ipp->language));
  EXPECT_EQ(u"kept", Field(ipp->password));
  EXPECT_EQ(8080u, ipp->proxyPort);
  EXPECT_EQ(3u, ipp->jobSheets);
  EXPECT_EQ(kIppDefaultMaxChunk, ipp->maxChunk);
}

// Sets the locale variables for one test and puts the previous environment back.
class LocaleEnvironment {
 public:
  // LC_ALL overrides LC_MESSAGES, which in turn overrides LANG. Setting all three makes the
  // outcome independent of what the machine has.
  explicit LocaleEnvironment(const char* locale) {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
      const char* old = std::getenv(name);
      saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      setenv(name, locale, 1);
    }
  }
  // A variable that was not set before is removed again instead of being left empty.
  ~LocaleEnvironment() {
    for (auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(IppLanguageTest, TagFollowsTheSystemLanguage) {
  // American English and the "C" locale give "en-us", other English just "en"; Japanese keeps its
  // region, while French and German lose it.
  const std::pair<const char*, std::u16string_view> cases[] = {
      {"en_GB.UTF-8", u"en"}, {"ja_JP.UTF-8", u"ja-jp"}, {"fr_FR.UTF-8", u"fr"},
      {"de_DE.UTF-8", u"de"}, {"C", u"en-us"},           {"en_US.UTF-8", u"en-us"},
  };
  for (const auto& [locale, tag] : cases) {
    SCOPED_TRACE(locale);
    // Made anew for each row and ended with it, so the language has to be worked out at every call
    // and not only once.
    LocaleEnvironment environment(locale);
    const char16_t* chosen = GetDefaultNaturalLanguage();
    EXPECT_EQ(tag, std::u16string_view(chosen));
    // The tag chosen by default must also be one of those offered in gszNaturalLang.
    EXPECT_NE(std::end(gszNaturalLang),
              std::find_if(std::begin(gszNaturalLang), std::end(gszNaturalLang),
                           [&](const char16_t* offered) { return tag == offered; }));
  }
}

// Regional variants differ only in the upper part of the language id: 0x080C and 0x0C0C share the
// French 0x0C, and all of them have to lead to the plain tag.
TEST(IppLanguageTest, TableCoversTheFrenchAndGermanVariants) {
  const std::pair<WORD, std::u16string_view> expected[] = {
      {0x080C, u"fr"}, {0x0C0C, u"fr"}, {0x100C, u"fr"}, {0x140C, u"fr"}, {0x180C, u"fr"},
      {0x0807, u"de"}, {0x0C07, u"de"}, {0x1007, u"de"}, {0x1407, u"de"}, {0x0409, u"en-us"},
  };
  for (const auto& [langId, tag] : expected) {
    // The row with 0xFFFF ends the table. An id without a row of its own stops there and is
    // compared with that row's tag, so the walk never leaves the table.
    const NaturalLanguage* row = natural_language;
    while (row->langId != 0xFFFF && row->langId != langId) ++row;
    EXPECT_EQ(tag, std::u16string_view(row->tag)) << std::hex << langId;
  }
}

}  // namespace
