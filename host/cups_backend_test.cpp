// Tests of harbrane as a CUPS backend, installed into a private CUPS scheduler on loopback
// (its own configuration, port and spool folder, backends from a folder of the test) that
// prints through RAW, LPR and IPP ports to socat, BSD lpd, ippeveprinter and misbehaving peers.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host/print_fixture.h"
#include "platform/registry.h"
#include "testing/fault_peer.h"
#include "testing/ippeve_printer.h"
#include "testing/loopback_port.h"
#include "testing/lpd_daemon.h"
#include "testing/poll_until.h"
#include "testing/run_program.h"
#include "testing/sha256.h"
#include "testing/socat_sink.h"
#include "testing/test_data.h"

namespace {

namespace fs = std::filesystem;

// Long enough that only a broken scheduler reaches it on a heavily loaded machine.
constexpr auto kSchedulerWait = std::chrono::seconds(120);
// How often the scheduler is asked again while a test waits on it.
constexpr auto kSchedulerStep = std::chrono::milliseconds(200);
constexpr char kLp[] = "/usr/bin/lp";
constexpr char kLpstat[] = "/usr/bin/lpstat";
// The largest job of the delivery tests, and how long it may take to arrive and end.
constexpr size_t kLargeJob = 256u << 20;
constexpr auto kLargeJobWait = std::chrono::seconds(240);

// The digest of copies times the data, one after the other.
std::string Sha256OfCopies(const std::string& data, int copies) {
  Sha256 digest;
  for (int copy = 0; copy < copies; ++copy) digest.Update(data);
  return digest.Finish();
}

class CupsBackend : public Print {
 protected:
  void SetUp() override {
    for (const char* program : {"/usr/sbin/cupsd", "/usr/sbin/lpadmin", "/usr/sbin/lpinfo", kLp,
                                kLpstat, "/usr/bin/cancel", "/usr/bin/ipptool"}) {
      ASSERT_EQ(access(program, X_OK), 0)
          << program
          << " is not installed (packages cups-daemon, cups-client, cups-ipp-utils): run "
          << "scripts/setup.sh";
    }
    ASSERT_EQ(geteuid(), 0u)
        << "run as root (setup and CI do): the scheduler runs in namespaces of its own: needs root";
    serverBin_ = dir_.file("serverbin");
    ASSERT_TRUE(fs::create_directories(serverBin_ + "/backend"));
    fs::permissions(serverBin_, fs::perms(0755));
    fs::permissions(serverBin_ + "/backend", fs::perms(0755));
    ProgramResult installed = Harbrane({"install-cups-backend", "--folder", Backend(".")});
    ASSERT_EQ(installed.status, 0) << installed.err;
    // CUPS runs a backend as root only when nobody else may read it.
    struct stat info;
    ASSERT_EQ(stat(Backend("harbrane").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_EQ(info.st_uid, 0u);
  }

  std::string Backend(const std::string& name) {
    return fs::path(serverBin_ + "/backend/" + name).lexically_normal().string();
  }

  // The scheduler, with the variables given set for its backends beside the registry.
  void StartScheduler(const std::vector<std::string>& settings = {}) {
    std::vector<std::string> arguments = {"scheduler", serverBin_,
                                          "HARBRANE_REGISTRY=" + registryPath_};
    arguments.insert(arguments.end(), settings.begin(), settings.end());
    scheduler_ = std::make_unique<LpdDaemon>(dir_, "cupsd", arguments);
    std::string why;
    ASSERT_TRUE(scheduler_->WaitReady(&why)) << why;
  }

  ProgramResult Cups(const std::string& program, std::vector<std::string> arguments,
                     const std::string& input = "") {
    arguments.insert(arguments.begin(), {"-h", "127.0.0.1:" + std::to_string(scheduler_->port())});
    return RunProgram(program, arguments, {}, input);
  }

  // A queue on the device URI.
  void AddQueue(const std::string& queue, const std::string& uri) {
    ProgramResult added = Cups("/usr/sbin/lpadmin", {"-p", queue, "-E", "-v", uri});
    ASSERT_EQ(added.status, 0) << added.out << added.err;
  }

  // The URI of a port in the registry of the print jobs, which the scheduler is not told of.
  std::string JobUri(const std::string& port) {
    return "harbrane:/" + port + "?registry=" + jobRegistry_;
  }
  ProgramResult AddJobPort(const std::vector<std::string>& arguments) {
    std::vector<std::string> all = {"--registry", jobRegistry_};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return RunProgram(Program(), all);
  }

  // Sends a job with lp; its CUPS job number, or 0.
  int Submit(const std::string& queue, std::vector<std::string> arguments,
             const std::string& input = "") {
    arguments.insert(arguments.begin(), {"-d", queue});
    ProgramResult sent = Cups(kLp, arguments, input);
    EXPECT_EQ(sent.status, 0) << sent.out << sent.err;
    size_t dash = sent.out.find(queue + "-");
    return dash == std::string::npos ? 0 : std::atoi(sent.out.c_str() + dash + queue.size() + 1);
  }

  // Waits until the queue has no job that has not ended; false after within.
  bool WaitUntilDone(const std::string& queue, Steady::duration within = kSchedulerWait) {
    return PollUntil(
        [&] {
          ProgramResult jobs = Cups(kLpstat, {"-o", queue});
          return jobs.status == 0 && jobs.out.empty();
        },
        within, kSchedulerStep);
  }

  // What lpstat -l -p says of the queue once it holds every one of the texts; the last
  // answer otherwise.
  std::string WaitForPrinterState(const std::string& queue, const std::vector<std::string>& texts) {
    std::string state;
    PollUntil(
        [&] {
          state = Cups(kLpstat, {"-l", "-p", queue}).out;
          return std::all_of(texts.begin(), texts.end(), [&](const std::string& text) {
            return state.find(text) != std::string::npos;
          });
        },
        kSchedulerWait, kSchedulerStep);
    return state;
  }

  // The jobs of the backends in the registry of the print jobs, once check holds for them (or
  // after kSchedulerWait).
  std::vector<SpoolerJob> WaitForBackendJobs(
      const std::function<bool(const std::vector<SpoolerJob>&)>& check) {
    SetRegistryPath(jobRegistry_);
    std::vector<SpoolerJob> jobs;
    PollUntil([&] { return ListSpoolerJobs(&jobs) && check(jobs); }, kSchedulerWait,
              kSchedulerStep);
    SetRegistryPath(registryPath_);
    return jobs;
  }

  // The job's job-state as the scheduler tells it over IPP ("canceled", "completed", ...).
  std::string JobState(const std::string& queue, int job) {
    const std::string request = WriteDocument("job-state.test", R"({
  OPERATION Get-Job-Attributes
  GROUP operation-attributes-tag
  ATTR charset attributes-charset utf-8
  ATTR naturalLanguage attributes-natural-language en
  ATTR uri printer-uri $uri
  ATTR integer job-id $job_id
  ATTR name requesting-user-name root
  ATTR keyword requested-attributes job-state
  STATUS successful-ok
  DISPLAY job-state
}
)");
    ProgramResult state = RunProgram(
        "/usr/bin/ipptool",
        {"-d", "job_id=" + std::to_string(job),
         "ipp://127.0.0.1:" + std::to_string(scheduler_->port()) + "/printers/" + queue, request});
    // A header line, a line of dashes, then the value padded to the header's width.
    std::istringstream lines(state.out);
    std::string line, value;
    for (int i = 0; i < 3 && std::getline(lines, line); ++i) value = line;
    value.erase(value.find_last_not_of(' ') + 1);
    return value.empty() ? state.out + state.err : value;
  }

  std::string SchedulerLog() { return ReadWholeFile(scheduler_->folder() + "/log"); }

  // The scheduler's log once it holds the text (or after kSchedulerWait). A backend's exit
  // is logged only after its last message has been taken: a state that message set can be
  // seen first.
  std::string WaitForSchedulerLog(const std::string& text) {
    std::string log;
    PollUntil(
        [&] {
          log = SchedulerLog();
          return log.find(text) != std::string::npos;
        },
        kSchedulerWait, kSchedulerStep);
    return log;
  }

  // The files a job may leave behind: CUPS's document files ("d" files in its spool folder)
  // and every file in the temporary folder it gives the backends (where the monitor spools).
  std::vector<std::string> LeftInSpoolFolders() {
    std::vector<std::string> left;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(scheduler_->queue(), error)) {
      if (entry.is_regular_file() && entry.path().filename().string().starts_with("d"))
        left.push_back(entry.path().string());
    }
    for (const auto& entry :
         fs::recursive_directory_iterator(scheduler_->queue() + "/tmp", error)) {
      if (!entry.is_directory()) left.push_back(entry.path().string());
    }
    return left;
  }

