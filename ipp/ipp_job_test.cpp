// Tests of the IPP port's job engine: the printer check, the status watch and whole jobs,
// against a real CUPS scheduler and against an IPP printer of our own that reports a state
// chosen by the test.
#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <string>

#include "core/job_test_support.h"
#include "core/port_list.h"
#include "ipp/ipp_job.h"
#include "ipp/ipp_request.h"
#include "ipp/ipp_response.h"
#include "ipp/ipp_test_support.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/text.h"
#include "platform/ui/ui_view.h"
#include "testing/cups_daemon.h"
#include "testing/ipp_fault_printer.h"
#include "testing/ippeve_printer.h"
#include "testing/test_data.h"

namespace {

constexpr unsigned kPrintJob = 0x0002;
constexpr unsigned kGetPrinterAttributes = 0x000B;

DWORD WatchBits(IniPort* port) {
  SplSemLock lock;
  return port->status & (kPortIppWatchWant | kPortIppWatchRun);
}

using IppCheckTest = IppPortTest;

// What the printer check makes of each state a printer reports.
TEST_F(IppCheckTest, ThePrinterCheckByStateReasonsAndAcceptingJobs) {
  IppFaultPrinter printer;
  ASSERT_TRUE(printer.ok());
  SetUrl(WideFromUtf8(printer.uri()));
  // Slow enough that a check without the wait stays well below 15 s on a loaded machine.
  FastClock fast(10);
  struct Case {
    const char* name;
    IppFaultState state;
    BOOL result;
    DWORD code;
    DWORD printerState;
    BYTE severity;
    bool watch;
    bool waited;  // the 15 s of a printer that takes no jobs
  } cases[] = {
      {"idle", {3, {"none"}, true}, TRUE, 0, 0, kIppSeverityNone, false, false},
      {"busy",
       {4, {"none"}, true},
       TRUE,
       103,
       PRINTER_STATUS_PROCESSING,
       kIppSeverityNone,
       false,
       false},
      {"busy without paper",
       {4, {"media-empty-error"}, true},
       TRUE,
       103,
       PRINTER_STATUS_PAPER_OUT,
       kIppSeverityError,
       false,
       false},
      {"stopped, paused",
       {5, {"paused-report"}, true},
       TRUE,
       104,
       PRINTER_STATUS_OFFLINE,
       kIppSeverityReport,
       false,
       false},
      {"stopped without paper",
       {5, {"media-empty-error", "toner-low-report"}, true},
       TRUE,
       104,
       PRINTER_STATUS_PAPER_OUT | PRINTER_STATUS_TONER_LOW,
       kIppSeverityError | kIppSeverityReport,
       true,
       false},
      {"idle, no jobs", {3, {"none"}, false}, FALSE, 106, 0, kIppSeverityNone, false, true},
      {"stopped, no jobs",
       {5, {"paused-report"}, false},
       FALSE,
       106,
       PRINTER_STATUS_OFFLINE,
       kIppSeverityReport,
       false,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    printer.SetState(c.state);
    port_.printerState = 0;
    ipp_.acceptingJobs = 0;
    const uint64_t start = GetTickCount64();
    EXPECT_EQ(IppChkPrnStatus(&port_, kIppQueryAccepting), c.result);
    const uint64_t took = GetTickCount64() - start;
    EXPECT_EQ(port_.errorCode, c.code);
    EXPECT_EQ(port_.printerState, c.printerState);
    EXPECT_EQ(ipp_.reasonSeverity, c.severity);
    EXPECT_EQ(WatchBits(&port_) != 0, c.watch);
    if (c.waited) {
      EXPECT_GE(took, kIppNotAcceptingWait);
    } else {
      EXPECT_LT(took, kIppNotAcceptingWait);
    }
    EXPECT_TRUE(GetPrnStatusExitThread(&port_));
    EXPECT_EQ(WatchBits(&port_), 0u);
    EXPECT_EQ(ipp_.watchThread, nullptr);
    EXPECT_EQ(ipp_.watchEvent, nullptr);
  }
  // A printer that is not there could not be asked.
  SetUrl(u"ipp://127.0.0.1:1/ipp/print");
  EXPECT_FALSE(IppChkPrnStatus(&port_, kIppQueryAccepting));
  EXPECT_EQ(port_.errorCode, kIppErrorConnect);
}

// A real scheduler that takes no jobs, running or stopped: the check waits 15 s and says 106.
TEST_F(IppCheckTest, ACupsQueueThatRejectsJobsWaitsAndGives106) {
  CupsDaemon cups;
  ASSERT_TRUE(cups.ok()) << "cupsd (package cups-daemon) did not start: " << cups.Log();
  SetUrl(WideFromUtf8(cups.uri()));
  FastClock fast(100);
  EXPECT_TRUE(IppChkPrnStatus(&port_, kIppQueryAccepting)) << port_.errorCode;
  EXPECT_EQ(ipp_.acceptingJobs, 1u);

  ASSERT_TRUE(cups.Admin("/usr/sbin/cupsreject", {"raw"}));
  for (bool stopped : {false, true}) {
    SCOPED_TRACE(stopped ? "stopped" : "idle");
    if (stopped) {
      ASSERT_TRUE(cups.Admin("/usr/sbin/cupsdisable", {"raw"}));
    }
    const uint64_t start = GetTickCount64();
    EXPECT_FALSE(IppChkPrnStatus(&port_, kIppQueryAccepting));
    EXPECT_GE(GetTickCount64() - start, kIppNotAcceptingWait);
    EXPECT_EQ(port_.errorCode, kIppErrorNotAccepting);
    EXPECT_EQ(ipp_.acceptingJobs, 0u);
  }
}

// Jobs through the pipeline to the printer of our own, in direct (chunked) mode.
class IppJobTest : public JobPipeline {
 protected:
  IniPort* AddIppPort(const std::string& uri, DWORD chunked, const std::u16string& name = u"IPP1",
                      DWORD timeout = kNoTimeout) {
    IniPort* port = AddPort(name, kProtocolIpp, {{u"Chunked", chunked}, {u"Timeout", timeout}});
    std::u16string url = WideFromUtf8(uri);
    std::u16string key = std::u16string(gszPortsKey) + u"\\" + name;
    EXPECT_TRUE(WriteRegistry(key.c_str(), u"URL", url.data(), DWORD(url.size() * 2), REG_SZ));
    return port;
  }
  // Writes data as one block on a thread of its own; the result of WritePort.
  std::future<BOOL> WriteAsync(IniPort* port, const std::string& data) {
    return std::async(std::launch::async, [port, &data] {
      DWORD written = 0;
      return WritePort(port, reinterpret_cast<BYTE*>(const_cast<char*>(data.data())),
                       DWORD(data.size()), &written);
    });
  }
  static IppPort* Settings(IniPort* port) { return static_cast<IppPort*>(port->settings); }
  static bool NoWatchLeft(IniPort* port) {
    SplSemLock lock;
    return (port->status & (kPortIppWatchWant | kPortIppWatchRun)) == 0 &&
           Settings(port)->watchThread == nullptr && Settings(port)->watchEvent == nullptr;
  }
};

TEST_F(IppJobTest, RequestIdsCountPerPortFromJobToJob) {
  for (DWORD chunked : {0u, 1u}) {
    SCOPED_TRACE(chunked);
    IppFaultPrinter printer;
    ASSERT_TRUE(printer.ok());
    IniPort* port = AddIppPort(printer.uri(), chunked, chunked ? u"IPP1" : u"IPP0");
    const std::string data = PatternedBytes(10000, 9);
    for (DWORD job = 1; job <= 2; ++job) {
      spooler_.AddJob(job + 10 * chunked, TestJob{JOB_STATUS_SPOOLING, DWORD(data.size())});
      ASSERT_TRUE(StartDoc(port, job + 10 * chunked));
      EXPECT_EQ(port->spooledMode, chunked ? 0u : 1u);
      ASSERT_TRUE(WriteBlocks(port, data, 0, data.size()));
      EXPECT_TRUE(EndDocPort(port)) << port->errorCode;
    }
    std::vector<IppFaultRequest> requests = printer.Requests();
    ASSERT_EQ(requests.size(), 4u);
    const unsigned operations[] = {kGetPrinterAttributes, kPrintJob, kGetPrinterAttributes,
                                   kPrintJob};
    for (size_t i = 0; i < requests.size(); ++i) {
      EXPECT_EQ(requests[i].operation, operations[i]) << i;
      EXPECT_EQ(requests[i].requestId, i + 1) << i;
    }
    for (size_t i : {1, 3}) {
      EXPECT_EQ(requests[i].chunked, chunked != 0);
      EXPECT_EQ(requests[i].document, data);
      if (chunked) {
        // The request in a chunk of its own, then the block in chunks of MaxChunk (4096).
        ASSERT_EQ(requests[i].chunks.size(), 4u);
        EXPECT_GT(requests[i].chunks[0], 0u);
        EXPECT_LT(requests[i].chunks[0], size_t(kIppMessageSize));
        EXPECT_EQ(std::vector<size_t>(requests[i].chunks.begin() + 1, requests[i].chunks.end()),
                  (std::vector<size_t>{4096, 4096, 1808}));
      }
    }
    EXPECT_EQ(Settings(port)->jobId, 2u) << "the job id of the second job's reply";
  }
}

// A stopped printer without paper: the job goes on, the watch asks every 30 s while the
// printer reports the error and ends once it recovers; the job then ends whole.
TEST_F(IppJobTest, TheStatusWatchRunsWhileThePrinterReportsAnErrorAndEndsWhenItRecovers) {
  IppFaultPrinter printer;
  ASSERT_TRUE(printer.ok());
  printer.SetState({5, {"media-empty-error"}, true});
  printer.HoldJobs();
  IniPort* port = AddIppPort(printer.uri(), 1);
  FastClock fast(1000);
  spooler_.AddJob(3, TestJob{});
  ASSERT_TRUE(StartDoc(port, 3));
  // More than the socket buffers hold, so that the block waits for the printer.
  const std::string data = PatternedBytes(16 << 20, 3);
  std::future<BOOL> written = WriteAsync(port, data);

  ASSERT_TRUE(spooler_.WaitFor([&] { return printer.JobHeld(); }, 60000));
  ASSERT_TRUE(spooler_.WaitFor([&] { return printer.StateQueries() >= 3; }, 60000))
      << "the watch asks again and again";
  EXPECT_EQ(WatchBits(port), kPortIppWatchWant | kPortIppWatchRun);
  {
    SplSemLock lock;
    EXPECT_EQ(port->printerState, PRINTER_STATUS_PAPER_OUT);
  }

  printer.SetState({3, {"none"}, true});
  ASSERT_TRUE(spooler_.WaitFor([&] { return WatchBits(port) == 0; }, 60000));
  {
    SplSemLock lock;
    EXPECT_EQ(port->printerState, 0u);
    EXPECT_EQ(Settings(port)->reasonSeverity, kIppSeverityNone);
  }
  const size_t queries = printer.StateQueries();
  EXPECT_EQ(written.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout)
      << "the job is still held";

  printer.Release();
  ASSERT_EQ(written.wait_for(std::chrono::seconds(120)), std::future_status::ready);
  EXPECT_TRUE(written.get());
  EXPECT_TRUE(EndDocPort(port)) << port->errorCode;
  EXPECT_TRUE(NoWatchLeft(port));
  std::vector<IppFaultRequest> requests = printer.Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().operation, kPrintJob);
  EXPECT_EQ(requests.back().document, data);
  // The watch had ended and no error was pending: no further query after the block.
  EXPECT_EQ(printer.StateQueries(), queries);
  // Ids count on across the watch's queries and the job's requests.
  for (size_t i = 1; i < requests.size(); ++i) {
    if (requests[i].operation == kGetPrinterAttributes) {
      EXPECT_GT(requests[i].requestId, requests[0].requestId);
    }
  }
}

// The job ends while the printer still reports its error: the watch ends with it.
TEST_F(IppJobTest, TheStatusWatchEndsWithADeletedJob) {
  IppFaultPrinter printer;
  ASSERT_TRUE(printer.ok());
  printer.SetState({5, {"media-jam-error"}, true});
  printer.HoldJobs();
  IniPort* port = AddIppPort(printer.uri(), 1);
  FastClock fast(1000);
  spooler_.AddJob(4, TestJob{});
  ASSERT_TRUE(StartDoc(port, 4));
  const std::string data = PatternedBytes(16 << 20, 4);
  std::future<BOOL> written = WriteAsync(port, data);
  ASSERT_TRUE(spooler_.WaitFor([&] { return printer.JobHeld(); }, 60000));
  ASSERT_TRUE(spooler_.WaitFor([&] { return WatchBits(port) & kPortIppWatchRun; }, 60000));

  spooler_.SetStatus(4, JOB_STATUS_DELETING);
  ASSERT_EQ(written.wait_for(std::chrono::seconds(120)), std::future_status::ready);
  written.get();
  EXPECT_FALSE(EndDocPort(port));
  EXPECT_TRUE(NoWatchLeft(port));
  EXPECT_EQ(port->socket, INVALID_SOCKET);
  for (const IppFaultRequest& request : printer.Requests()) {
    EXPECT_NE(request.operation, kPrintJob) << "the printer has no whole job";
  }
}

// A printer that takes no bytes for longer than the port's time-out: the printer is asked
// why, the retry prompt is shown, and the job goes on from where it stopped once the printer
// reads again; not a byte is lost or sent twice.
TEST_F(IppJobTest, ATimeOutAsksThePrinterAndTheJobGoesOnWhereItStopped) {
  IppFaultPrinter printer;
  ASSERT_TRUE(printer.ok());
  printer.HoldJobs();
  IniPort* port = AddIppPort(printer.uri(), 1, u"IPP1", 10000);
  FastClock fast(100);
  spooler_.AddJob(22, TestJob{});
  ASSERT_TRUE(StartDoc(port, 22));
  const std::string data = PatternedBytes(16 << 20, 22);
  std::future<BOOL> written = WriteAsync(port, data);
  ASSERT_TRUE(spooler_.WaitFor([&] { return printer.JobHeld(); }, 60000));
  ASSERT_TRUE(spooler_.WaitFor([&] { return printer.StateQueries() >= 2; }, 60000))
      << "the printer is asked after the time-out";
  ASSERT_TRUE(spooler_.WaitFor(
      [&] {
        SplSemLock lock;
        return port->retryOpen != 0;
      },
      60000));

  printer.Release();
  ASSERT_EQ(written.wait_for(std::chrono::seconds(120)), std::future_status::ready);
  EXPECT_TRUE(written.get());
  // What the socket buffers still hold reaches the printer in real time now, within the
  // port's time-out, before it answers.
  SetClockScale(1);
  EXPECT_TRUE(EndDocPort(port)) << port->errorCode;
  std::vector<IppFaultRequest> requests = printer.Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().operation, kPrintJob);
  EXPECT_EQ(requests.back().document.size(), data.size());
  EXPECT_TRUE(requests.back().document == data);
  SplSemLock lock;
  EXPECT_EQ(port->retryOpen, 0u);
}

