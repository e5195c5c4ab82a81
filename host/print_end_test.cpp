// Tests of how harbrane print ends a job that must not print: the bidirectional-support
// warning answered No, a termination signal, a document cut by a read error; and of the
// status text that tells why a job waits. Each print is a process of its own against real
// peers on loopback.
#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "host/print_fixture.h"
#include "platform/registry.h"
#include "testing/fault_peer.h"
#include "testing/sha256.h"
#include "testing/socat_sink.h"
#include "testing/test_data.h"

namespace {

// The fields of a line of "harbrane jobs".
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream text(line);
  for (std::string field; std::getline(text, field, '\t');) fields.push_back(field);
  if (!line.empty() && line.back() == '\t') fields.push_back("");
  return fields;
}

// A loopback connection whose far end sent data and then reset it: reading the near end
// gives the data, then ECONNRESET. fd() is the near end, -1 when it could not be made.
class ResetConnection {
 public:
  explicit ResetConnection(const std::string& data) {
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      if (listener >= 0) close(listener);
      return;
    }
    near_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connect(near_, reinterpret_cast<sockaddr*>(&address), length) != 0) Close();
    int far = near_ >= 0 ? accept4(listener, nullptr, nullptr, SOCK_CLOEXEC) : -1;
    close(listener);
    if (far < 0) {
      Close();
      return;
    }
    bool sent = send(far, data.data(), data.size(), 0) == ssize_t(data.size());
    // Every byte waits in the near end's receive queue before the reset follows.
    for (int round = 0, queued = 1; sent && queued > 0 && round < 6000; ++round) {
      if (ioctl(far, SIOCOUTQ, &queued) != 0) sent = false;
      if (queued > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    linger reset{1, 0};
    setsockopt(far, SOL_SOCKET, SO_LINGER, &reset, sizeof(reset));
    close(far);
    if (!sent) Close();
  }
  ~ResetConnection() { Close(); }
  ResetConnection(const ResetConnection&) = delete;
  ResetConnection& operator=(const ResetConnection&) = delete;
  int fd() const { return near_; }

 private:
  void Close() {
    if (near_ >= 0) close(near_);
    near_ = -1;
  }
  int near_ = -1;
};

// What a pseudo-terminal shows, read on a thread of its own until it is destroyed.
class TerminalReader {
 public:
  TerminalReader() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    terminal_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    if (terminal_ >= 0) thread_ = std::thread([this] { Read(); });
  }
  ~TerminalReader() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (terminal_ >= 0) close(terminal_);
    if (master_ >= 0) close(master_);
  }
  TerminalReader(const TerminalReader&) = delete;
  TerminalReader& operator=(const TerminalReader&) = delete;
  // The terminal side, for a program's standard error.
  int terminal() const { return terminal_; }
  std::string shown() {
    std::lock_guard lock(mutex_);
    return shown_;
  }

 private:
  void Read() {
    while (!stop_) {
      pollfd entry{master_, POLLIN, 0};
      if (poll(&entry, 1, 50) <= 0) continue;
      char buffer[512];
      ssize_t count = read(master_, buffer, sizeof(buffer));
      if (count <= 0) continue;
      std::lock_guard lock(mutex_);
      shown_.append(buffer, size_t(count));
    }
  }
  int master_ = -1;
  int terminal_ = -1;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string shown_;
  std::thread thread_;
};