  std::string serverBin_;
  std::string jobRegistry_ = dir_.file("jobs.db");
  std::unique_ptr<LpdDaemon> scheduler_;
};

TEST_F(CupsBackend, ListsEveryStoredPortAsADevice) {
  AddRawPort("RAW_A", 9100);
  ProgramResult added = Harbrane(
      {"add-port", "lpr", "--name", "Office 2 \"west\"", "--host", "127.0.0.1", "--queue", "hq"});
  ASSERT_EQ(added.status, 0) << added.err;
  StartScheduler();
  ProgramResult devices = Cups("/usr/sbin/lpinfo", {"-v"});
  ASSERT_EQ(devices.status, 0) << devices.err << SchedulerLog();
  EXPECT_EQ(devices.out, "network harbrane:/Office%202%20%22west%22\nnetwork harbrane:/RAW_A\n");
  ProgramResult described = Cups("/usr/sbin/lpinfo", {"-l", "-v"});
  EXPECT_NE(described.out.find("info = Office 2 \"west\" (Harbrane LPR Port)"), std::string::npos)
      << described.out;
  EXPECT_NE(described.out.find("make-and-model = Harbrane Port"), std::string::npos)
      << described.out;
}

TEST_F(CupsBackend, JobsArriveWholeThroughARawPort) {
  ASSERT_TRUE(HaveSocat()) << "socat is not installed (package socat): run scripts/setup.sh";
  StartScheduler();
  struct Case {
    size_t size;
    int copies;
    bool fromStdin;
  } cases[] = {{1, 1, false},
               {10u << 20, 1, false},
               {kLargeJob, 1, false},
               {100000, 2, false},
               {300000, 1, true}};
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " bytes, " << c.copies << " copies"
                                    << (c.fromStdin ? ", standard input" : ""));
    ++index;
    SocatSink sink(dir_.file("received" + std::to_string(index)));
    ASSERT_TRUE(sink.ok());
    const std::string port = "RAW" + std::to_string(index);
    ProgramResult added = AddJobPort({"add-port", "raw", "--name", port, "--host", "127.0.0.1",
                                      "--port-num", std::to_string(sink.port())});
    ASSERT_EQ(added.status, 0) << added.err;
    const std::string queue = "Q" + std::to_string(index);
    AddQueue(queue, JobUri(port));
    const std::string data = PatternedBytes(c.size, unsigned(index));
    if (c.fromStdin) {
      Submit(queue, {}, data);
    } else {
      Submit(queue, {"-n", std::to_string(c.copies), WriteDocument("doc.bin", data)});
    }
    EXPECT_EQ(sink.Wait(int(std::chrono::milliseconds(kLargeJobWait).count())), 0)
        << SchedulerLog();
    EXPECT_EQ(Sha256OfFile(sink.path()), Sha256OfCopies(data, c.copies));
    EXPECT_TRUE(WaitUntilDone(queue, kLargeJobWait));
    // What arrived is checked: a large job's copy need not take room until the test ends.
    std::error_code ignored;
    fs::remove(sink.path(), ignored);
  }
  EXPECT_EQ(LeftInSpoolFolders(), std::vector<std::string>());
}

