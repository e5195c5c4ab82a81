// Tests of the replies: the HTTP reply reader over a socket, the IPP decoder, reasons, the query.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ipp/ipp_request.h"
#include "ipp/ipp_response.h"
#include "ipp/ipp_test_support.h"
#include "platform/clock.h"
#include "testing/fault_peer.h"

namespace {

// Feeds prepared printer replies to the receiving side of the IPP port, from single lines in a
// buffer up to whole queries against a peer on loopback. Small builders put HTTP framing around
// IPP messages; the fixtures then run IppRecvDate, DecodeIppPacket or IppGetPrinterInfo on the
// shared port_ and ipp_ and read the outcome back from them, mainly from errorCode. That state
// survives from one case to the next, so several fields are preset to values the case does not
// expect, and a field left unwritten shows. kIdle is the plain success body: status 0 and printer
// state 3, with no reasons.
const std::string kIdle = IppResponse(0, {"\x04" + IppAttr(0x23, "printer-state", IppDword(3))});

// Each line in fields has to bring its own CR LF; only the empty line that ends the header is
// added here. With no fields and no body, "100 Continue" becomes "HTTP/1.1 100 Continue\r\n\r\n".
std::string Reply(std::string_view status, std::string_view fields, std::string_view body) {
  return "HTTP/1.1 " + std::string(status) + "\r\n" + std::string(fields) + "\r\n" +
         std::string(body);
}
// The length is taken from the body as passed, so a body cut short by the caller is still a
// complete HTTP reply. kIdle cut to 7 bytes is announced as 7, and the error is left for the IPP
// decoder to find.
std::string WithLength(std::string_view status, std::string_view body) {
  return Reply(status, "Content-Length: " + std::to_string(body.size()) + "\r\n", body);
}
// Gives one chunk with its size in hexadecimal, 9000 bytes as "2328", and no last chunk: a caller
// that wants a complete body appends "0\r\n\r\n" itself.
std::string Chunk(std::string_view data) {
  char size[16];
  snprintf(size, sizeof(size), "%zx\r\n", data.size());
  return size + std::string(data) + "\r\n";
}

// The system's calls, but each receive takes at most one byte: the reader sees the reply
// split at every byte.
ssize_t RecvOneByte(int socket, void* buffer, size_t length, int flags) {
  return GetSystemSocketCalls().recv(socket, buffer, length < 1 ? length : 1, flags);
}

class IppReplyTest : public IppPortTest {
 protected:
  // Writes the reply, ends the connection and lets IppRecvDate read it.
  BOOL Receive(const std::string& reply, bool byteByByte) {
    SocketCalls calls = GetSystemSocketCalls();
    // Only recv is replaced in a copy of the system's table, so every other socket call stays
    // real.
    calls.recv = RecvOneByte;
    if (byteByByte) SetSocketCalls(&calls);
    SocketPair pair;
    pair.Write(reply);
    // Closing only the sending direction lets the reader take all the bytes written and then see
    // the end of the stream. A reply that is too short therefore ends with code 2 instead of
    // waiting for more.
    shutdown(pair.theirs, SHUT_WR);
    port_.errorCode = 77;  // cleared by the reception
    BOOL result = IppRecvDate(&port_, pair.ours, kSocketCheckJobStop);
    // The next case that is read whole needs the usual recv back, and the table handed over above
    // is a local of this function.
    SetSocketCalls(nullptr);
    return result;
  }
};

// Runs each reply twice, whole and byte by byte, and expects the same result and code. A refusal
// that comes as an IPP status is reported as that status, 0x0401 as 1025; HTTP 401 becomes 1026,
// which is 0x0402, while HTTP 404 gives the general 102.
TEST_F(IppReplyTest, RepliesWholeAndSplitAtEveryByte) {
  const std::string big(kIppReceiveSize + 1, 'x');
  // HTTP and IPP both report success here, so the failure with 103 comes from the printer's
  // attributes alone.
  const std::string processing =
      IppResponse(0, {"\x04" + IppAttr(0x23, "printer-state", IppDword(4)) +
                      IppAttr(0x44, "printer-state-reasons", "media-empty-error")});
  struct Case {
    const char* name;
    std::string reply;
    BOOL result;
    DWORD code;
    bool splitAlike = true;  // the same outcome when every byte arrives on its own
  };
  // Some rows depend on the size of kIdle. The row with extensions puts ";x=y" after two size
  // digits, so kIdle needs 16 to 255 bytes, and "closed in the body" announces 100 bytes, so it
  // must be shorter than that. The overflowing size 100000005 would wrap to 5 in 32 bits. The line
  // of 40 zeros and a 5 has the harmless value 5 and is refused for its length alone. In
  // "5\r\nabcdefg" the bytes "fg" stand where the CR LF is due.
  const Case cases[] = {
      {"content length", WithLength("200 OK", kIdle), TRUE, 0},
      {"100 then the real reply", Reply("100 Continue", "", "") + WithLength("200 OK", kIdle), TRUE,
       0},
      {"100 then 401", Reply("100 Continue", "", "") + WithLength("401 Unauthorized", ""), FALSE,
       1026},
      {"empty line before the status line", "\r\n" + WithLength("200 OK", kIdle), TRUE, 0},
      {"chunked",
       Reply("200 OK", "Transfer-Encoding: chunked\r\n",
             Chunk(kIdle.substr(0, 5)) + Chunk(kIdle.substr(5)) + "0\r\n\r\n"),
       TRUE, 0},
      {"chunked in any case, with extensions",
       Reply("200 OK", "TRANSFER-encoding:  ChUnKeD \r\n",
             "00" + Chunk(kIdle).substr(0, 2) + ";x=y" + Chunk(kIdle).substr(2) + "0\r\n\r\n"),
       TRUE, 0},
      {"content length after transfer encoding",
       Reply(
           "200 OK",
           "Transfer-Encoding: chunked\r\nContent-Length: " + std::to_string(kIdle.size()) + "\r\n",
           kIdle),
       TRUE, 0},
      {"no length and not chunked: what came with the header", Reply("200 OK", "", kIdle), TRUE, 0,
       false},
      {"7-byte response", WithLength("200 OK", kIdle.substr(0, 7)), FALSE, 102},
      {"status 0x0001 counts as success", WithLength("200 OK", IppResponse(1, {})), TRUE, 0},
      {"IPP status forbidden", WithLength("200 OK", IppResponse(0x0401, {})), FALSE, 1025},
      {"processing with media-empty-error", WithLength("200 OK", processing), FALSE, 103},
      {"401", WithLength("401 Unauthorized", "no"), FALSE, 1026},
      {"404", WithLength("404 Not Found", ""), FALSE, 102},
      {"malformed status line", "HTTP/1.1 2x0 OK\r\n\r\n", FALSE, 102},
      {"no status line", "garbage\r\n\r\n", FALSE, 102},
      {"malformed content length", Reply("200 OK", "Content-Length: 1x\r\n", kIdle), FALSE, 102},
      {"malformed chunk size", Reply("200 OK", "Transfer-Encoding: chunked\r\n", "zz\r\n"), FALSE,
       102},
      {"negative chunk size", Reply("200 OK", "Transfer-Encoding: chunked\r\n", "-5\r\n"), FALSE,
       102},
      {"chunk size overflowing", Reply("200 OK", "Transfer-Encoding: chunked\r\n", "100000005\r\n"),
       FALSE, 102},
      {"chunk data not followed by CR LF",
       Reply("200 OK", "Transfer-Encoding: chunked\r\n", "5\r\nabcdefg\r\n0\r\n\r\n"), FALSE, 102},
      {"chunk size line too long",
       Reply("200 OK", "Transfer-Encoding: chunked\r\n", std::string(40, '0') + "5\r\n"), FALSE,
       102},
      {"body longer than the buffer", WithLength("200 OK", big), FALSE, 102},
      {"chunked body longer than the buffer",
       Reply("200 OK", "Transfer-Encoding: chunked\r\n",
             Chunk(big.substr(0, 9000)) + Chunk(big.substr(0, 9000)) + "0\r\n\r\n"),
       FALSE, 102},
      {"header longer than the buffer", Reply("200 OK", "X: " + big + "\r\n", kIdle), FALSE, 102},
      {"truncated attribute", WithLength("200 OK", kIdle.substr(0, kIdle.size() - 3)), FALSE, 102},
      // The connection ends before the reply is complete: a socket error.
      {"closed in the header", "HTTP/1.1 200 OK\r\nContent-Le", FALSE, 2},
      {"closed in the body", Reply("200 OK", "Content-Length: 100\r\n", kIdle), FALSE, 2},
      {"closed between chunks", Reply("200 OK", "Transfer-Encoding: chunked\r\n", Chunk(kIdle)),
       FALSE, 2},
      {"nothing at all", "", FALSE, 2},
  };
  for (const Case& c : cases) {
    for (bool split : {false, true}) {
      // Without a length or chunks the body is only what arrived together with the header, so
      // delivery byte by byte cannot give the same outcome.
      if (split && !c.splitAlike) continue;
      SCOPED_TRACE(testing::Message() << c.name << (split ? ", split" : ""));
      EXPECT_EQ(Receive(c.reply, split), c.result);
      EXPECT_EQ(port_.errorCode, c.code);
    }
  }
}

// The header stays unfinished and the other end stays open, so the reader gets neither more bytes
// nor an end of the stream. That is what separates 105 from the 2 of a closed connection.
TEST_F(IppReplyTest, TimeOutWhileWaitingBecomes105) {
  port_.timeout = 2000;
  SetClockScale(100);  // the socket layer waits in slices of 15 s
  SocketPair pair;
  pair.Write("HTTP/1.1 200 OK\r\n");
  EXPECT_FALSE(IppRecvDate(&port_, pair.ours, 0));
  EXPECT_EQ(port_.errorCode, 105u);
  // The scale would otherwise carry over to later tests. The checks above are EXPECTs, which do
  // not leave the test, so this line is reached even when they fail.
  SetClockScale(1);
}

// Runs the two reading steps on a buffer that already holds the entire reply, last chunk included,
// so nothing has to be fetched from a connection.
TEST(IppReplyReaderTest, ChunkedBodyOfFiveBytes) {
  std::string reply =
      "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nabcde\r\n0\r\n\r\n";
  std::vector<BYTE> buffer(reply.begin(), reply.end());
  DWORD size = DWORD(buffer.size());
  ReplyReader reader{};
  // This step has to come first: it fills in the status and the chunked flag of the reader and
  // takes the header out of the buffer, so that ReceiveData finds the first chunk size at the
  // start.
  ASSERT_EQ(ReceiveHeader(buffer.data(), &size, &reader), 1);
  EXPECT_EQ(reader.httpStatus, 200u);
  EXPECT_EQ(reader.chunked, 1u);
  std::vector<BYTE> body(kIppBodySize + 1);
  DWORD bodyLength = 0;
  ASSERT_EQ(ReceiveData(&reader, buffer.data(), &size, body.data(), &bodyLength), 1);
  EXPECT_EQ(std::string(body.begin(), body.begin() + bodyLength), "abcde");
  // Nothing is left over, so the final "0" chunk and its empty line were consumed as well as the
  // data.
  EXPECT_EQ(size, 0u);
}

// Shows that RecvLine returns the length of the line without CR LF, even when the copy is cut, and
// that it moves the rest of the data to the front of the buffer.
TEST(IppReplyReaderTest, LinesAreTakenFromTheBufferStart) {
  std::string data = "ab\r\ncd\r\nrest";
  std::vector<BYTE> buffer(data.begin(), data.end());
  DWORD size = DWORD(buffer.size());
  // Room for one character and the terminator, which forces the cut.
  char line[2];
  EXPECT_EQ(RecvLine(buffer.data(), line, 0, &size, sizeof(line)), 2);  // cut to "a"
  EXPECT_STREQ(line, "a");
  // Of the 12 bytes, "ab" and its CR LF are gone: 12 - 4 = 8.
  EXPECT_EQ(size, 8u);
  // The buffer now starts with "cd\r\n", whose CR is at index 2, so a search from 3 fails. The
  // failed call removes nothing, and the next one still finds "cd".
  EXPECT_EQ(RecvLine(buffer.data(), line, 3, &size, 0), -1);  // no CR at or after 3
  EXPECT_EQ(RecvLine(buffer.data(), line, 0, &size, sizeof(line)), 2);
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + size), "rest");
  EXPECT_EQ(RecvLine(buffer.data(), line, 0, &size, sizeof(line)), -1);
}

