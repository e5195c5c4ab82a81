// Tests of how harbrane print hands a job to the port monitor when the monitor cancels it
// itself (a warning answered No, a declined retry): a monitor stand-in records the calls.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "host/print_command.h"
#include "host/print_job.h"
#include "host/spooler_store.h"
#include "testing/temp_dir.h"
#include "testing/test_data.h"

namespace {

// What the stand-in does and what it saw; one print at a time.
struct MonitorScript {
  int cancelAtWrite = -1;  // the WritePort call (1 first) that cancels the job; 0 StartDocPort
  int writes = 0;
  int writesAfterEnd = 0;
  bool ended = false;
  DWORD statusAtEnd = 0;  // the job's status as EndDocPort read it
  HANDLE printer = nullptr;
  DWORD jobId = 0;
};
MonitorScript gScript;
int giPortHandle;

void CancelJob() {
  SetJobW(gScript.printer, gScript.jobId, 0, nullptr, JOB_CONTROL_CANCEL);
}

BOOL StandInOpenPort(char16_t*, HANDLE* port) {
  *port = &giPortHandle;
  return TRUE;
}

BOOL StandInStartDocPort(HANDLE, char16_t* printerName, DWORD jobId, DWORD, BYTE*) {
  gScript.jobId = jobId;
  if (!OpenPrinterW(printerName, &gScript.printer, nullptr)) return FALSE;
  if (gScript.cancelAtWrite == 0) CancelJob();
  return TRUE;
}

BOOL StandInWritePort(HANDLE, BYTE*, DWORD size, DWORD* written) {
  ++gScript.writes;
  if (gScript.ended) ++gScript.writesAfterEnd;
  if (gScript.writes == gScript.cancelAtWrite) CancelJob();
  // The monitor takes the block, as it does in direct mode whatever became of it.
  *written = size;
  return TRUE;
}

BOOL StandInEndDocPort(HANDLE) {
  gScript.ended = true;
  BYTE buffer[4096];
  DWORD needed = 0;
  if (GetJobW(gScript.printer, gScript.jobId, 1, buffer, sizeof(buffer), &needed)) {
    gScript.statusAtEnd = reinterpret_cast<const JOB_INFO_1W*>(buffer)->Status;
  }
  return TRUE;
}

BOOL StandInClosePort(HANDLE) {
  if (gScript.printer) ClosePrinter(gScript.printer);
  gScript.printer = nullptr;
  return TRUE;
}

class PrintHandOver : public RegistryTest {
 protected:
  PrintHandOver() {
    monitor_.pfnOpenPort = StandInOpenPort;
    monitor_.pfnStartDocPort = StandInStartDocPort;
    monitor_.pfnWritePort = StandInWritePort;
    monitor_.pfnEndDocPort = StandInEndDocPort;
    monitor_.pfnClosePort = StandInClosePort;
    loaded_.table = &monitor_;
    spooler_ = MakeStoreSpoolerFunctions();
    SetSpooler(&spooler_);
  }
  ~PrintHandOver() override { SetSpooler(nullptr); }

  int Print(const std::string& path) {
    CommandLine line;
    line.words = {"print", path};
    line.options["port"] = "STANDIN";
    return RunPrintCommand(line, loaded_);
  }

  MONITOR monitor_ = {};
  LoadedMonitor loaded_;
  SpoolerFunctions spooler_;
};

TEST_F(PrintHandOver, AJobTheMonitorCancelsGetsNoFurtherBlock) {
  const size_t blocks = 40;
  const std::string path = dir_.file("doc");
  std::ofstream(path, std::ios::binary) << PatternedBytes(blocks * kPrintBlockSize, 2);
  struct Case {
    int cancelAtWrite;
    int writes;
    int status;
  } cases[] = {
      {0, 0, 1},             // cancelled while the job started
      {3, 3, 1},             // cancelled during the third block
      {-1, int(blocks), 0},  // never cancelled
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cancelAtWrite);
    gScript = MonitorScript{};
    gScript.cancelAtWrite = c.cancelAtWrite;
    EXPECT_EQ(Print(path), c.status);
    EXPECT_EQ(gScript.writes, c.writes);
    EXPECT_TRUE(gScript.ended) << "EndDocPort ends every started job";
    EXPECT_EQ(gScript.writesAfterEnd, 0);
    EXPECT_EQ((gScript.statusAtEnd & JOB_STATUS_DELETING) != 0, c.cancelAtWrite >= 0);
    std::vector<SpoolerJob> jobs;
    ASSERT_TRUE(ListSpoolerJobs(&jobs));
    EXPECT_TRUE(jobs.empty());
  }
}

}  // namespace
