// Tests of jobs that end in failure after bytes went out, against real peers: the RAW printer
// (socat) sees its connection reset, the line printer daemon (BSD lpd) keeps no job.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/job_pipeline.h"
#include "core/job_test_support.h"
#include "core/monitor.h"
#include "testing/file_size_limit.h"
#include "testing/lpd_daemon.h"
#include "testing/poll_until.h"
#include "testing/socat_sink.h"
#include "testing/test_data.h"
#include "transport/lpr_test_support.h"

namespace {

namespace fs = std::filesystem;

// How a job ends after part of it went out.
enum class Ending {
  kDocumentFails,     // the spooler's document failed: it marks the job deleting, then ends it
  kCancelled,         // the user deletes the job while it is written
  kClosedWithoutEnd,  // the spooler closes the port without ending the job
  kBlockRefused,      // the spool file can't take a block: WritePort fails
  kShortDocument,     // fewer bytes than the byte count announced, and a normal end
};

struct Case {
  const char* what;
  Ending ending;
};

const Case kCommonCases[] = {
    {"document fails", Ending::kDocumentFails},
    {"cancelled", Ending::kCancelled},
    {"port closed without an end", Ending::kClosedWithoutEnd},
    {"block refused", Ending::kBlockRefused},
};

class JobAbort : public JobPipeline {
 protected:
  ~JobAbort() override { unsetenv("HARBRANE_LPD_PORT"); }

  // Writes the first half of the data, then ends the job as the case says. The result of
  // EndDocPort (TRUE when the port was closed without it).
  BOOL RunJob(IniPort* port, DWORD jobId, const std::string& data, Ending ending) {
    const size_t half = data.size() / 2;
    if (ending == Ending::kBlockRefused) {
      // The spool file stops growing early; once the write-behind ring (1 MiB) is full, a
      // WritePort meets that and refuses its block.
      FileSizeLimit limit(65536);
      EXPECT_TRUE(limit.ok());
      EXPECT_FALSE(WriteBlocks(port, data, 0, data.size()));
      return EndDocPort(port);
    }
    EXPECT_TRUE(WriteBlocks(port, data, 0, half));
    EXPECT_EQ(port->spooledMode, 0u) << "the connection failed with code " << port->errorCode;
    switch (ending) {
      case Ending::kDocumentFails:
        spooler_.SetStatus(jobId, JOB_STATUS_PRINTING | JOB_STATUS_DELETING);
        return EndDocPort(port);
      case Ending::kCancelled:
        spooler_.SetStatus(jobId, JOB_STATUS_PRINTING | JOB_STATUS_DELETING);
        WriteBlocks(port, data, half, data.size());
        return EndDocPort(port);
      case Ending::kClosedWithoutEnd:
        EXPECT_TRUE(ClosePort(port));
        EXPECT_FALSE(StatusOf(port) & kPortStartDoc);
        return EndDocPort(port);  // nothing left to end: succeeds and does nothing
      default:
        return EndDocPort(port);
    }
  }

