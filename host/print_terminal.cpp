// What harbrane print shows on a terminal: a progress line, why the job waits, how it ended.
#include "host/print_terminal.h"

#include <unistd.h>

#include <cstdio>

#include "host/display_text.h"

namespace {

// Draws a progress line that overwrites itself on standard error and puts whole messages below it;
// when standard error is not a terminal, nothing is written. Update sets drawn_, and Say and the
// destructor pass through EndProgressLine, which turns that flag into a newline, so a message
// starts on a clean line. mutex_ guards total_, drawn_ and last_, while shown_ is fixed at
// construction and read without it.
constexpr auto kProgressInterval = std::chrono::milliseconds(250);

}  // namespace

std::string FormatBytes(uint64_t bytes) {
  char text[32];
  if (bytes < 1024 * 1024) {
    std::snprintf(text, sizeof(text), "%llu B", static_cast<unsigned long long>(bytes));
  } else {
    std::snprintf(text, sizeof(text), "%.1f MiB", double(bytes) / (1024.0 * 1024.0));
  }
  return text;
}

PrintTerminal::PrintTerminal() : shown_(isatty(STDERR_FILENO) == 1) {}

PrintTerminal::~PrintTerminal() {
  std::lock_guard lock(mutex_);
  EndProgressLine();
}

void PrintTerminal::SetTotal(std::optional<uint64_t> total) {
  std::lock_guard lock(mutex_);
  total_ = total;
}

void PrintTerminal::Update(uint64_t delivered, bool force) {
  if (!shown_) return;
  std::lock_guard lock(mutex_);
  Steady::time_point now = Steady::now();
  if (!force && now - last_ < kProgressInterval) return;
  last_ = now;
  double seconds = std::chrono::duration<double>(now - start_).count();
  double rate = seconds > 0 ? double(delivered) / seconds : 0;
  // The return to column one overwrites the old line; the trailing spaces cover leftovers when the
  // new text is slightly shorter.
  std::string text = "\r" + FormatBytes(delivered) + " of " +
                     (total_ ? FormatBytes(*total_) : std::string("?")) + "  " +
                     FormatBytes(uint64_t(rate)) + "/s   ";
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
  drawn_ = true;
}

void PrintTerminal::ShowStatusText(DWORD jobId, const std::u16string& text) {
  // Say takes mutex_, which is not recursive, so it must not be held here.
  if (!text.empty()) Say("job " + std::to_string(jobId) + " waits: " + EscapeForDisplay(text));
}

void PrintTerminal::Say(const std::string& line) {
  if (!shown_) return;
  std::lock_guard lock(mutex_);
  EndProgressLine();
  std::fprintf(stderr, "harbrane: %s\n", line.c_str());
  std::fflush(stderr);
}

void PrintTerminal::EndProgressLine() {
  if (!drawn_) return;
  std::fputc('\n', stderr);
  drawn_ = false;
  // The next update draws a fresh line at once.
  last_ = Steady::time_point();
}