std::mutex gMessagesMutex;
std::vector<std::u16string> gMessages;
int RecordMessage(HWND, const char16_t* text, const char16_t*, UINT) {
  std::lock_guard lock(gMessagesMutex);
  gMessages.push_back(text ? text : u"");
  return IDOK;
}

// A real printer that refuses the document (ippeveprinter takes PDF and PostScript only):
// the job fails with the printer's status, which the user is shown.
TEST_F(IppJobTest, APrinterThatRefusesTheJobFailsItAndShowsItsStatusCode) {
  IppEvePrinter printer("Harbrane", "Refusing");
  ASSERT_TRUE(printer.ok()) << "ippeveprinter (package cups-ipp-utils) did not start: "
                            << printer.Log();
  IniPort* port = AddIppPort(printer.uri(), 0);
  // The model's message boxes first, then our handler over them, which sees every box.
  InitializeWindowingModel();
  MessageBoxHandler previous = SetMessageBoxHandler(RecordMessage);
  gMessages.clear();
  const std::string data = PatternedBytes(10000, 21);
  spooler_.AddJob(21, TestJob{JOB_STATUS_SPOOLING, DWORD(data.size())});
  ASSERT_TRUE(StartDoc(port, 21));
  ASSERT_TRUE(WriteBlocks(port, data, 0, data.size()));
  EXPECT_FALSE(EndDocPort(port));
  SetMessageBoxHandler(previous);
  EXPECT_EQ(port->errorCode, 0x040Bu) << "client-error-attributes-or-values-not-supported";
  std::lock_guard lock(gMessagesMutex);
  ASSERT_EQ(gMessages.size(), 1u);
  EXPECT_NE(gMessages[0].find(u"0x040b"), std::u16string::npos) << Utf8FromWide(gMessages[0]);
}

}  // namespace