// Hands a message straight to the decoder, without HTTP around it.
class IppDecodeTest : public IppPortTest {
 protected:
  void Decode(const std::string& response) {
    // Cleared so that the code of an earlier message cannot be taken for the result of this one.
    port_.errorCode = 0;
    // A block of exactly the response's size, so that a read past it is seen by AddressSanitizer.
    std::vector<BYTE> copy(response.begin(), response.end());
    DecodeIppPacket(&port_, copy.data(), DWORD(copy.size()));
  }
};

// Builds a printer attributes group whose reasons form one attribute with several values. In IPP
// only the first value carries the name; the later ones have an empty name and belong to the
// attribute before them.
std::string PrinterGroup(unsigned state, std::initializer_list<std::string_view> reasons) {
  std::string group = "\x04" + IppAttr(0x23, "printer-state", IppDword(state));
  bool first = true;
  for (std::string_view reason : reasons) {
    group += IppAttr(0x44, first ? "printer-state-reasons" : "", reason);
    first = false;
  }
  return group;
}

TEST_F(IppDecodeTest, PrinterStateAndReasons) {
  struct Case {
    std::string response;
    DWORD code;
    DWORD printerState;
    BYTE severity;
  };
  // Bits of several reasons are combined. In the third row the jam gives 0x8, the low toner
  // 0x20000 and the open cover 0x400000, while the suffixes warning, report and error add 0x4, 0x2
  // and 0x8 to the severity; the reason in capitals matches too. State 5 gives 104 even without
  // any reason, as the last row shows.
  const Case cases[] = {
      {IppResponse(0, {PrinterGroup(4, {"media-empty-error"})}), 103, 0x10, 0x8},
      {IppResponse(0, {PrinterGroup(3, {"none"})}), 0, 0, 0x1},
      {IppResponse(
           0, {PrinterGroup(5, {"media-jam-warning", "toner-low-report", "COVER-OPEN-ERROR"})}),
       104, 0x8 | 0x20000 | 0x400000, 0x4 | 0x2 | 0x8},
      // Without a severity suffix the reason splits at its own hyphen and matches no row.
      {IppResponse(0, {PrinterGroup(3, {"media-empty", "paused"})}), 0, 0, 0},
      {IppResponse(0, {PrinterGroup(6, {"other-error"})}), 0, 0x2, 0x8},
      // An error status ends the decoding before any attribute.
      {IppResponse(0x0507, {PrinterGroup(4, {"other-error"})}), 0x0507, 0, 0},
      {IppResponse(2, {PrinterGroup(5, {})}), 104, 0, 0},
  };
  for (const Case& c : cases) {
    ipp_.reasonSeverity = 0xF0;  // cleared by each decoding
    // Like the severity, this leftover has to go even in the 0x0507 row, where the status ends the
    // decoding.
    port_.printerState = 0x4000;
    Decode(c.response);
    EXPECT_EQ(port_.errorCode, c.code);
    EXPECT_EQ(port_.printerState, c.printerState);
    EXPECT_EQ(ipp_.reasonSeverity, c.severity);
  }
}

