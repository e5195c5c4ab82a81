// Where a running print tells how it goes: a terminal, or the spooler that started it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/win_types.h"

// Safe for concurrent use: the print's loop and the watch beside it both call it.
class PrintProgress {
 public:
  virtual ~PrintProgress() = default;
  // Whether the job's status text is wanted (the watch reads it only then).
  virtual bool WantsStatusText() const = 0;
  // The document's size, when known.
  virtual void SetTotal(std::optional<uint64_t> total) = 0;
  // Bytes handed to the port so far; a forced update is the last one.
  virtual void Update(uint64_t delivered, bool force = false) = 0;
  // The job's status text changed: why it waits, or empty once it no longer does.
  virtual void ShowStatusText(DWORD jobId, const std::u16string& text) = 0;
  // A line that tells how the print ended.
  virtual void Say(const std::string& line) = 0;
};
