// Tests of the LPR port kind against real line printer daemons (BSD lpd, LPRng) on loopback.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/spl_mem.h"
#include "testing/lpd_daemon.h"
#include "testing/poll_until.h"
#include "testing/run_program.h"
#include "testing/sha256.h"
#include "testing/temp_dir.h"
#include "testing/test_data.h"
#include "transport/lpr_internal.h"
#include "transport/lpr_test_support.h"
#include "transport/socket.h"

namespace {

namespace fs = std::filesystem;

// Where scripts/setup.sh unpacks LPRng's package (it is never installed).
const std::string kLprngRoot = "/opt/harbrane-test/lprng";

// How long a peer may take for one step under a heavily loaded machine: long enough that
// only a broken peer reaches it, and still within the test's own time limit.
constexpr auto kPeerWait = std::chrono::seconds(200);

// Job data with a pattern that shows lost, doubled or moved bytes.
std::string JobData(size_t size) {
  std::string data(size, '\0');
  uint32_t state = uint32_t(size) * 2654435761u + 1;
  for (char& byte : data) {
    state = state * 1664525u + 1013904223u;
    byte = char(state >> 24);
  }
  return data;
}

// The first file of the folder whose name starts with prefix, once there is one (or "" after
// kPeerWait).
std::string WaitForFile(const std::string& folder, const std::string& prefix) {
  std::string found;
  PollUntil(
      [&] {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder, error)) {
          if (entry.path().filename().string().starts_with(prefix)) {
            found = entry.path().string();
            return true;
          }
        }
        return false;
      },
      kPeerWait);
  return found;
}

const size_t kJobSizes[] = {1, 16384, 16385, 64u << 20};

class LprPeerTest : public LprJobTest {
 protected:
  void SetUp() override {
    LprJobTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(geteuid(), 0u)
        << "run as root (setup and CI do): the daemons run in namespaces of their own: needs root";
  }

  // Sends one job as the pipeline delivers a spool file: blocks of 16384 bytes, then the end.
  void PrintJob(WORD serverPort, DWORD jobId, const std::string& data) {
    UseServerPort(serverPort);
    IniPort* port = MakePort(u"127.0.0.1", u"hq");
    StartJob(port, jobId, DWORD(data.size()), FakePrinter());
    const auto* bytes = reinterpret_cast<const BYTE*>(data.data());
    for (size_t offset = 0; offset < data.size(); offset += kSocketPieceSize) {
      DWORD block = DWORD(std::min<size_t>(kSocketPieceSize, data.size() - offset));
      ASSERT_TRUE(LprOut(port, bytes + offset, block, nullptr))
          << "offset " << offset << " code " << port->errorCode;
    }
    EXPECT_EQ(port->bytesDelivered, data.size());
    ASSERT_TRUE(LprEndData(port)) << "code " << port->errorCode;
    RemovePort();
  }

  static std::string Document(size_t size) { return "doc-" + std::to_string(size); }

  // Streams a job without a byte count, as the NonByteCount setting does; the result of its
  // end, which a refusal of the daemon makes 0 with code 200.
  BOOL StreamJob(WORD serverPort, DWORD jobId) {
    UseServerPort(serverPort);
    IniPort* port = MakePort(u"127.0.0.1", u"hq");
    static_cast<LprPort*>(port->settings)->nonByteCount = 1;
    StartJob(port, jobId, 0, FakePrinter());
    port->spooledMode = 0;
    std::string data = JobData(20000);
    EXPECT_TRUE(
        LprOut(port, reinterpret_cast<const BYTE*>(data.data()), DWORD(data.size()), nullptr));
    BOOL done = LprEndData(port);
    EXPECT_EQ(port->socket, INVALID_SOCKET);
    if (!done) {
      EXPECT_EQ(port->errorCode, kErrorCodeLprNack);
    }
    RemovePort();
    return done;
  }
};