class PrintEnd : public Print {
 protected:
  // Waits (bounded) until check holds for the job's line of "harbrane jobs"; the last line.
  template <typename Check>
  std::string WaitForJobsLine(DWORD id, Check check) {
    std::string line;
    for (int round = 0; round < 600; ++round) {
      line = JobsLine(id);
      if (check(line)) return line;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return line;
  }
};

TEST_F(PrintEnd, TheBidiAnswerDecidesWhetherAnyByteGoesOut) {
  struct Case {
    DWORD answerYes;  // UnattendedBidi: 1 Yes, 0 No
    size_t size;
  } cases[] = {{0, 20000}, {0, 40000000}, {1, 20000}, {1, 40000000}};
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.answerYes) + " " + std::to_string(c.size));
    SetDword(kMonitorKey, u"UnattendedBidi", c.answerYes);
    SocatSink sink(dir_.file("received" + std::to_string(++index)));
    ASSERT_TRUE(sink.ok());
    const std::string port = "RAW" + std::to_string(index);
    AddRawPort(port, sink.port());
    ASSERT_EQ(Harbrane({"printer", "add", "Bidi" + port, "--port", port, "--bidi"}).status, 0);
    const std::string data = PatternedBytes(c.size, unsigned(index));
    ProgramResult printed = Harbrane(
        {"print", "--port", port, "--printer", "Bidi" + port, WriteDocument("doc.bin", data)});
    EXPECT_EQ(Harbrane({"jobs"}).out, kJobsHeader);
    if (c.answerYes) {
      EXPECT_EQ(printed.status, 0) << printed.err;
      EXPECT_EQ(sink.Wait(), 0);
      EXPECT_EQ(Sha256OfFile(sink.path()), Sha256Hex(data));
      continue;
    }
    EXPECT_EQ(printed.status, 1);
    EXPECT_NE(printed.err.find("was cancelled"), std::string::npos) << printed.err;
    // The print has ended without a connection: nothing can arrive any more.
    struct stat info;
    EXPECT_TRUE(stat(sink.path().c_str(), &info) != 0 || info.st_size == 0);
  }
}

TEST_F(PrintEnd, ATerminationSignalCancelsTheJobAndAbortsItsConnection) {
  for (int signalNumber : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(signalNumber);
    FaultPeer peer(NeverReadingPeer(4096));
    ASSERT_TRUE(peer.ok());
    const std::string port = "RAW" + std::to_string(signalNumber);
    AddRawPort(port, peer.port());
    std::unique_ptr<Background> print;
    DWORD id = StartBlockedPrint(&print, port, WriteDocument("doc", PatternedBytes(8 << 20, 6)));
    ASSERT_NE(id, 0u) << print->err();
    ASSERT_TRUE(peer.WaitForConnections(1));

    print->Signal(signalNumber);
    // Ended by the signal, within a few 15-second slices of the fast clock.
    EXPECT_EQ(print->Wait(30000), 128 + signalNumber) << print->err();
    EXPECT_NE(print->err().find("job " + std::to_string(id) + " was cancelled"), std::string::npos)
        << print->err();
    peer.StartReading();
    EXPECT_EQ(peer.WaitForEnd(0).end, PeerEnd::kError) << "the connection was reset";
    EXPECT_EQ(Harbrane({"jobs"}).out, kJobsHeader) << "the job is gone, not stale";
  }
}

TEST_F(PrintEnd, ASignalEndsAPrintThatWaitsForItsInput) {
  FaultPeer peer(SinkPeer());
  ASSERT_TRUE(peer.ok());
  AddRawPort("RAW1", peer.port());
  // Standard input is a pipe that stays open and brings nothing.
  int pipeEnds[2];
  ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
  Background print(Program(), WithRegistry({"print", "--port", "RAW1", "-"}), {kFastClock},
                   dir_.file("print"), -1, pipeEnds[0]);
  close(pipeEnds[0]);
  ASSERT_TRUE(print.started());
  std::vector<SpoolerJob> jobs;
  for (int round = 0; round < 3000 && jobs.empty() && print.running(); ++round) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(ListSpoolerJobs(&jobs));
  }
  ASSERT_EQ(jobs.size(), 1u) << print.err();

  print.Signal(SIGTERM);
  EXPECT_EQ(print.Wait(30000), 128 + SIGTERM) << print.err();
  close(pipeEnds[1]);
  EXPECT_NE(print.err().find("was cancelled"), std::string::npos) << print.err();
  EXPECT_TRUE(peer.Connections().empty());
  EXPECT_EQ(Harbrane({"jobs"}).out, kJobsHeader);
}

