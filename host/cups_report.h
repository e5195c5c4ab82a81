// What a print run by CUPS tells the scheduler: lines on standard error that it reads as the
// printer's state and message ("STATE: +offline-report", "INFO: ...", "ERROR: ...").
#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string>

#include "host/print_progress.h"

class CupsReport : public PrintProgress {
 public:
  CupsReport() = default;
  CupsReport(const CupsReport&) = delete;
  CupsReport& operator=(const CupsReport&) = delete;

  bool WantsStatusText() const override { return true; }
  void SetTotal(std::optional<uint64_t> total) override;
  // "INFO: sent B of T", at most once a second unless forced.
  void Update(uint64_t delivered, bool force = false) override;
  // While the job waits: "STATE: +offline-report" and the text as "INFO:"; once the text is
  // cleared, "STATE: -offline-report".
  void ShowStatusText(DWORD jobId, const std::u16string& text) override;
  void Say(const std::string& line) override;
  // "ERROR: line".
  void Error(const std::string& line);
  // Any other message: "PREFIX: line".
  void Line(const char* prefix, const std::string& line);

 private:
  using Steady = std::chrono::steady_clock;
  std::mutex mutex_;
  std::optional<uint64_t> total_;
  Steady::time_point last_;
  bool waiting_ = false;
};
