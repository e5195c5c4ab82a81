// Fuzz target: an HTTP reply to an IPP request that comes over TLS, in records of 1 to 13
// bytes, read by the socket layer's TLS receive and fed to the reply reader.
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <thread>

#include "fuzz/fuzz_port.h"
#include "testing/test_certificates.h"
#include "transport/socket.h"

namespace {

// The printer's side: one server context for every input, with a self-signed certificate.
SSL_CTX* ServerContext() {
  static SSL_CTX* context = [] {
    TestCertificate certificate = MakeTestCertificate("localhost", -1, 30);
    SSL_CTX* made = SSL_CTX_new(TLS_server_method());
    BIO* certificateText =
        BIO_new_mem_buf(certificate.certificate.data(), int(certificate.certificate.size()));
    BIO* keyText = BIO_new_mem_buf(certificate.key.data(), int(certificate.key.size()));
    X509* x509 = PEM_read_bio_X509(certificateText, nullptr, nullptr, nullptr);
    EVP_PKEY* key = PEM_read_bio_PrivateKey(keyText, nullptr, nullptr, nullptr);
    SSL_CTX_use_certificate(made, x509);
    SSL_CTX_use_PrivateKey(made, key);
    X509_free(x509);
    EVP_PKEY_free(key);
    BIO_free(certificateText);
    BIO_free(keyText);
    return made;
  }();
  return context;
}

void Serve(int fd, const uint8_t* data, size_t size) {
  // The printer's writes after the client has gone must not end the run: SIGPIPE is held back
  // on this thread only.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
  SSL* ssl = SSL_new(ServerContext());
  SSL_set_fd(ssl, fd);
  if (SSL_accept(ssl) == 1) {
    size_t piece = size % 13 + 1;
    for (size_t at = 0; at < size; at += piece) {
      int take = int(size - at < piece ? size - at : piece);
      if (SSL_write(ssl, data + at, take) <= 0) break;
    }
    SSL_shutdown(ssl);
  }
  SSL_free(ssl);
  close(fd);
}

}  // namespace

// The client's trust store stays empty: the system's certificates would be read for every
// input, and the verdict on the certificate is not what is fuzzed.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("SSL_CERT_FILE", "/dev/null", 1);
  setenv("SSL_CERT_DIR", "/nonexistent", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return 0;
  std::thread printer(Serve, pair[1], data, size);
  FuzzPort fuzz;
  fuzz.port.timeout = 10000;
  SOCKET client = pair[0];
  if (SetSocketNonBlocking(client) && StartTlsClient(&fuzz.port, client, "localhost", 0)) {
    IppRecvDate(&fuzz.port, client, 0);
  }
  DisconnectServer(&fuzz.port, &client, TRUE);
  printer.join();
  return 0;
}