TEST_F(LprPeerTest, BsdLpdKeepsDataAndControlFileExactly) {
  ASSERT_TRUE(access("/usr/sbin/lpd", X_OK) == 0 && access("/usr/sbin/lpc", X_OK) == 0)
      << "BSD lpd is not installed (package lpr): run scripts/setup.sh";
  TempDir dir;
  LpdDaemon daemon(dir, "bsd", {"bsd"});
  std::string why;
  ASSERT_TRUE(daemon.WaitReady(&why)) << why;

  char host[kLprHostNameSize];
  GetLprLocalHost(host, sizeof(host));
  DWORD jobId = 101;
  for (size_t size : kJobSizes) {
    SCOPED_TRACE(size);
    std::string data = JobData(size);
    std::u16string document = WideFromUtf8(Document(size));
    SetJobInfo(u"alice", document);
    PrintJob(daemon.port(), jobId, data);
    if (HasFatalFailure()) return;

    // The data file keeps the name it was announced with; the control file is renamed after
    // the host that the daemon found for the connection, so it is found by its prefix.
    char number[8];
    std::snprintf(number, sizeof(number), "%03u", unsigned(LprJobNumber(jobId)));
    std::string dataFile = daemon.queue() + "/dfA" + number + host;
    EXPECT_EQ(Sha256OfFile(dataFile), Sha256Hex(data));
    // BSD lpd acknowledges the control file before it gives the file its final name.
    std::string controlFile = WaitForFile(daemon.queue(), std::string("cfA") + number);
    ASSERT_FALSE(controlFile.empty());
    DWORD length = 0;
    char* expected = LprAllocCtrlFile(host, u"alice", document.c_str(), jobId, &length);
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(ReadWholeFile(controlFile), std::string(expected, length));
    FreeSplMem(expected);
    ++jobId;
  }
}

TEST_F(LprPeerTest, BsdLpdRefusesAStreamedJobAndKeepsNothingOfIt) {
  ASSERT_EQ(access("/usr/sbin/lpd", X_OK), 0) << "BSD lpd is not installed (package lpr)";
  TempDir dir;
  LpdDaemon daemon(dir, "bsd", {"bsd"});
  std::string why;
  ASSERT_TRUE(daemon.WaitReady(&why)) << why;
  EXPECT_FALSE(StreamJob(daemon.port(), 151));
  // Whatever the daemon began for the job is gone once it has dealt with the connection.
  auto jobFiles = [&] {
    std::vector<std::string> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(daemon.queue(), error)) {
      std::string file = entry.path().filename().string();
      if (file.find("151") != std::string::npos) found.push_back(file);
    }
    return found;
  };
  PollUntil([&] { return jobFiles().empty(); }, kPeerWait);
  EXPECT_EQ(jobFiles(), std::vector<std::string>{});
}

TEST_F(LprPeerTest, LprngRefusingOtherPortsAcceptsJobsFromReservedPorts) {
  ASSERT_EQ(access((kLprngRoot + "/usr/sbin/lpd").c_str(), X_OK), 0)
      << "LPRng is not unpacked in " << kLprngRoot << ": run scripts/setup.sh";
  TempDir dir;
  LpdDaemon daemon(dir, "lprng", {"lprng", kLprngRoot});
  std::string why;
  ASSERT_TRUE(daemon.WaitReady(&why)) << why;

  // The queue refuses a client from an ordinary port: the rule is in force.
  {
    int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    server.sin_port = htons(daemon.port());
    ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&server), sizeof(server)), 0);
    ASSERT_EQ(send(client, "\x02hq\n", 4, MSG_NOSIGNAL), 4);
    char reply = 0;
    EXPECT_EQ(recv(client, &reply, 1, 0), 1);
    EXPECT_NE(reply, 0);
    close(client);
  }

  char host[kLprHostNameSize];
  GetLprLocalHost(host, sizeof(host));
  DWORD jobId = 201;
  for (size_t size : kJobSizes) {
    SCOPED_TRACE(size);
    std::string data = JobData(size);
    SetJobInfo(u"alice", WideFromUtf8(Document(size)));
    PrintJob(daemon.port(), jobId, data);
    if (HasFatalFailure()) return;

    char number[8];
    std::snprintf(number, sizeof(number), "%03u", unsigned(LprJobNumber(jobId)));
    EXPECT_EQ(Sha256OfFile(daemon.queue() + "/dfA" + number + host), Sha256Hex(data));
    // LPRng keeps its own job record instead of the control file: it holds the lines' values
    // and the source port that the job came from.
    std::string recordFile = WaitForFile(daemon.queue(), std::string("hfA") + number);
    ASSERT_FALSE(recordFile.empty());
    std::string record;
    PollUntil(
        [&] {
          record = ReadWholeFile(recordFile);
          return record.find("\nremoteport=") != std::string::npos;
        },
        kPeerWait);
    std::vector<std::string> lines;
    std::istringstream in(record);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    auto has = [&](const std::string& line) {
      return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    EXPECT_TRUE(has(std::string("H=") + host)) << record;
    EXPECT_TRUE(has("P=alice")) << record;
    EXPECT_TRUE(has("J=" + Document(size))) << record;
    EXPECT_TRUE(has("number=" + std::to_string(LprJobNumber(jobId)))) << record;
    auto remote = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
      return line.starts_with("remoteport=");
    });
    ASSERT_NE(remote, lines.end()) << record;
    unsigned long sourcePort = std::stoul(remote->substr(11), nullptr, 0);
    EXPECT_GE(sourcePort, kLprFirstSourcePort);
    EXPECT_LE(sourcePort, kLprLastSourcePort);
    ++jobId;
  }
}