TEST_F(CupsBackend, JobsArriveWholeAtBsdLpdThroughAnLprPort) {
  ASSERT_EQ(access("/usr/sbin/lpd", X_OK), 0) << "BSD lpd is not installed (package lpr)";
  LpdDaemon lpd(dir_, "bsd", {"bsd"});
  std::string why;
  ASSERT_TRUE(lpd.WaitReady(&why)) << why;
  StartScheduler({"HARBRANE_LPD_PORT=" + std::to_string(lpd.port())});
  ProgramResult added =
      AddJobPort({"add-port", "lpr", "--name", "LPR", "--host", "127.0.0.1", "--queue", "hq"});
  ASSERT_EQ(added.status, 0) << added.err;
  AddQueue("L", JobUri("LPR"));

  // Each job is one data file at the daemon, the copies within it.
  std::vector<std::string> expected;
  struct Case {
    size_t size;
    int copies;
  } cases[] = {{1, 1}, {10u << 20, 1}, {kLargeJob, 1}, {70000, 2}};
  for (const Case& c : cases) {
    const std::string data = PatternedBytes(c.size, unsigned(c.size));
    Submit("L", {"-n", std::to_string(c.copies), WriteDocument("doc.bin", data)});
    ASSERT_TRUE(WaitUntilDone("L", kLargeJobWait)) << SchedulerLog();
    expected.push_back(Sha256OfCopies(data, c.copies));
  }
  std::vector<std::string> received;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(lpd.queue(), error)) {
    if (entry.path().filename().string().starts_with("df"))
      received.push_back(Sha256OfFile(entry.path().string()));
  }
  std::sort(expected.begin(), expected.end());
  std::sort(received.begin(), received.end());
  EXPECT_EQ(received, expected) << lpd.output() << SchedulerLog();
  EXPECT_EQ(LeftInSpoolFolders(), std::vector<std::string>());
}

