// Tests of the IPP requests: HTTP header lines, Base64, attributes, the two messages, sending.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ipp/ipp_request.h"
#include "ipp/ipp_test_support.h"

namespace {

using IppRequestTest = IppPortTest;

std::string Header(IniPort* port, uint64_t contentLength, BOOL chunked,
                   DWORD capacity = kIppHttpRequestSize) {
  std::vector<char> buffer(capacity);
  DWORD length = CreateHttpHeader(port, buffer.data(), capacity, contentLength, chunked);
  return std::string(buffer.data(), length);
}

constexpr char kFixedLines[] =
    "Cache-Control: no-cache\r\n"
    "Pragma: no-cache\r\n"
    "Content-Type: application/ipp\r\n"
    "Accept: application/ipp\r\n"
    "User-Agent: ORV-IPPC\r\n";

TEST_F(IppRequestTest, HeaderLinesByProxyChunkedAndAuthentication) {
  struct Case {
    const char16_t* url;
    DWORD useProxy;
    DWORD chunkedSetting;
    BOOL chunkedWanted;
    uint64_t length;
    std::string expected;
  };
  const std::string fixed = kFixedLines;
  const Case cases[] = {
      {u"http://H:8080/ipp", 0, 0, TRUE, 300,
       "POST /ipp HTTP/1.1\r\nHost: H:8080\r\n" + fixed +
           "Connection: Keep-Alive\r\nContent-Length: 300\r\n\r\n"},
      {u"http://H:8080/ipp", 1, 0, TRUE, 300,
       "POST http://H:8080/ipp HTTP/1.1\r\nHost: H:8080\r\n" + fixed +
           "Proxy-Connection: Keep-Alive\r\nContent-Length: 300\r\n\r\n"},
      {u"http://H:8080/ipp", 2, 0, FALSE, 0,
       "POST http://H:8080/ipp HTTP/1.1\r\nHost: H:8080\r\n" + fixed +
           "Proxy-Connection: Keep-Alive\r\nContent-Length: 0\r\n\r\n"},
      // Chunked on: the header ends with Transfer-Encoding, no length, no connection line.
      {u"http://H:8080/ipp", 0, 1, TRUE, 300,
       "POST /ipp HTTP/1.1\r\nHost: H:8080\r\n" + fixed + "Transfer-Encoding: chunked\r\n\r\n"},
      {u"http://H:8080/ipp", 1, 1, TRUE, 300,
       "POST http://H:8080/ipp HTTP/1.1\r\nHost: H:8080\r\n" + fixed +
           "Transfer-Encoding: chunked\r\n\r\n"},
      // Chunked on but not wanted (Get-Printer-Attributes): Content-Length.
      {u"http://H:8080/ipp", 0, 1, FALSE, 77,
       "POST /ipp HTTP/1.1\r\nHost: H:8080\r\n" + fixed +
           "Connection: Keep-Alive\r\nContent-Length: 77\r\n\r\n"},
      // No path: "/"; ipp:// gives port 631.
      {u"ipp://10.0.0.5", 0, 0, FALSE, 9,
       "POST / HTTP/1.1\r\nHost: 10.0.0.5:631\r\n" + fixed +
           "Connection: Keep-Alive\r\nContent-Length: 9\r\n\r\n"},
      // Lengths beyond 2 GiB and 4 GiB are written as they are.
      {u"ipp://h/p", 0, 0, TRUE, 5000000000ull,
       "POST /p HTTP/1.1\r\nHost: h:631\r\n" + fixed +
           "Connection: Keep-Alive\r\nContent-Length: 5000000000\r\n\r\n"},
      // An IPv6 literal goes back into brackets.
      {u"ipp://[::1]:8631/ipp", 1, 0, FALSE, 1,
       "POST http://[::1]:8631/ipp HTTP/1.1\r\nHost: [::1]:8631\r\n" + fixed +
           "Proxy-Connection: Keep-Alive\r\nContent-Length: 1\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::string(c.url, c.url + WideLength(c.url)) << " proxy "
                                    << c.useProxy << " chunked " << c.chunkedSetting);
    SetUrl(c.url);
    ipp_.useProxy = c.useProxy;
    ipp_.chunked = c.chunkedSetting;
    EXPECT_EQ(Header(&port_, c.length, c.chunkedWanted), c.expected);
  }
}

TEST_F(IppRequestTest, BasicAuthorizationLine) {
  // RFC 7617 section 2's example, then a name and password outside ASCII (UTF-8 text).
  struct Case {
    const char16_t* user;
    const char16_t* password;
    std::string line;
  };
  const Case cases[] = {
      {u"Aladdin", u"open sesame", "Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n"},
      {u"Jürgen", u"", "Authorization: Basic SsO8cmdlbjo=\r\n"},
  };
  ipp_.base64 = 1;
  for (const Case& c : cases) {
    CopyWide(ipp_.userName, std::size(ipp_.userName), c.user);
    CopyWide(ipp_.password, std::size(ipp_.password), c.password);
    std::string header = Header(&port_, 10, FALSE);
    EXPECT_NE(header.find(std::string(kFixedLines) + c.line + "Connection: Keep-Alive\r\n"),
              std::string::npos)
        << header;
  }
  ipp_.base64 = 0;
  EXPECT_EQ(Header(&port_, 10, FALSE).find("Authorization"), std::string::npos);
}

TEST_F(IppRequestTest, HeaderRefusesWhatDoesNotFitOrWouldChangeTheRequest) {
  const std::string whole = Header(&port_, 123, FALSE);
  ASSERT_FALSE(whole.empty());
  for (DWORD capacity = 1; capacity <= whole.size(); ++capacity) {
    EXPECT_EQ(Header(&port_, 123, FALSE, capacity), "") << capacity;
  }
  EXPECT_EQ(Header(&port_, 123, FALSE, DWORD(whole.size()) + 1), whole);

  // A blank or a line end in the path or host would start a new line or field.
  for (const char16_t* url :
       {u"http://h/a b", u"http://h/a\r\nX-Evil: 1", u"http://h\tx/ipp", u"http://h/\x7f"}) {
    CopyWide(ipp_.url, std::size(ipp_.url), url);
    IppUrlToServerInfo(&ipp_);
    EXPECT_EQ(Header(&port_, 1, FALSE), "");
  }
}

TEST(IppBase64Test, EncodesInGroupsOfFourWhileTheyFit) {
  // RFC 4648 section 10.
  struct Case {
    std::string input;
    DWORD capacity;
    std::string output;
  };
  const Case cases[] = {
      {"", 16, ""},
      {"f", 16, "Zg=="},
      {"fo", 16, "Zm8="},
      {"foo", 16, "Zm9v"},
      {"foob", 16, "Zm9vYg=="},
      {"fooba", 16, "Zm9vYmE="},
      {"foobar", 16, "Zm9vYmFy"},
      {"foobar", 7, "Zm9v"},
      {"foobar", 3, ""},
      {std::string("\xff\xfe\x00", 3), 4, "//4A"},
  };
  for (const Case& c : cases) {
    const std::string& input = c.input;
    std::vector<char> out(c.capacity + 1, '#');
    DWORD written = Base64Encode(out.data(), c.capacity,
                                 reinterpret_cast<const BYTE*>(input.data()), DWORD(input.size()));
    EXPECT_EQ(std::string(out.data(), written), c.output) << c.input;
    EXPECT_EQ(out[c.capacity], '#');
  }
}

TEST(IppAttributeTest, LayoutAndRefusals) {
  BYTE buffer[32];
  // Name length, name, value length, value, all big-endian.
  ASSERT_EQ(SetAttributes(buffer, sizeof(buffer), "a", kIppTagKeyword, "bc", 0), 7u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 7), std::string("\0\x01"
                                                                         "a\0\x02"
                                                                         "bc",
                                                                         7));
  // An additional value has no name; an integer is copied as given, a boolean is one byte.
  ASSERT_EQ(SetAttributes(buffer, sizeof(buffer), nullptr, kIppTagInteger, "\0\0\x01\x02", 4), 8u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 8),
            std::string("\0\0\0\x04\0\0\x01\x02", 8));
  ASSERT_EQ(SetAttributes(buffer, sizeof(buffer), "b", kIppTagBoolean, "\x01\x02", 0), 6u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 6), std::string("\0\x01"
                                                                         "b\0\x01\x01",
                                                                         6));

  EXPECT_EQ(SetAttributes(buffer, sizeof(buffer), "a", kIppTagUri, nullptr, 0), 0u);
  EXPECT_EQ(SetAttributes(buffer, sizeof(buffer), "a", 0x30, "x", 0), 0u);
  EXPECT_EQ(SetAttributes(buffer, 6, "a", kIppTagKeyword, "bc", 0), 0u);
  std::string huge(70000, 'x');
  std::vector<BYTE> big(80000);
  EXPECT_EQ(SetAttributes(big.data(), DWORD(big.size()), "a", kIppTagName, huge.data(),
                          DWORD(huge.size())),
            0u);
}

