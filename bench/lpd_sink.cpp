// A line printer daemon for the job benchmark that keeps nothing: it speaks the receive-job
// exchange of RFC 1179 on 127.0.0.1:PORT, acknowledges every step, takes in the data file
// like raw_sink (discarded, or hashed with --sha256) and throws the control file away. It
// serves connections until one has begun a data file, then prints "BYTES DIGEST" of what
// arrived of it (the benchmark compares that with the job), or "BYTES no-control-file" when
// the job was never completed by its control file.
//
//   lpd_sink PORT [--sha256]
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/sink_intake.h"

namespace {

constexpr size_t kLongestLine = 1024;

// One command line up to its LF, without it; false at the end of the stream or on an error.
bool ReadLine(int socket, std::string* line) {
  line->clear();
  char c;
  while (line->size() < kLongestLine) {
    if (recv(socket, &c, 1, 0) != 1) return false;
    if (c == '\n') return true;
    line->push_back(c);
  }
  return false;
}

bool Acknowledge(int socket) {
  return send(socket, "", 1, MSG_NOSIGNAL) == 1;
}

// Serves one connection; true when it began a data file. *completed tells whether a whole
// control file came too.
bool Serve(int socket, Intake* data, bool* completed) {
  std::string line;
  // 02 queue LF: receive a printer job.
  if (!ReadLine(socket, &line) || line.empty() || line[0] != '\2' || !Acknowledge(socket)) {
    return false;
  }
  bool begun = false;
  Intake control(false);
  // 02 count SP name LF: the control file; 03 count SP name LF: the data file. Each file is
  // followed by one zero byte.
  while (ReadLine(socket, &line)) {
    if (line.empty() || (line[0] != '\2' && line[0] != '\3')) return begun;
    const uint64_t count = std::strtoull(line.c_str() + 1, nullptr, 10);
    if (!Acknowledge(socket)) return begun;
    Intake* into = &control;
    if (line[0] == '\3') {
      into = data;
      begun = true;
    }
    char end = 1;
    if (into->Take(socket, count) != int64_t(count) || recv(socket, &end, 1, 0) != 1 || end != 0 ||
        !Acknowledge(socket)) {
      return begun;
    }
    if (into == &control) *completed = true;
  }
  return begun;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: lpd_sink PORT [--sha256]\n");
    return 2;
  }
  const bool hash = argc > 2 && std::strcmp(argv[2], "--sha256") == 0;
  int listener = ListenOnLoopback(std::atoi(argv[1]));
  if (listener < 0) return 1;
  for (;;) {
    int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) {
      std::perror("accept");
      return 1;
    }
    Intake data(hash);
    bool completed = false;
    const bool begun = Serve(connection, &data, &completed);
    close(connection);
    if (begun) {
      const std::string result = data.Result();
      if (completed) {
        std::printf("%s\n", result.c_str());
      } else {
        std::printf("%llu no-control-file\n", static_cast<unsigned long long>(data.bytes()));
      }
      return 0;
    }
  }
}