  // The spooler heard "sent to the printer" for the job.
  bool ReportedSent(DWORD jobId) {
    for (DWORD command : spooler_.Commands(jobId))
      if (command == JOB_CONTROL_SENT_TO_PRINTER) return true;
    return false;
  }
};

TEST_F(JobAbort, ARawPrinterSeesTheConnectionOfACutJobReset) {
  ASSERT_TRUE(HaveSocat()) << "socat is not installed (package socat)";
  const std::string data = PatternedBytes(3 << 20, 61);
  DWORD jobId = 60;
  for (const Case& c : kCommonCases) {
    SCOPED_TRACE(c.what);
    SocatSink sink(tmp_.file("received" + std::to_string(++jobId)));
    ASSERT_TRUE(sink.ok());
    IniPort* port =
        AddPort(u"RAW" + WideFromUtf8(std::to_string(jobId)), kProtocolRaw, {}, sink.port());
    spooler_.AddJob(jobId, TestJob{JOB_STATUS_PRINTING});
    ASSERT_TRUE(StartDoc(port, jobId));
    ASSERT_EQ(port->spooledMode, 0u);

    RunJob(port, jobId, data, c.ending);
    EXPECT_EQ(port->socket, INVALID_SOCKET);
    int exitStatus = sink.Wait();
    EXPECT_NE(sink.log().find("Connection reset by peer"), std::string::npos)
        << "socat ended with " << exitStatus << ":\n"
        << sink.log();
    // A cancel seen late lets the rest go out too; the reset still tells the printer.
    if (c.ending != Ending::kCancelled) {
      EXPECT_LT(fs::file_size(sink.path()), data.size());
    }
    EXPECT_EQ(spooler_.OpenPrinters(), 0);
    if (c.ending != Ending::kBlockRefused) {
      EXPECT_FALSE(ReportedSent(jobId));
    }
  }
}

// BSD lpd keeps a job once the control file has come; a data file whose connection breaks is
// removed. Direct mode: the data goes out while the spooler writes it, with the job's size as
// the byte count.
TEST_F(JobAbort, ALineDaemonKeepsNothingOfACutJob) {
  ASSERT_EQ(access("/usr/sbin/lpd", X_OK), 0) << "BSD lpd is not installed (package lpr)";
  ASSERT_TRUE(CanBindReservedPorts()) << "LPR sends from the reserved ports 721-731";
  // The daemon's users reach its queue through the test's own temporary folder.
  chmod(tmp_.path().c_str(), 0755);
  TempDir dir;
  LpdDaemon daemon(dir, "bsd", {"bsd"});
  std::string why;
  ASSERT_TRUE(daemon.WaitReady(&why)) << why;
  setenv("HARBRANE_LPD_PORT", std::to_string(daemon.port()).c_str(), 1);

  const std::string data = PatternedBytes(3 << 20, 71);
  std::vector<Case> cases(std::begin(kCommonCases), std::end(kCommonCases));
  cases.push_back({"short document", Ending::kShortDocument});
  DWORD jobId = 70;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::u16string name = u"LPR" + WideFromUtf8(std::to_string(++jobId));
    IniPort* port = AddPort(name, kProtocolLpr, {{u"NonSpool", 1}});
    std::u16string queue = u"hq";
    ASSERT_TRUE(WriteRegistry(PortKeyPath(name).c_str(), u"PortName", queue.data(),
                              DWORD(queue.size() * 2), REG_SZ));
    spooler_.AddJob(jobId, TestJob{JOB_STATUS_SPOOLING, DWORD(data.size())});
    ASSERT_TRUE(StartDoc(port, jobId));
    ASSERT_EQ(port->spooledMode, 0u);
    ASSERT_EQ(port->bytesToDeliver, data.size());

    EXPECT_FALSE(RunJob(port, jobId, data, c.ending) && c.ending != Ending::kClosedWithoutEnd);
    EXPECT_EQ(port->socket, INVALID_SOCKET);
    if (c.ending != Ending::kBlockRefused && c.ending != Ending::kShortDocument) {
      EXPECT_FALSE(ReportedSent(jobId));
    }

    // The daemon has dealt with the connection once none of the job's files is left.
    char number[8];
    std::snprintf(number, sizeof(number), "%03u", unsigned(jobId % 1000));
    auto jobFiles = [&] {
      std::vector<std::string> found;
      std::error_code error;
      for (const auto& entry : fs::directory_iterator(daemon.queue(), error)) {
        std::string file = entry.path().filename().string();
        if (file.find(number) != std::string::npos) found.push_back(file);
      }
      return found;
    };
    PollUntil([&] { return jobFiles().empty(); }, std::chrono::seconds(30));
    EXPECT_EQ(jobFiles(), std::vector<std::string>{}) << ReadWholeFile(daemon.folder() + "/log");
  }
}

}  // namespace