// What our Get-Printer-Attributes holds, built from the layout of RFC 8010 independently.
std::string ExpectedGetPrinterAttributes(unsigned requestId, std::string_view user,
                                         std::initializer_list<std::string_view> requested) {
  std::string message = std::string("\x01\x00\x00\x0b", 4) + IppDword(requestId) + "\x01" +
                        IppAttr(0x47, "attributes-charset", "utf-8") +
                        IppAttr(0x48, "attributes-natural-language", "en-us") +
                        IppAttr(0x45, "printer-uri", "ipp://printer.test:8080/ipp");
  if (!user.empty()) message += IppAttr(0x42, "requesting-user-name", user);
  bool first = true;
  for (std::string_view value : requested) {
    message += IppAttr(0x44, first ? "requested-attributes" : "", value);
    first = false;
  }
  return message + "\x03";
}

std::string GetPrinterAttributesMessage(IniPort* port, DWORD query) {
  std::vector<BYTE> buffer(kIppMessageSize);
  DWORD length = IppGetPrinterAttributesMessage(port, query, buffer.data());
  return std::string(reinterpret_cast<char*>(buffer.data()), length);
}

TEST_F(IppRequestTest, GetPrinterAttributesByQueryKindWithCountingRequestIds) {
  EXPECT_EQ(GetPrinterAttributesMessage(&port_, kIppQueryModel),
            ExpectedGetPrinterAttributes(1, "", {"printer-make-and-model"}));
  EXPECT_EQ(GetPrinterAttributesMessage(&port_, kIppQueryAccepting),
            ExpectedGetPrinterAttributes(
                2, "", {"printer-state", "printer-state-reasons", "printer-is-accepting-jobs"}));
  EXPECT_EQ(GetPrinterAttributesMessage(&port_, kIppQueryState),
            ExpectedGetPrinterAttributes(3, "", {"printer-state", "printer-state-reasons"}));
  EXPECT_EQ(GetPrinterAttributesMessage(&port_, 9), ExpectedGetPrinterAttributes(4, "", {}));
  EXPECT_EQ(ipp_.requestCounter, 5u);
  // The id is 32 bits, big-endian.
  ipp_.requestCounter = 0x01020304;
  EXPECT_EQ(GetPrinterAttributesMessage(&port_, 9).substr(4, 4), "\x01\x02\x03\x04");
}