TEST_F(PrintEnd, ADocumentCutByAReadErrorIsNeverDelivered) {
  // A spooled LPR job: it goes out at its end, unless the job is cancelled by then.
  FaultPeer peer(LpdPeer({{LpdRead::kLine, 0},
                          {LpdRead::kLine, 0},
                          {LpdRead::kAnnounced, 0},
                          {LpdRead::kLine, 0},
                          {LpdRead::kAnnounced, 0}}));
  ASSERT_TRUE(peer.ok());
  ProgramResult added =
      Harbrane({"add-port", "lpr", "--name", "LPR1", "--host", "127.0.0.1", "--queue", "lp"});
  ASSERT_EQ(added.status, 0) << added.err;
  ResetConnection input(PatternedBytes(64 * 1024, 8));
  ASSERT_GE(input.fd(), 0);
  Background print(Program(), WithRegistry({"print", "--port", "LPR1", "-"}),
                   {kFastClock, "HARBRANE_LPD_PORT=" + std::to_string(peer.port())},
                   dir_.file("print"), -1, input.fd());
  ASSERT_TRUE(print.started());
  EXPECT_EQ(print.Wait(), 1) << print.err();
  EXPECT_NE(print.err().find("cannot read -: Connection reset by peer"), std::string::npos)
      << print.err();
  EXPECT_TRUE(peer.Connections().empty()) << "no part of the document reached the daemon";
  EXPECT_EQ(Harbrane({"jobs"}).out, kJobsHeader);
}

TEST_F(PrintEnd, AWaitingJobSaysWhyInTheQueueAndOnTheTerminal) {
  // The printer takes nothing: each block times out, the retry prompt opens and, with
  // nobody at the screen, stays open while the job retries.
  FaultPeer peer(NeverReadingPeer(4096));
  ASSERT_TRUE(peer.ok());
  AddRawPort("RAW1", peer.port());
  SetDword(std::u16string(kMonitorKey) + u"\\Ports\\RAW1", u"Timeout", 3000);
  TerminalReader terminal;
  ASSERT_GE(terminal.terminal(), 0);
  const std::string data = PatternedBytes(8 * 1024 * 1024, 10);
  Background print(Program(), WithRegistry({"print", "--port", "RAW1", WriteDocument("d", data)}),
                   {kFastClock}, dir_.file("print"), terminal.terminal());
  ASSERT_TRUE(print.started());
  ASSERT_TRUE(peer.WaitForConnections(1));
  std::vector<SpoolerJob> jobs;
  ASSERT_TRUE(ListSpoolerJobs(&jobs));
  ASSERT_EQ(jobs.size(), 1u);
  const DWORD id = jobs[0].id;

  std::string line = WaitForJobsLine(
      id, [](const std::string& l) { return Fields(l).size() == 8 && !Fields(l)[7].empty(); });
  ASSERT_EQ(Fields(line).size(), 8u) << line;
  const std::string message = Fields(line)[7];
  EXPECT_TRUE(message.starts_with("The printer does not respond.")) << message;
  EXPECT_EQ(message.find("\\r"), std::string::npos) << "one line: " << message;
  // The terminal says it too, while the job waits.
  const std::string waits = "harbrane: job " + std::to_string(id) + " waits: " + message + "\r\n";
  const auto shownBy = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (terminal.shown().find(waits) == std::string::npos &&
         std::chrono::steady_clock::now() < shownBy)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_NE(terminal.shown().find(waits), std::string::npos) << terminal.shown();

  // Hold the job where the host hands it over, let the printer read: the prompt closes and
  // the status text goes with it while the job is still queued.
  ASSERT_EQ(Harbrane({"pause", std::to_string(id)}).status, 0);
  peer.StartReading();
  line = WaitForJobsLine(
      id, [](const std::string& l) { return Fields(l).size() == 8 && Fields(l)[7].empty(); });
  EXPECT_EQ(Fields(line).size(), 8u) << line;
  EXPECT_EQ(Fields(line)[7], "") << line;
  EXPECT_TRUE(print.running());
  ASSERT_EQ(Harbrane({"resume", std::to_string(id)}).status, 0);

  EXPECT_EQ(print.Wait(), 0) << terminal.shown();
  EXPECT_EQ(peer.WaitForEnd(0).sha256, Sha256Hex(data));
  const std::string shown = terminal.shown();
  EXPECT_NE(shown.find("harbrane: job " + std::to_string(id) + " printed (8388608 bytes to RAW1)"),
            std::string::npos)
      << shown;
}

}  // namespace
