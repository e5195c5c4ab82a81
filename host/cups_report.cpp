// What a print run by CUPS tells the scheduler on standard error.
#include "host/cups_report.h"

#include <cstdio>

#include "host/display_text.h"
#include "host/print_terminal.h"
#include "platform/text.h"

namespace {

constexpr auto kProgressInterval = std::chrono::seconds(1);
// The reason the scheduler shows while the port waits for the printer.
constexpr char kWaitingReason[] = "offline-report";

// The line without the control characters that would start another message.
std::string OneLine(const std::string& line) {
  return EscapeForDisplay(WideFromUtf8(line));
}

}  // namespace

void CupsReport::SetTotal(std::optional<uint64_t> total) {
  std::lock_guard lock(mutex_);
  total_ = total;
}

void CupsReport::Update(uint64_t delivered, bool force) {
  std::optional<uint64_t> total;
  {
    std::lock_guard lock(mutex_);
    Steady::time_point now = Steady::now();
    if (!force && now - last_ < kProgressInterval) return;
    last_ = now;
    total = total_;
  }
  Line("INFO", "sent " + FormatBytes(delivered) + (total ? " of " + FormatBytes(*total) : ""));
}

void CupsReport::ShowStatusText(DWORD jobId, const std::u16string& text) {
  bool wasWaiting;
  {
    std::lock_guard lock(mutex_);
    wasWaiting = waiting_;
    waiting_ = !text.empty();
  }
  if (!text.empty()) {
    if (!wasWaiting) Line("STATE", std::string("+") + kWaitingReason);
    Line("INFO", "job " + std::to_string(jobId) + " waits: " + EscapeForDisplay(text));
  } else if (wasWaiting) {
    Line("STATE", std::string("-") + kWaitingReason);
  }
}

void CupsReport::Say(const std::string& line) {
  Line("INFO", line);
}

void CupsReport::Error(const std::string& line) {
  Line("ERROR", line);
}

void CupsReport::Line(const char* prefix, const std::string& line) {
  std::lock_guard lock(mutex_);
  std::fprintf(stderr, "%s: %s\n", prefix, OneLine(line).c_str());
  std::fflush(stderr);
}
