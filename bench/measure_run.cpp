// Runs one command for the job benchmarks and writes "WALL_S CPU_S PEAK_KIB STATUS" to a file:
// wall time, user+system CPU and peak resident memory of the command and what it waited for,
// and its exit status (or 128+signal), which is also this program's. The command starts with
// only descriptors 0-2 open, as a spooler starts a backend, so that nothing the measuring
// holds is passed on to it; --keep-to FD keeps 3 to FD open too, for a command that the CUPS
// scheduler started (its back channel is 3, its side channel 4). After LIMIT seconds the
// command is killed.
//
//   measure_run [--keep-to FD] OUT LIMIT COMMAND [ARGUMENT...]
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

double Seconds(const timeval& t) {
  return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned lastKept = 2;
  if (argc > 2 && std::strcmp(argv[1], "--keep-to") == 0) {
    lastKept = unsigned(std::atoi(argv[2]));
    argc -= 2;
    argv += 2;
  }
  if (argc < 4 || lastKept < 2) {
    std::fprintf(stderr, "usage: measure_run [--keep-to FD] OUT LIMIT COMMAND [ARGUMENT...]\n");
    return 2;
  }
  const int limitMs = std::atoi(argv[2]) * 1000;
  const auto start = std::chrono::steady_clock::now();
  pid_t child = fork();
  if (child < 0) {
    std::perror("fork");
    return 1;
  }
  if (child == 0) {
    close_range(lastKept + 1, ~0U, 0);
    execvp(argv[3], argv + 3);
    std::perror(argv[3]);
    _exit(127);
  }
  // Wait for the end, or for the limit.
  int process = int(syscall(SYS_pidfd_open, child, 0));
  pollfd entry{process, POLLIN, 0};
  int ready;
  while ((ready = poll(&entry, 1, limitMs)) < 0 && errno == EINTR) {
  }
  if (ready == 0) kill(child, SIGKILL);
  int status = 0;
  rusage usage{};
  while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);

  FILE* out = std::fopen(argv[1], "we");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  std::fprintf(out, "%.4f %.4f %ld %d\n", wall, Seconds(usage.ru_utime) + Seconds(usage.ru_stime),
               usage.ru_maxrss, code);
  std::fclose(out);
  return code;
}
