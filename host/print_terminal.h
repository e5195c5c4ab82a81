// What harbrane print shows on a terminal: a progress line, why the job waits, how it ended.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "host/print_progress.h"
#include "platform/win_types.h"

// Everything goes to standard error, and only when it is a terminal. Safe for concurrent use.
class PrintTerminal : public PrintProgress {
 public:
  PrintTerminal();
  // Ends a progress line that is drawn.
  ~PrintTerminal() override;
  PrintTerminal(const PrintTerminal&) = delete;
  PrintTerminal& operator=(const PrintTerminal&) = delete;

  bool WantsStatusText() const override { return shown_; }
  // The document's size, when known; the progress line shows "?" without it.
  void SetTotal(std::optional<uint64_t> total) override;
  // Redraws the progress line with bytes handed to the port, the total and the rate, at most
  // every 250 ms unless forced.
  void Update(uint64_t delivered, bool force = false) override;
  // "job N waits: TEXT" on a line of its own; nothing once the text is cleared.
  void ShowStatusText(DWORD jobId, const std::u16string& text) override;
  // A line of its own, below the progress line.
  void Say(const std::string& line) override;

 private:
  void EndProgressLine();  // REQUIRES: mutex_ held

  using Steady = std::chrono::steady_clock;
  const bool shown_;
  std::mutex mutex_;
  std::optional<uint64_t> total_;
  bool drawn_ = false;
  Steady::time_point start_ = Steady::now();
  Steady::time_point last_ = Steady::time_point();
};

// "512 B" below 1 MiB, else "3.2 MiB".
std::string FormatBytes(uint64_t bytes);