// An IPP port prints from the scheduler's file as well: a PostScript document arrives whole at
// ippeveprinter with Content-Length (the port's default: sent from that file at the end) and
// chunked (sent as it is handed over).
TEST_F(CupsBackend, JobsArriveWholeAtIppEvePrinterThroughAnIppPort) {
  StartScheduler();
  const std::string document = PostScriptDocument(3u << 20);
  for (bool chunked : {false, true}) {
    SCOPED_TRACE(chunked ? "chunked" : "Content-Length");
    // A printer for each job: it takes one job at a time.
    IppEvePrinter printer("Harbrane", "Loopback");
    ASSERT_TRUE(printer.ok()) << "ippeveprinter (package cups-ipp-utils) did not start: "
                              << printer.Log();
    const std::string port = chunked ? "IPPC" : "IPP";
    std::vector<std::string> arguments = {"add-port", "ipp",   "--name",
                                          port,       "--url", printer.uri()};
    if (chunked) arguments.push_back("--chunked");
    ProgramResult added = AddJobPort(arguments);
    ASSERT_EQ(added.status, 0) << added.err;
    AddQueue(port, JobUri(port));
    int job = Submit(port, {WriteDocument("doc.ps", document)});
    ASSERT_GT(job, 0);
    ASSERT_TRUE(WaitUntilDone(port)) << SchedulerLog();
    EXPECT_EQ(JobState(port, job), "completed") << SchedulerLog();
    std::vector<std::string> kept = printer.KeptDocuments();
    ASSERT_EQ(kept.size(), 1u) << printer.Log() << SchedulerLog();
    EXPECT_EQ(Sha256OfFile(kept[0]), Sha256Hex(document));
  }
  EXPECT_EQ(LeftInSpoolFolders(), std::vector<std::string>());
}

