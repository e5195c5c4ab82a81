// The loopback limit for the job benchmark: sends a file to 127.0.0.1:PORT with sendfile (no
// copy through user space), ends its side and waits until the receiver has ended too, so that
// the time covers the whole delivery, as a RAW job's wait for the printer does. With PIECE,
// each call sends at most that many bytes: the bound for a sender that must send in pieces.
//
//   sendfile_client PORT FILE [PIECE]
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: sendfile_client PORT FILE [PIECE]\n");
    return 2;
  }
  int file = open(argv[2], O_RDONLY | O_CLOEXEC);
  struct stat info;
  if (file < 0 || fstat(file, &info) != 0) {
    std::perror(argv[2]);
    return 1;
  }
  int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(uint16_t(std::atoi(argv[1])));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (socket < 0 || connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    std::perror("connect");
    return 1;
  }
  const off_t piece = argc > 3 ? off_t(std::atoll(argv[3])) : info.st_size;
  if (piece <= 0) {
    std::fprintf(stderr, "PIECE must be a positive count of bytes\n");
    return 2;
  }
  off_t offset = 0;
  while (offset < info.st_size) {
    ssize_t sent = sendfile(socket, file, &offset, size_t(std::min(piece, info.st_size - offset)));
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) {
      std::perror("sendfile");
      return 1;
    }
  }
  // The receiver's end of data follows ours once it has taken every byte.
  shutdown(socket, SHUT_WR);
  char byte;
  while (recv(socket, &byte, 1, 0) > 0) {
  }
  close(socket);
  return 0;
}
