// The TLS front: OpenSSL server sessions on blocking sockets, relayed with poll.
#include "testing/tls_front.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A server context for the certificate; null when it can't be loaded.
SSL_CTX* ServerContext(const TestCertificate& certificate) {
  SSL_CTX* context = SSL_CTX_new(TLS_server_method());
  if (!context) return nullptr;
  BIO* certificateText =
      BIO_new_mem_buf(certificate.certificate.data(), int(certificate.certificate.size()));
  BIO* keyText = BIO_new_mem_buf(certificate.key.data(), int(certificate.key.size()));
  X509* x509 = PEM_read_bio_X509(certificateText, nullptr, nullptr, nullptr);
  EVP_PKEY* key = PEM_read_bio_PrivateKey(keyText, nullptr, nullptr, nullptr);
  bool loaded = x509 && key && SSL_CTX_use_certificate(context, x509) == 1 &&
                SSL_CTX_use_PrivateKey(context, key) == 1;
  X509_free(x509);
  EVP_PKEY_free(key);
  BIO_free(certificateText);
  BIO_free(keyText);
  if (!loaded) {
    SSL_CTX_free(context);
    return nullptr;
  }
  return context;
}

int ConnectLoopback(WORD port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool WriteAll(int fd, const char* data, size_t length) {
  while (length > 0) {
    ssize_t put = send(fd, data, length, MSG_NOSIGNAL);
    if (put <= 0) return false;
    data += put;
    length -= size_t(put);
  }
  return true;
}

}  // namespace

TlsFront::TlsFront(WORD backendPort) : backend_(backendPort) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      listen(fd, 16) != 0 || getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      pipe2(wake_, O_CLOEXEC) != 0) {
    if (fd >= 0) close(fd);
    return;
  }
  listener_ = fd;
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { Accept(); });
}

TlsFront::~TlsFront() {
  if (listener_ < 0) return;
  // Every wait of the front polls the wake pipe: one byte ends them all.
  (void)!write(wake_[1], "x", 1);
  acceptor_.join();
  for (std::thread& session : sessions_) session.join();
  close(listener_);
  close(wake_[0]);
  close(wake_[1]);
}

void TlsFront::SetCertificate(const TestCertificate& certificate) {
  std::lock_guard<std::mutex> lock(mutex_);
  certificate_ = certificate;
}

size_t TlsFront::Handshakes() {
  std::lock_guard<std::mutex> lock(mutex_);
  return handshakes_;
}

void TlsFront::CountEnd(bool orderly) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++(orderly ? orderlyEnds_ : cutEnds_);
}

size_t TlsFront::OrderlyEnds() {
  std::lock_guard<std::mutex> lock(mutex_);
  return orderlyEnds_;
}

size_t TlsFront::CutEnds() {
  std::lock_guard<std::mutex> lock(mutex_);
  return cutEnds_;
}

void TlsFront::Accept() {
  for (;;) {
    pollfd waits[] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (poll(waits, 2, -1) < 0) continue;
    if (waits[1].revents) return;
    int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    std::lock_guard<std::mutex> lock(mutex_);
    sessions_.emplace_back([this, client] { Relay(client); });
  }
}

void TlsFront::Relay(int client) {
  // The front's writes to a client that has gone must not end the test process; SIGPIPE is
  // held back on the front's threads only.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
  TestCertificate certificate;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    certificate = certificate_;
  }
  // A client that stops in the middle of a handshake does not hold the front for long.
  timeval limit{60, 0};
  setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
  SSL_CTX* context = ServerContext(certificate);
  SSL* ssl = context ? SSL_new(context) : nullptr;
  int backend = -1;
  // A handshake that hangs is ended with the front: the client's socket is polled first.
  pollfd first[] = {{client, POLLIN, 0}, {wake_[0], POLLIN, 0}};
  bool accepted = ssl && SSL_set_fd(ssl, client) == 1 && poll(first, 2, -1) > 0 &&
                  !first[1].revents && SSL_accept(ssl) == 1;
  if (accepted) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++handshakes_;
  }
  if (accepted) backend = ConnectLoopback(backend_);
  while (backend >= 0) {
    pollfd waits[] = {{client, POLLIN, 0}, {backend, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (SSL_pending(ssl) == 0 && poll(waits, 3, -1) < 0) continue;
    if (waits[2].revents) break;
    char buffer[16384];
    if (SSL_pending(ssl) > 0 || waits[0].revents) {
      int got = SSL_read(ssl, buffer, sizeof(buffer));
      if (got <= 0) {
        // The client's end, as the printer sees it: an orderly one after close_notify, else
        // a reset.
        const bool orderly = SSL_get_error(ssl, got) == SSL_ERROR_ZERO_RETURN;
        CountEnd(orderly);
        if (!orderly) {
          linger reset{1, 0};
          setsockopt(backend, SOL_SOCKET, SO_LINGER, &reset, sizeof(reset));
          break;
        }
        shutdown(backend, SHUT_WR);
        // Its answer may still come.
        pollfd rest[] = {{backend, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        while (poll(rest, 2, -1) > 0 && !rest[1].revents) {
          ssize_t more = recv(backend, buffer, sizeof(buffer), 0);
          if (more <= 0 || SSL_write(ssl, buffer, int(more)) <= 0) break;
        }
        break;
      }
      if (!WriteAll(backend, buffer, size_t(got))) break;
    }
    if (waits[1].revents) {
      ssize_t got = recv(backend, buffer, sizeof(buffer), 0);
      if (got <= 0) {
        // The printer ended first: the client's end is still told apart, once it comes.
        SSL_shutdown(ssl);
        int read;
        while ((read = SSL_read(ssl, buffer, sizeof(buffer))) > 0) {
        }
        CountEnd(SSL_get_error(ssl, read) == SSL_ERROR_ZERO_RETURN);
        break;
      }
      if (SSL_write(ssl, buffer, int(got)) <= 0) break;
    }
  }
  if (backend >= 0) close(backend);
  if (ssl) SSL_free(ssl);
  if (context) SSL_CTX_free(context);
  ERR_clear_error();
  close(client);
}
