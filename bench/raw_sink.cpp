// A RAW printer for the job benchmark: takes one connection on 127.0.0.1:PORT, takes in every
// byte until the sender's end and prints "BYTES DIGEST". With --sha256 the bytes are hashed
// (the check round); without, they are spliced to /dev/null, the cheapest receiver there is.
//
//   raw_sink PORT [--sha256]
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/sink_intake.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: raw_sink PORT [--sha256]\n");
    return 2;
  }
  const bool hash = argc > 2 && std::strcmp(argv[2], "--sha256") == 0;
  int listener = ListenOnLoopback(std::atoi(argv[1]));
  if (listener < 0) return 1;
  int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  close(listener);
  if (connection < 0) {
    std::perror("accept");
    return 1;
  }
  Intake intake(hash);
  if (!intake.ok() || intake.Take(connection, UINT64_MAX) < 0) {
    std::perror("receive");
    return 1;
  }
  close(connection);
  std::printf("%s\n", intake.Result().c_str());
  return 0;
}