TEST_F(IppDecodeTest, AcceptingJobsJobIdAndModel) {
  char16_t model[kIppPrinterDescriptionChars] = {};
  ipp_.printerDescription = model;
  Decode(IppResponse(0, {"\x04" + IppAttr(0x22, "printer-is-accepting-jobs", "\x01") +
                         IppAttr(0x41, "printer-make-and-model", "Bürodrucker 5") +
                         // An attribute with an extended tag is skipped whole.
                         "\x7f" + IppDword(0x100) + IppWord(1) + "x" + IppWord(2) + "yz" +
                         IppAttr(0x21, "job-id", IppDword(4711))}));
  EXPECT_EQ(port_.errorCode, 0u);
  EXPECT_EQ(ipp_.acceptingJobs, 1u);
  // The job id is found only if the decoder steps over exactly 11 bytes after the 0x7f tag: 4 for
  // the extended tag, 2 + 1 for the name and 2 + 2 for the value.
  EXPECT_EQ(ipp_.jobId, 4711u);
  EXPECT_EQ(std::u16string(model), u"Bürodrucker 5");

  // With a language; in a charset that copies; a model too long for the buffer is left out.
  Decode(IppResponse(
      0, {"\x04" + IppAttr(0x22, "printer-is-accepting-jobs", std::string(1, '\0')) +
          IppAttr(0x35, "printer-make-and-model", IppWord(2) + "de" + IppWord(4) + "Zeta")}));
  EXPECT_EQ(ipp_.acceptingJobs, 0u);
  // The value with a language holds two counted strings, "de" and "Zeta", and only the second
  // becomes the model.
  EXPECT_EQ(std::u16string(model), u"Zeta");
  Decode(IppResponse(0, {"\x04" + IppAttr(0x41, "printer-make-and-model", "caf\xe9")}, "us-ascii"));
  // The byte 0xE9 is outside ASCII and turns into the replacement character.
  EXPECT_EQ(std::u16string(model), u"caf\ufffd");
  Decode(IppResponse(0, {"\x04" + IppAttr(0x41, "printer-make-and-model", std::string(600, 'm'))}));
  // The model of the decoding before must not stay in the buffer when the new one is left out.
  EXPECT_EQ(std::u16string(model), u"");
}

