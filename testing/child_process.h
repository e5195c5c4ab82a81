// A test body run in a forked child of the test process, so that it can change what only a
// whole process can (namespaces, rights) without touching the test process itself.
#pragma once

#include <functional>
#include <string>

struct ChildOutcome {
  bool ended = false;  // false: killed after the time limit
  int status = -1;     // the child's exit status, or 128 + signal
  std::string output;  // what the body returned
};

// Forks; the child runs body and ends with status 0, handing its result back. The child
// must not rely on threads of the parent (it has none). Waits at most realTimeoutMs.
ChildOutcome RunInChild(const std::function<std::string()>& body, int realTimeoutMs);
