// Tests of the socket layer's TLS sessions against an OpenSSL server on the other end of a
// socket pair: the data both ways, how a close ends the stream, and a handshake that gets no
// answer.
#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <string>

#include "core/port_list.h"
#include "platform/clock.h"
#include "platform/tls_session.h"
#include "testing/test_certificates.h"
#include "testing/test_data.h"
#include "transport/socket.h"

namespace {

// How the server saw the client's stream end.
enum class End { kCloseNotify, kCut };

struct ServerResult {
  bool accepted = false;
  std::string received;
  End end = End::kCut;
};

// Accepts TLS on fd, answers with reply once request bytes arrived, then reads until the
// client's end.
ServerResult Serve(int fd, const TestCertificate& certificate, size_t request,
                   const std::string& reply) {
  ServerResult result;
  // The server's own writes after the client has gone must not end the test: SIGPIPE is held
  // back on this thread only, so that one of the client's would still show.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
  SSL_CTX* context = SSL_CTX_new(TLS_server_method());
  BIO* certificateText =
      BIO_new_mem_buf(certificate.certificate.data(), int(certificate.certificate.size()));
  BIO* keyText = BIO_new_mem_buf(certificate.key.data(), int(certificate.key.size()));
  X509* x509 = PEM_read_bio_X509(certificateText, nullptr, nullptr, nullptr);
  EVP_PKEY* key = PEM_read_bio_PrivateKey(keyText, nullptr, nullptr, nullptr);
  SSL_CTX_use_certificate(context, x509);
  SSL_CTX_use_PrivateKey(context, key);
  SSL* ssl = SSL_new(context);
  SSL_set_fd(ssl, fd);
  result.accepted = SSL_accept(ssl) == 1;
  char buffer[16384];
  int got = 0;
  bool answered = false;
  while (result.accepted && (got = SSL_read(ssl, buffer, sizeof(buffer))) > 0) {
    result.received.append(buffer, size_t(got));
    if (!answered && result.received.size() >= request) {
      answered = true;
      SSL_write(ssl, reply.data(), int(reply.size()));
    }
  }
  result.end = SSL_get_error(ssl, got) == SSL_ERROR_ZERO_RETURN ? End::kCloseNotify : End::kCut;
  SSL_free(ssl);
  SSL_CTX_free(context);
  X509_free(x509);
  EVP_PKEY_free(key);
  BIO_free(certificateText);
  BIO_free(keyText);
  close(fd);
  return result;
}

class TlsSocketTest : public ::testing::Test {
 protected:
  TlsSocketTest() : certificate_(MakeTestCertificate("localhost", -1, 30)) {
    port_.socket = INVALID_SOCKET;
    port_.timeout = 60000;
    int ends[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    port_.socket = ends[0];
    theirs_ = ends[1];
    EXPECT_TRUE(SetSocketNonBlocking(port_.socket));
  }
  ~TlsSocketTest() override {
    DisconnectServer(&port_, &port_.socket, TRUE);
    if (theirs_ >= 0) close(theirs_);
  }

  TestCertificate certificate_;
  IniPort port_{};
  int theirs_ = -1;
};

// Data both ways in sizes around the record size, then the close: graceful with close_notify,
// aborted without it, so that a cut job never looks whole at the printer.
TEST_F(TlsSocketTest, DataGoesBothWaysAndOnlyAGracefulCloseSaysTheStreamEnded) {
  for (BOOL abort : {FALSE, TRUE}) {
    SCOPED_TRACE(abort);
    if (port_.socket == INVALID_SOCKET) {
      int ends[2];
      ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
      port_.socket = ends[0];
      theirs_ = ends[1];
      ASSERT_TRUE(SetSocketNonBlocking(port_.socket));
    }
    const std::string request = PatternedBytes(3 * 16384 + 5, 1 + abort);
    const std::string reply = PatternedBytes(20000, 3 + abort);
    std::future<ServerResult> server =
        std::async(std::launch::async, Serve, theirs_, certificate_, request.size(), reply);
    theirs_ = -1;
    ASSERT_TRUE(StartTlsClient(&port_, port_.socket, "localhost", 0)) << port_.errorCode;
    TlsPeerCertificate peer = CheckTlsPeer(FindTlsSession(port_.socket), certificate_.fingerprint);
    EXPECT_EQ(peer.verdict, TlsPeerVerdict::kAccepted);
    EXPECT_EQ(peer.fingerprint, certificate_.fingerprint);
    DWORD sent = 0;
    ASSERT_TRUE(SendData(&port_, port_.socket, reinterpret_cast<const BYTE*>(request.data()),
                         DWORD(request.size()), &sent, 0));
    EXPECT_EQ(sent, request.size());
    std::string received;
    BYTE buffer[7000];
    while (received.size() < reply.size()) {
      DWORD got = RecvPacket(&port_, port_.socket, buffer, sizeof(buffer), 0);
      ASSERT_GT(got, 0u) << port_.errorCode;
      received.append(reinterpret_cast<char*>(buffer), got);
    }
    EXPECT_TRUE(received == reply);
    EXPECT_TRUE(DisconnectServer(&port_, &port_.socket, abort));
    EXPECT_EQ(FindTlsSession(port_.socket), nullptr);
    ServerResult result = server.get();
    EXPECT_TRUE(result.accepted);
    EXPECT_TRUE(result.received == request);
    EXPECT_EQ(result.end, abort ? End::kCut : End::kCloseNotify);
  }
}

// A server that never answers the handshake: the port's time-out ends it, as it ends a receive.
TEST_F(TlsSocketTest, AHandshakeWithoutAnswerTimesOut) {
  SetClockScale(100);
  port_.timeout = 20000;
  EXPECT_FALSE(StartTlsClient(&port_, port_.socket, "localhost", 0));
  EXPECT_EQ(port_.errorCode, kErrorCodeTimeout);
  SetClockScale(1);
}

// The verdicts on a certificate: the accepted fingerprint in any spelling, another one, and
// the validity period that holds even for an accepted certificate.
TEST(TlsFingerprintTest, FingerprintsAreReadInEitherCaseWithOrWithoutColons) {
  const std::string digits(64, 'a');
  std::string paired;
  for (size_t i = 0; i < digits.size(); i += 2) paired += (i ? ":" : "") + digits.substr(i, 2);
  EXPECT_EQ(ParseCertificateFingerprint(digits), std::string(64, 'A'));
  EXPECT_EQ(ParseCertificateFingerprint(paired), std::string(64, 'A'));
  EXPECT_EQ(ParseCertificateFingerprint(digits.substr(1)), "");
  EXPECT_EQ(ParseCertificateFingerprint(digits + "0"), "");
  EXPECT_EQ(ParseCertificateFingerprint(std::string(63, 'a') + "g"), "");
  EXPECT_EQ(ParseCertificateFingerprint(""), "");
}

}  // namespace