// Cuts the message at every length, including those that fall between two complete attributes.
// These are refused too, so a message that merely stops after a whole attribute does not count as
// finished.
TEST_F(IppDecodeTest, EveryTruncationIsRefused) {
  std::string response = IppResponse(0, {PrinterGroup(3, {"none", "toner-low-report"}) +
                                         IppAttr(0x41, "printer-make-and-model", "Model")});
  for (size_t length = 0; length < response.size(); ++length) {
    Decode(response.substr(0, length));
    EXPECT_EQ(port_.errorCode, 102u) << length;
  }
  // The uncut message decodes, so the refusals above come from the cuts and not from the content.
  Decode(response);
  EXPECT_EQ(port_.errorCode, 0u);
}

// The severity comes from the suffix and the status bit from the keyword before it, independently
// of each other: "unknown-thing-error" has severity 0x8 and no bit, and so has "-error" with its
// empty keyword.
TEST(IppPrinterStateTest, ReasonsBySeverityAndKeyword) {
  struct Case {
    const char* reason;
    BYTE severity;
    DWORD status;
  };
  const Case cases[] = {
      {"none", 0x1, 0},
      {"NONE", 0x1, 0},
      {"media-jam-error", 0x8, 0x8},
      {"Media-Jam-Warning", 0x4, 0x8},
      {"toner-low-report", 0x2, 0x20000},
      {"output-area-full-error", 0x8, 0x800},
      {"stopping-report", 0x2, 0x100000},
      {"interpreter-resource-unavailable-warning", 0x4, 0},
      {"media-empty", 0, 0},
      {"paused", 0, 0},
      {"unknown-thing-error", 0x8, 0},
      {"-error", 0x8, 0},
      {"", 0, 0},
  };
  for (const Case& c : cases) {
    BYTE severity = 0;
    EXPECT_EQ(GetIppPrinterState(&severity, c.reason, DWORD(strlen(c.reason))), c.status)
        << c.reason;
    EXPECT_EQ(severity, c.severity) << c.reason;
  }
  std::string longKeyword(300, 'k');
  BYTE severity = 0;
  // 300 letters and the 6 of "-error" make 306. A keyword of that length must simply match
  // nothing.
  EXPECT_EQ(GetIppPrinterState(&severity, (longKeyword + "-error").c_str(), 306), 0u);
}