// The exit statuses of the cups-lpd runs so far, once there are count of them (or after
// kPeerWait).
std::vector<std::string> WaitForCupsLpdRuns(const LpdDaemon& daemon, size_t count) {
  std::vector<std::string> runs;
  PollUntil(
      [&] {
        runs.clear();
        std::istringstream in(ReadWholeFile(daemon.folder() + "/cups-lpd.status"));
        for (std::string line; std::getline(in, line);) runs.push_back(line);
        return runs.size() >= count;
      },
      kPeerWait);
  return runs;
}

// The jobs of user in lpstat -o's listing of the held queue.
int CountJobsOf(const std::string& listing, const std::string& user) {
  std::istringstream listed(listing);
  int count = 0;
  for (std::string line; std::getline(listed, line);) {
    std::istringstream fields(line);
    std::string job, owner;
    fields >> job >> owner;
    if (job.starts_with("hq-") && owner == user) ++count;
  }
  return count;
}

// What the scheduler and the daemons said, and the queue's files, for a run that did not end.
std::string CupsState(const LpdDaemon& daemon) {
  std::string state =
      "\noutput:\n" + daemon.output() + "\nlog:\n" + ReadWholeFile(daemon.folder() + "/log");
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(daemon.queue(), error)) {
    std::error_code sizeError;
    state += "\n" + entry.path().filename().string() + " " +
             std::to_string(entry.is_regular_file() ? entry.file_size(sizeError) : 0);
  }
  return state;
}

TEST_F(LprPeerTest, CupsLpdKeepsTheDataAndRefusesAStreamedJob) {
  for (const char* program :
       {"/usr/sbin/cupsd", "/usr/lib/cups/daemon/cups-lpd", "/usr/bin/socat", "/usr/bin/lpstat"})
    ASSERT_EQ(access(program, X_OK), 0) << program << " is not installed: run scripts/setup.sh";
  TempDir dir;
  LpdDaemon daemon(dir, "cups", {"cups"});
  std::string why;
  ASSERT_TRUE(daemon.WaitReady(&why)) << why;

  DWORD jobId = 301;
  size_t cupsJob = 1;  // the scheduler numbers its jobs from 1
  for (size_t size : kJobSizes) {
    SCOPED_TRACE(size);
    std::string data = JobData(size);
    SetJobInfo(u"alice", WideFromUtf8(Document(size)));
    PrintJob(daemon.port(), jobId++, data);
    if (HasFatalFailure()) return;
    // cups-lpd acknowledges the control file before it hands the job to the scheduler: the
    // data file is complete once that cups-lpd has ended.
    std::vector<std::string> runs = WaitForCupsLpdRuns(daemon, cupsJob);
    ASSERT_EQ(runs.size(), cupsJob) << CupsState(daemon);
    EXPECT_EQ(runs.back(), "exit 0");
    char name[32];
    std::snprintf(name, sizeof(name), "/d%05zu-001", cupsJob++);
    EXPECT_EQ(Sha256OfFile(daemon.queue() + name), Sha256Hex(data));
  }
  // The scheduler lists the four jobs (asked again while it is busy with them, at most
  // kPeerWait).
  ProgramResult jobs;
  int aliceJobs = 0;
  PollUntil(
      [&] {
        jobs = RunProgram("/usr/bin/lpstat", {"-h", daemon.folder() + "/cups.sock", "-o"});
        aliceJobs = CountJobsOf(jobs.out, "alice");
        return aliceJobs == 4;
      },
      kPeerWait, std::chrono::milliseconds(100));
  EXPECT_EQ(aliceJobs, 4) << jobs.out << jobs.err << CupsState(daemon);

  // Without a byte count the data has no end that cups-lpd accepts: it waits for the count it
  // was told, meets the end of the data instead and refuses the job, and so does the port.
  EXPECT_FALSE(StreamJob(daemon.port(), jobId));
  std::vector<std::string> runs = WaitForCupsLpdRuns(daemon, cupsJob);
  ASSERT_EQ(runs.size(), cupsJob) << CupsState(daemon);
  EXPECT_EQ(runs.back(), "exit 1");
  char name[32];
  std::snprintf(name, sizeof(name), "/d%05zu-001", cupsJob);
  EXPECT_NE(access((daemon.queue() + name).c_str(), F_OK), 0);
}

}  // namespace