TEST_F(IppRequestTest, UserNamesAreSentInUtf8WithTheirByteLength) {
  struct Case {
    const char* codePage;
    std::u16string user;
    std::string utf8;
  };
  const Case cases[] = {
      {"65001", u"mk", "mk"},
      {"65001", u"Jürgen", "J\xc3\xbcrgen"},
      {"65001", u"日本", "\xe6\x97\xa5\xe6\x9c\xac"},
      // Each half of a surrogate pair on its own, three bytes each.
      {"65001", u"\U0001F600", "\xed\xa0\xbd\xed\xb8\x80"},
      // Through a double-byte system code page and back.
      {"932", u"日本", "\xe6\x97\xa5\xe6\x9c\xac"},
  };
  for (const Case& c : cases) {
    setenv("HARBRANE_CODEPAGE", c.codePage, 1);
    port_.userName = const_cast<char16_t*>(c.user.c_str());
    ipp_.requestCounter = 7;
    EXPECT_EQ(GetPrinterAttributesMessage(&port_, kIppQueryModel),
              ExpectedGetPrinterAttributes(7, c.utf8, {"printer-make-and-model"}))
        << c.codePage;
  }
}

TEST(IppCharsetTest, ConversionToTheRequestCharset) {
  setenv("HARBRANE_CODEPAGE", "65001", 1);
  BYTE out[8];
  DWORD capacity = sizeof(out);
  EXPECT_EQ(CnvSjStrToValue(out, &capacity,
                            "\xc3\xbc"
                            "a",
                            kIppCharsetUtf8),
            3u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 4), std::string("\xc3\xbc"
                                                                      "a\0",
                                                                      4));
  // Too small or no destination: the size needed.
  capacity = 2;
  EXPECT_EQ(CnvSjStrToValue(out, &capacity,
                            "\xc3\xbc"
                            "a",
                            kIppCharsetUtf8),
            0u);
  EXPECT_EQ(capacity, 3u);
  capacity = 0;
  EXPECT_EQ(CnvSjStrToValue(nullptr, &capacity, "abcd", kIppCharsetAscii), 0u);
  EXPECT_EQ(capacity, 5u);
  capacity = 5;
  EXPECT_EQ(CnvSjStrToValue(out, &capacity, "abcd", kIppCharsetSjis), 4u);
  EXPECT_STREQ(reinterpret_cast<char*>(out), "abcd");
  EXPECT_EQ(CnvSjStrToValue(out, &capacity, "abcd", kIppCharsetEuc), 0u);
  unsetenv("HARBRANE_CODEPAGE");
}

std::string PrintJobMessage(IniPort* port) {
  std::vector<BYTE> buffer(kIppMessageSize);
  DWORD length = IppPrintJobMessage(port, buffer.data());
  return std::string(reinterpret_cast<char*>(buffer.data()), length);
}