TEST(IppCharsetTest, ValuesIntoTheSystemCodePage) {
  // Fixes the code page to UTF-8, so the expected bytes do not depend on the machine's own
  // setting.
  setenv("HARBRANE_CODEPAGE", "65001", 1);
  struct Case {
    std::string value;
    DWORD charset;
    DWORD capacity;
    std::string text;
  };
  // Too little room is treated differently by charset: with 0, "abcdef" is cut to three characters
  // and a terminator in 4 bytes, while 5 gives an empty text. Charset 3 leaves the destination as
  // it was.
  const Case cases[] = {
      {"caf\xc3\xa9 \xe6\x97\xa5", 5, 16, "caf\xc3\xa9 \xe6\x97\xa5"},
      {"a\xe6\x97", 5, 16, "a"},  // a sequence cut off by the end
      {"\xc3", 5, 16, ""},
      {"abcdef", 0, 4, "abc"},
      {"abcdef", 2, 16, "abcdef"},
      {"\xe6\x97\xa5\xe6\x97\xa5", 5, 4, ""},  // does not fit: empty
      {"abc", 3, 16, "unchanged"},
  };
  for (const Case& c : cases) {
    // The extra '#' lies just past the capacity passed on and must survive each conversion.
    std::vector<char> text(c.capacity + 1, '#');
    strcpy(text.data(), std::string("unchanged").substr(0, c.capacity - 1).c_str());
    CnvValueToSjStr(text.data(), c.capacity, reinterpret_cast<const BYTE*>(c.value.data()),
                    DWORD(c.value.size()), c.charset);
    EXPECT_EQ(std::string(text.data()), c.text.substr(0, c.capacity - 1)) << c.value;
    EXPECT_EQ(text[c.capacity], '#');
  }
  unsetenv("HARBRANE_CODEPAGE");
}

