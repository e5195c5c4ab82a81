// Test support of the IPP port: a port record with its settings, socket pairs, IPP responses.
#pragma once

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>

#include "ipp/ipp_port.h"
#include "platform/text.h"
#include "transport/socket.h"

// A port with IPP settings for url, not in the port list; text in UTF-8 unless a test sets
// another system code page.
class IppPortTest : public ::testing::Test {
 protected:
  IppPortTest() {
    setenv("HARBRANE_CODEPAGE", "65001", 1);
    port_.settings = &ipp_;
    port_.timeout = 60000;
    port_.socket = INVALID_SOCKET;
    port_.protocol = kProtocolIpp;
    ipp_.statusSocket = INVALID_SOCKET;
    ipp_.requestCounter = 1;
    ipp_.maxChunk = kIppDefaultMaxChunk;
    CopyWide(ipp_.language, std::size(ipp_.language), u"en-us");
    SetUrl(u"ipp://printer.test:8080/ipp");
  }
  ~IppPortTest() override { unsetenv("HARBRANE_CODEPAGE"); }

  void SetUrl(std::u16string_view url) {
    CopyWide(ipp_.url, std::size(ipp_.url), url);
    ASSERT_TRUE(IppUrlToServerInfo(&ipp_));
  }

  IniPort port_{};
  IppPort ipp_{};
};

// A connected pair of stream sockets: ours for the port, the other end for the test.
struct SocketPair {
  SocketPair() {
    int ends[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    ours = ends[0];
    theirs = ends[1];
  }
  ~SocketPair() {
    if (ours >= 0) close(ours);
    if (theirs >= 0) close(theirs);
  }
  // Everything the other end has received until ours is closed.
  std::string ReadAll() {
    if (ours >= 0) close(ours);
    ours = -1;
    std::string data;
    char piece[4096];
    ssize_t got;
    while ((got = read(theirs, piece, sizeof(piece))) > 0) data.append(piece, size_t(got));
    return data;
  }
  void Write(std::string_view data) {
    EXPECT_EQ(write(theirs, data.data(), data.size()), ssize_t(data.size()));
  }
  int ours = -1;
  int theirs = -1;
};

// Pieces of IPP messages (RFC 8010 section 3.1), written independently of the encoder.
inline std::string IppWord(unsigned value) {
  return {char(value >> 8), char(value & 0xFF)};
}
inline std::string IppDword(unsigned value) {
  return IppWord(value >> 16) + IppWord(value & 0xFFFF);
}
inline std::string IppAttr(int tag, std::string_view name, std::string_view value) {
  return std::string(1, char(tag)) + IppWord(unsigned(name.size())) + std::string(name) +
         IppWord(unsigned(value.size())) + std::string(value);
}
// A response: version 1.0, status, request id 1, operation attributes with charset and
// language, then the given attributes (and any groups in them) and the end tag.
inline std::string IppResponse(unsigned status, std::initializer_list<std::string> attributes,
                               std::string_view charset = "utf-8") {
  std::string response = std::string("\x01\x00", 2) + IppWord(status) + IppDword(1) + "\x01" +
                         IppAttr(0x47, "attributes-charset", charset) +
                         IppAttr(0x48, "attributes-natural-language", "en");
  for (const std::string& attribute : attributes) response += attribute;
  return response + "\x03";
}
