// A test body run in a forked child, its result handed back through a pipe.
#include "testing/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

// Forks, and uses one pipe both for the body's text and as the sign of its end: the parent reads
// until the end of data, which comes when the child exits, and then reaps it. If the pipe or the
// fork fails, the outcome keeps its defaults, not ended and status -1.
ChildOutcome RunInChild(const std::function<std::string()>& body, int realTimeoutMs) {
  ChildOutcome outcome;
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) return outcome;
  pid_t child = fork();
  if (child < 0) {
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    return outcome;
  }
  if (child == 0) {
    close(pipeEnds[0]);
    std::string result = body();
    for (size_t done = 0; done < result.size();) {
      ssize_t n = write(pipeEnds[1], result.data() + done, result.size() - done);
      if (n <= 0) _exit(3);
      done += size_t(n);
    }
    // Skips the exit handlers and buffered streams that the fork copied from the test process.
    _exit(0);
  }
  // While the parent held this end open, its read would never see the end of data.
  close(pipeEnds[1]);

  // Read until the child closes its end, within the limit.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(realTimeoutMs);
  char buffer[4096];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd entry{pipeEnds[0], POLLIN, 0};
    if (poll(&entry, 1, int(left.count())) <= 0) continue;
    ssize_t n = read(pipeEnds[0], buffer, sizeof(buffer));
    if (n <= 0) {
      outcome.ended = true;
      break;
    }
    outcome.output.append(buffer, size_t(n));
  }
  close(pipeEnds[0]);
  // Without the kill, the wait below would last as long as the body does.
  if (!outcome.ended) kill(child, SIGKILL);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return outcome;
}