// A printer of our own on loopback that answers every request with reply.
class IppQueryTest : public IppPortTest {
 protected:
  // Every connection to the peer gets the same reply, so a test may query more than once. The port
  // is known only after the peer has started, so the URL is set last.
  void Answer(const std::string& reply) {
    PeerScript script = SinkPeer();
    script.greeting = reply;
    peer_ = std::make_unique<FaultPeer>(script);
    ASSERT_TRUE(peer_->ok());
    SetUrl(u"http://127.0.0.1:" + WideFromUtf8(std::to_string(peer_->port())) + u"/ipp");
  }
  std::unique_ptr<FaultPeer> peer_;
};

TEST_F(IppQueryTest, NotAcceptingJobsGives106AndKeepsTheJobsTransferBit) {
  Answer(WithLength("200 OK", IppResponse(0, {PrinterGroup(3, {"none"}) +
                                              IppAttr(0x22, "printer-is-accepting-jobs",
                                                      std::string(1, '\0'))})));
  // Stands for a job in progress; the query may not clear this bit when it ends.
  port_.status = kPortTransfer;
  EXPECT_FALSE(IppGetPrinterInfo(&port_, kIppQueryAccepting));
  EXPECT_EQ(port_.errorCode, 106u);
  EXPECT_EQ(port_.status, kPortTransfer);
  EXPECT_EQ(ipp_.statusSocket, INVALID_SOCKET);
  PeerConnection request = peer_->WaitForEnd(0);
  EXPECT_EQ(request.end, PeerEnd::kEof);
  // Searching backwards from position 0 can only match at the start, so this checks a prefix. It
  // stops before the port number, which varies.
  EXPECT_EQ(request.data.rfind("POST /ipp HTTP/1.1\r\nHost: 127.0.0.1:", 0), 0u);
  EXPECT_NE(request.data.find("printer-is-accepting-jobs"), std::string::npos);

  // The same reply to a query of the state is a success.
  EXPECT_TRUE(IppGetPrinterInfo(&port_, kIppQueryState));
  EXPECT_EQ(port_.errorCode, 0u);
  EXPECT_EQ(ipp_.reasonSeverity, kIppSeverityNone);
}

TEST_F(IppQueryTest, AConfiguredProxyGetsTheRequestWithTheAbsoluteUri) {
  Answer(WithLength("200 OK", kIdle));
  WORD proxyPort = peer_->port();
  // The printer's own name is never looked up: the connection goes to the proxy.
  SetUrl(u"ipp://printer.test:8080/ipp");
  // From here on the URL only describes the printer; the address to connect to comes from the
  // proxy fields.
  ipp_.useProxy = kIppProxyConfigured;
  CopyWide(ipp_.proxyName, std::size(ipp_.proxyName), u"127.0.0.1");
  ipp_.proxyPort = proxyPort;
  EXPECT_TRUE(IppGetPrinterInfo(&port_, kIppQueryState)) << port_.errorCode;
  PeerConnection request = peer_->WaitForEnd(0);
  // The ipp scheme is written as http, and Host names the printer, not the proxy.
  EXPECT_EQ(request.data.rfind("POST http://printer.test:8080/ipp HTTP/1.1\r\n"
                               "Host: printer.test:8080\r\n",
                               0),
            0u);
  EXPECT_NE(request.data.find("Proxy-Connection: Keep-Alive\r\n"), std::string::npos);
}

TEST_F(IppQueryTest, PrinterThatCannotBeAsked) {
  // The connection ends without a reply: a socket error, reported as 100.
  PeerScript script = ClosingPeer(1);
  FaultPeer closing(script);
  ASSERT_TRUE(closing.ok());
  SetUrl(u"http://127.0.0.1:" + WideFromUtf8(std::to_string(closing.port())) + u"/ipp");
  EXPECT_FALSE(IppGetPrinterInfo(&port_, kIppQueryState));
  EXPECT_EQ(port_.errorCode, 100u);

  FaultPeer refusing(RefusingPeer());
  ASSERT_TRUE(refusing.ok());
  SetUrl(u"http://127.0.0.1:" + WideFromUtf8(std::to_string(refusing.port())) + u"/ipp");
  // Removes the 100 left by the first half, so that 101 has to come from the refused connection.
  port_.errorCode = 0;
  EXPECT_FALSE(IppGetPrinterInfo(&port_, kIppQueryState));
  EXPECT_EQ(port_.errorCode, 101u);
  EXPECT_EQ(ipp_.statusSocket, INVALID_SOCKET);
}

}  // namespace
