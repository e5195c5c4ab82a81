// The job's status text in the spooler: why a job waits, for whoever looks at the queue.
#include "core/job_status_text.h"

#include <string>

#include "core/port_list.h"
#include "platform/spooler.h"

namespace {

// The text on one line: each run of line breaks and tabs becomes one space.
std::u16string OneLine(const char16_t* text) {
  std::u16string line;
  bool inBreak = false;
  for (const char16_t* c = text; c && *c; ++c) {
    if (*c == u'\r' || *c == u'\n' || *c == u'\t') {
      inBreak = true;
      continue;
    }
    if (inBreak && !line.empty()) line.push_back(u' ');
    inBreak = false;
    line.push_back(*c);
  }
  return line;
}

}  // namespace

void SetJobStatusText(IniPort* port, const char16_t* text) {
  HANDLE printer;
  DWORD jobId;
  {
    SplSemLock lock;
    printer = port->printer;
    jobId = port->jobId;
  }
  if (!printer) return;
  std::u16string line = OneLine(text);
  JOB_INFO_1W info = {};
  info.JobId = jobId;
  info.pStatus = line.data();
  SetJobW(printer, jobId, 1, reinterpret_cast<BYTE*>(&info), 0);
}
