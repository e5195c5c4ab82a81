// Waiting on a condition that no event announces (a file another process writes, what a
// daemon's command-line tool reports): asked again every step until it holds or a generous
// bound has passed.
#pragma once

#include <chrono>
#include <thread>

// True once condition() holds; false when it still did not at the end of within.
template <typename Condition>
bool PollUntil(Condition condition, std::chrono::steady_clock::duration within,
               std::chrono::milliseconds step = std::chrono::milliseconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(step);
  }
}