// CUPS refuses an empty document and always hands a file to a raw queue's backend: an empty
// document, and one on standard input, reach the backend only when it is run as CUPS runs it.
TEST_F(CupsBackend, RunAsCupsRunsItItPrintsAnEmptyFileAndStandardInput) {
  ASSERT_TRUE(HaveSocat()) << "socat is not installed (package socat): run scripts/setup.sh";
  struct Case {
    std::string data;
    bool fromStdin;
  } cases[] = {{"", false}, {"", true}, {PatternedBytes(200000, 7), true}};
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.data.size() << (c.fromStdin ? " on standard input" : ""));
    SocatSink sink(dir_.file("received" + std::to_string(++index)));
    ASSERT_TRUE(sink.ok());
    const std::string port = "RAW" + std::to_string(index);
    ProgramResult added = AddJobPort({"add-port", "raw", "--name", port, "--host", "127.0.0.1",
                                      "--port-num", std::to_string(sink.port())});
    ASSERT_EQ(added.status, 0) << added.err;
    std::vector<std::string> arguments = {"7", "alice", "report", "1", ""};
    if (!c.fromStdin) arguments.push_back(WriteDocument("doc.bin", c.data));
    ProgramResult printed =
        RunProgram(Backend("harbrane"), arguments, {"DEVICE_URI=" + JobUri(port)}, c.data);
    EXPECT_EQ(printed.status, 0) << printed.err;
    EXPECT_NE(printed.err.find("printed (" + std::to_string(c.data.size()) + " bytes to " + port),
              std::string::npos)
        << printed.err;
    // A RAW port has nothing to connect for when there is no byte to send.
    if (c.data.empty()) continue;
    EXPECT_EQ(sink.Wait(), 0);
    EXPECT_EQ(Sha256OfFile(sink.path()), Sha256Hex(c.data));
  }
}