TEST_F(IppRequestTest, PrintJobMessage) {
  std::u16string user = u"mk";
  std::u16string document = u"Bericht ä.txt";
  const std::string start = std::string("\x01\x00\x00\x02", 4);
  const std::string operation = "\x01" + IppAttr(0x47, "attributes-charset", "utf-8") +
                                IppAttr(0x48, "attributes-natural-language", "en-us") +
                                IppAttr(0x45, "printer-uri", "ipp://printer.test:8080/ipp");
  // Neither user nor document known: only the job group remains.
  EXPECT_EQ(PrintJobMessage(&port_), start + IppDword(1) + operation + "\x02\x03");

  port_.userName = user.data();
  port_.documentName = document.data();
  ipp_.jobSheets = 1;
  EXPECT_EQ(PrintJobMessage(&port_), start + IppDword(2) + operation +
                                         IppAttr(0x42, "requesting-user-name", "mk") +
                                         IppAttr(0x42, "job-name", "Bericht \xc3\xa4.txt") +
                                         IppAttr(0x42, "document-name", "Bericht \xc3\xa4.txt") +
                                         "\x02" + IppAttr(0x44, "job-sheets", "standard") + "\x03");
}

TEST_F(IppRequestTest, NamesAndMessagesThatDoNotFitAreRefused) {
  // A name of more than 512 UTF-8 bytes, and a message of more than 1024 bytes.
  std::u16string longName(171, u'日');
  port_.documentName = longName.data();
  EXPECT_EQ(PrintJobMessage(&port_), "");
  std::u16string fits(170, u'日');
  port_.documentName = fits.data();
  EXPECT_EQ(PrintJobMessage(&port_), "");  // job-name and document-name: 1020 bytes of names
  std::u16string shorter(100, u'日');
  port_.documentName = shorter.data();
  EXPECT_NE(PrintJobMessage(&port_), "");
}

TEST_F(IppRequestTest, PrintJobRequestWithContentLengthOrChunked) {
  port_.bytesToDeliver = 1000;
  for (DWORD chunked : {0u, 1u}) {
    SCOPED_TRACE(chunked);
    ipp_.chunked = chunked;
    SocketPair pair;
    port_.socket = pair.ours;
    ipp_.requestCounter = 5;
    ASSERT_TRUE(PrintJobRequest(&port_));
    std::string sent = pair.ReadAll();
    port_.socket = INVALID_SOCKET;

    ipp_.requestCounter = 5;
    std::string message = PrintJobMessage(&port_);
    ASSERT_FALSE(message.empty());
    std::string header = Header(&port_, 1000 + message.size(), TRUE);
    if (chunked) {
      char size[16];
      snprintf(size, sizeof(size), "%zx\r\n", message.size());
      EXPECT_EQ(sent, header + size + message + "\r\n");
      EXPECT_EQ(header.find("Content-Length"), std::string::npos);
    } else {
      EXPECT_EQ(sent, header + message);
      EXPECT_NE(header.find("Content-Length: " + std::to_string(1000 + message.size()) + "\r\n"),
                std::string::npos);
    }
  }
}

TEST_F(IppRequestTest, GetPrinterAttributesIsSentWithContentLengthAlsoWhenChunked) {
  ipp_.chunked = 1;
  SocketPair pair;
  ipp_.statusSocket = pair.ours;
  ASSERT_TRUE(GetPrinterAttributes(&port_, kIppQueryState));
  std::string sent = pair.ReadAll();
  pair.ours = -1;
  ipp_.statusSocket = INVALID_SOCKET;
  std::string message =
      ExpectedGetPrinterAttributes(1, "", {"printer-state", "printer-state-reasons"});
  EXPECT_EQ(sent, Header(&port_, message.size(), FALSE) + message);
}

TEST_F(IppRequestTest, ChunkFramingCountsPayloadOnly) {
  std::string data(10000, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = char(i * 7);
  for (DWORD chunked : {0u, 1u}) {
    ipp_.chunked = chunked;
    SocketPair pair;
    DWORD sent = 3;  // grows, is never reset
    ASSERT_TRUE(IppSendData(&port_, pair.ours, reinterpret_cast<const BYTE*>(data.data()),
                            DWORD(data.size()), &sent, 0));
    EXPECT_EQ(sent, 10003u);
    std::string expected = chunked ? "1000\r\n" + data.substr(0, 4096) + "\r\n1000\r\n" +
                                         data.substr(4096, 4096) + "\r\n710\r\n" +
                                         data.substr(8192) + "\r\n"
                                   : data;
    EXPECT_EQ(pair.ReadAll(), expected);
  }
}

}  // namespace