// The backend runs as root for whoever may set a queue's device URI: it creates no registry
// where a URI says, and opens only a regular file of its own as the document.
TEST_F(CupsBackend, RunAsCupsRunsItItRefusesWhatItMustNotTouch) {
  ProgramResult added = AddJobPort(
      {"add-port", "raw", "--name", "RAW1", "--host", "127.0.0.1", "--port-num", "9100"});
  ASSERT_EQ(added.status, 0) << added.err;
  const std::string document = WriteDocument("doc.bin", "data");
  ASSERT_EQ(symlink(document.c_str(), dir_.file("link").c_str()), 0);
  const std::string missing = dir_.file("missing.db");
  struct Case {
    std::string uri;
    std::vector<std::string> arguments;
    int status;
    std::string error;
  } cases[] = {
      {"harbrane:/RAW1?registry=" + missing,
       {"1", "u", "t", "1", "", document},
       4,
       "ERROR: registry " + missing + " does not exist\n"},
      {JobUri("RAW1"),
       {"1", "u", "t", "1", "", dir_.file("link")},
       1,
       "ERROR: cannot read " + dir_.file("link") + ": it is a symbolic link\n"},
      {JobUri("RAW1"),
       {"1", "u", "t", "0", "", document},
       1,
       "ERROR: the number of copies \"0\" is not 1 to 9999\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    ProgramResult run = RunProgram(Backend("harbrane"), c.arguments, {"DEVICE_URI=" + c.uri});
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
  }
  EXPECT_NE(access(missing.c_str(), F_OK), 0);
}

TEST_F(CupsBackend, CancelEndsARunningJobAndLeavesNothingBehind) {
  StartScheduler();
  // A printer that takes 16 KiB a second: the 64 MiB job is still going when it is cancelled.
  FaultPeer printer(SlowPeer(16384, 1000, 0, 65536));
  ASSERT_TRUE(printer.ok());
  ProgramResult added = AddJobPort({"add-port", "raw", "--name", "SLOW", "--host", "127.0.0.1",
                                    "--port-num", std::to_string(printer.port())});
  ASSERT_EQ(added.status, 0) << added.err;
  AddQueue("S", JobUri("SLOW"));
  int job = Submit("S", {WriteDocument("big.bin", PatternedBytes(64u << 20, 3))});
  ASSERT_GT(job, 0);
  ASSERT_TRUE(printer.WaitFor([](const std::vector<PeerConnection>& connections) {
    return !connections.empty() && connections[0].bytes > 0;
  })) << SchedulerLog();

  ProgramResult cancelled = Cups("/usr/bin/cancel", {"S-" + std::to_string(job)});
  ASSERT_EQ(cancelled.status, 0) << cancelled.err;
  // The backend aborts the connection as it ends.
  PeerConnection connection = printer.WaitForEnd(0);
  EXPECT_NE(connection.end, PeerEnd::kOpen);
  EXPECT_LT(connection.bytes, 64u << 20);
  ASSERT_TRUE(WaitUntilDone("S")) << SchedulerLog();
  EXPECT_EQ(JobState("S", job), "canceled");
  // The backend has ended: its job left the registry's queue.
  EXPECT_TRUE(
      WaitForBackendJobs([](const std::vector<SpoolerJob>& jobs) { return jobs.empty(); }).empty());
  EXPECT_EQ(LeftInSpoolFolders(), std::vector<std::string>());
}

TEST_F(CupsBackend, AWaitingJobSaysWhyInTheQueue) {
  // The printer takes nothing: each block times out, the retry prompt opens and, with nobody
  // at the screen, stays open while the job retries. The backends' clock runs fast.
  StartScheduler({kFastClock});
  FaultPeer printer(NeverReadingPeer(4096));
  ASSERT_TRUE(printer.ok());
  ProgramResult added = AddJobPort({"add-port", "raw", "--name", "STUCK", "--host", "127.0.0.1",
                                    "--port-num", std::to_string(printer.port())});
  ASSERT_EQ(added.status, 0) << added.err;
  SetRegistryPath(jobRegistry_);
  SetDword(std::u16string(kMonitorKey) + u"\\Ports\\STUCK", u"Timeout", 3000);
  SetRegistryPath(registryPath_);
  if (HasFatalFailure()) return;
  AddQueue("P", JobUri("STUCK"));
  const std::string data = PatternedBytes(8u << 20, 11);
  int job = Submit("P", {WriteDocument("doc.bin", data)});
  ASSERT_GT(job, 0);

  std::string state =
      WaitForPrinterState("P", {"waits: The printer does not respond.", "offline-report"});
  EXPECT_NE(state.find("waits: The printer does not respond."), std::string::npos)
      << state << SchedulerLog();
  EXPECT_NE(state.find("offline-report"), std::string::npos) << state;

  // Once the printer reads, the job ends whole and the reason goes.
  printer.StartReading();
  EXPECT_EQ(printer.WaitForEnd(0, 120000).sha256, Sha256Hex(data));
  ASSERT_TRUE(WaitUntilDone("P")) << SchedulerLog();
  EXPECT_EQ(JobState("P", job), "completed");
  EXPECT_EQ(WaitForPrinterState("P", {"idle", "Alerts: none"}).find("offline-report"),
            std::string::npos);
}

// A printer whose port is closed: the port keeps the job (the scheduler's file of it stands in
// for the port's spool file) and tries again until the printer listens, then sends it once,
// whole.
TEST_F(CupsBackend, AJobForAClosedPrinterPortPrintsOnceThePrinterListens) {
  StartScheduler();
  const WORD printerPort = FreeLoopbackPort();
  ASSERT_NE(printerPort, 0);
  ProgramResult added = AddJobPort({"add-port", "raw", "--name", "LATER", "--host", "127.0.0.1",
                                    "--port-num", std::to_string(printerPort)});
  ASSERT_EQ(added.status, 0) << added.err;
  AddQueue("W", JobUri("LATER"));
  const std::string data = PatternedBytes(3u << 20, 5);
  int job = Submit("W", {WriteDocument("doc.bin", data)});
  ASSERT_GT(job, 0);
  // Every byte is with the port, which found the printer's port closed.
  std::vector<SpoolerJob> jobs = WaitForBackendJobs([&](const std::vector<SpoolerJob>& jobs) {
    return jobs.size() == 1 && jobs[0].size == data.size() &&
           (jobs[0].status & JOB_STATUS_SPOOLING) == 0;
  });
  ASSERT_EQ(jobs.size(), 1u) << SchedulerLog();
  // The queue says why the job waits.
  const std::string waiting = "waits: The job could not be sent to the printer.";
  std::string state = WaitForPrinterState("W", {waiting, "offline-report"});
  EXPECT_NE(state.find(waiting), std::string::npos) << state << SchedulerLog();
  EXPECT_NE(state.find("offline-report"), std::string::npos) << state;

  PeerScript sink = SinkPeer();
  sink.port = printerPort;
  FaultPeer printer(sink);
  ASSERT_TRUE(printer.ok());
  PeerConnection connection = printer.WaitForEnd(0, 120000);
  EXPECT_EQ(connection.end, PeerEnd::kEof);
  EXPECT_EQ(connection.sha256, Sha256Hex(data));
  ASSERT_TRUE(WaitUntilDone("W")) << SchedulerLog();
  EXPECT_EQ(JobState("W", job), "completed");
  EXPECT_EQ(WaitForPrinterState("W", {"idle", "Alerts: none"}).find("offline-report"),
            std::string::npos);
  EXPECT_EQ(printer.Connections().size(), 1u);
  EXPECT_EQ(LeftInSpoolFolders(), std::vector<std::string>());
}

// The same, when the port gives up on the printer at once (as the registry may tell it when
// nobody is at the screen): the backend asks CUPS to try the job again later, and the job
// prints once the printer listens.
TEST_F(CupsBackend, AJobThePortGivesUpOnIsTriedAgainByCups) {
  StartScheduler({kFastClock});
  const WORD printerPort = FreeLoopbackPort();
  ASSERT_NE(printerPort, 0);
  ProgramResult added = AddJobPort({"add-port", "raw", "--name", "GIVEUP", "--host", "127.0.0.1",
                                    "--port-num", std::to_string(printerPort)});
  ASSERT_EQ(added.status, 0) << added.err;
  SetRegistryPath(jobRegistry_);
  SetDword(kMonitorKey, u"UnattendedRetryMessage", 0);
  SetRegistryPath(registryPath_);
  if (HasFatalFailure()) return;
  AddQueue("G", JobUri("GIVEUP"));
  const std::string data = PatternedBytes(1u << 20, 9);
  int job = Submit("G", {WriteDocument("doc.bin", data)});
  ASSERT_GT(job, 0);
  const std::string reason = "did not reach the printer on port \"GIVEUP\"";
  std::string state = WaitForPrinterState("G", {reason});
  ASSERT_NE(state.find(reason), std::string::npos) << state << SchedulerLog();
  const std::string retryLater = "Backend returned status 6";
  EXPECT_NE(WaitForSchedulerLog(retryLater).find(retryLater), std::string::npos);

  PeerScript sink = SinkPeer();
  sink.port = printerPort;
  FaultPeer printer(sink);
  ASSERT_TRUE(printer.ok());
  EXPECT_EQ(printer.WaitForEnd(0, 120000).sha256, Sha256Hex(data)) << SchedulerLog();
  ASSERT_TRUE(WaitUntilDone("G")) << SchedulerLog();
  EXPECT_EQ(JobState("G", job), "completed");
  EXPECT_EQ(printer.Connections().size(), 1u);
}

TEST_F(CupsBackend, AUriNamingNoPortStopsTheQueueWithTheReason) {
  StartScheduler();
  AddRawPort("RAW_A", 9100);
  struct Case {
    std::string queue;
    std::string uri;
    std::string reason;
  } cases[] = {
      {"NOPORT", "harbrane:/NOPE", "no port \"NOPE\" in registry " + registryPath_},
      {"OTHERKEY", "harbrane:/RAW_A%5CX", "names no port that can be stored"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    AddQueue(c.queue, c.uri);
    Submit(c.queue, {WriteDocument("small.txt", "hello\n")});
    std::string state = WaitForPrinterState(c.queue, {c.reason, "disabled"});
    EXPECT_NE(state.find("disabled"), std::string::npos) << state;
    EXPECT_NE(state.find(c.reason), std::string::npos) << state << SchedulerLog();
  }
}

}  // namespace
