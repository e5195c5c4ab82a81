// Tests of the LPR port kind against scripted LPD peers: the exchange, its codes and the
// control file.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/port_test_support.h"
#include "core/spl_mem.h"
#include "platform/clock.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "testing/child_process.h"
#include "testing/fault_peer.h"
#include "testing/private_namespaces.h"
#include "testing/scoped_env.h"
#include "transport/lpr_internal.h"
#include "transport/lpr_test_support.h"
#include "transport/socket.h"

namespace {

// Steps of a whole job as an LPD plays it: receive job, data-file subcommand, the data and
// its end byte, control-file subcommand, the control file and its end byte.
std::vector<LpdStep> WholeJobScript(int replyAt = -1, int reply = 0) {
  std::vector<LpdStep> steps = {{LpdRead::kLine, 0},
                                {LpdRead::kLine, 0},
                                {LpdRead::kAnnounced, 0},
                                {LpdRead::kLine, 0},
                                {LpdRead::kAnnounced, 0}};
  if (replyAt >= 0) steps[size_t(replyAt)].reply = reply;
  return steps;
}

PeerScript LpdScript(std::vector<LpdStep> steps) {
  PeerScript script;
  script.kind = PeerKind::kLpd;
  script.lpd = std::move(steps);
  return script;
}

// The source port a connected socket uses.
WORD LocalPort(SOCKET socket) {
  sockaddr_in local{};
  socklen_t length = sizeof(local);
  if (getsockname(socket, reinterpret_cast<sockaddr*>(&local), &length) != 0) return 0;
  return ntohs(local.sin_port);
}

std::string LocalHost() {
  char host[kLprHostNameSize];
  GetLprLocalHost(host, sizeof(host));
  return host;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// An LPD that acknowledges the receive-job command and the data-file subcommand, then stops
// reading (its receive buffer is small) until told to read again, and keeps what follows.
class StallingLpd {
 public:
  StallingLpd() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int small = 4096;
    setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        listen(listener_, 1) == 0 &&
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
      port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~StallingLpd() {
    StartReading();
    shutdown(listener_, SHUT_RDWR);
    thread_.join();
    close(listener_);
  }

  WORD port() const { return port_; }
  void StartReading() {
    std::lock_guard<std::mutex> lock(mutex_);
    reading_ = true;
    changed_.notify_all();
  }
  // The bytes after the data-file subcommand, once the client has closed.
  std::string Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(60), [this] { return done_; });
    return data_;
  }

 private:
  void Serve() {
    int client = accept(listener_, nullptr, nullptr);
    std::string data;
    if (client >= 0) {
      // Two lines, each acknowledged with 0x00.
      char byte = 0;
      for (int lines = 0; lines < 2 && recv(client, &byte, 1, 0) == 1;)
        if (byte == '\n') send(client, "", 1, MSG_NOSIGNAL), ++lines;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(60), [this] { return reading_; });
      }
      char buffer[65536];
      for (ssize_t got; (got = recv(client, buffer, sizeof(buffer), 0)) > 0;)
        data.append(buffer, size_t(got));
      close(client);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    data_ = std::move(data);
    done_ = true;
    changed_.notify_all();
  }

  int listener_ = -1;
  WORD port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool reading_ = false;
  bool done_ = false;
  std::string data_;
};

class LprExchangeTest : public LprJobTest {
 protected:
  // Three jobs from source port 731: each one's source port and the counter after it, or
  // what went wrong.
  std::string JobsFromPort731();
};

TEST_F(LprExchangeTest, SendsTheDataFileFirstAndTheControlFileLast) {
  FaultPeer peer(LpdScript(WholeJobScript()));
  ASSERT_TRUE(peer.ok());
  UseServerPort(peer.port());
  SetJobInfo(u"alice", u"report.txt");
  IniPort* port = MakePort();
  StartJob(port, 12345, 10, FakePrinter());

  const std::string data = "0123456789";
  ASSERT_TRUE(
      LprOut(port, reinterpret_cast<const BYTE*>(data.data()), DWORD(data.size()), nullptr));
  EXPECT_EQ(port->bytesDelivered, 10u);
  EXPECT_TRUE(port->status & kPortTransfer);
  ASSERT_TRUE(LprEndData(port));
  EXPECT_EQ(port->socket, INVALID_SOCKET);
  EXPECT_FALSE(port->status & kPortTransfer);

  PeerConnection connection = peer.WaitForEnd(0);
  // The client closed after the last acknowledgement: a graceful end, not a reset.
  EXPECT_EQ(connection.end, PeerEnd::kEof);
  const std::string host = LocalHost();
  const std::string control =
      "H" + host + "\nPalice\nJreport.txt\nfdfA345" + host + "\nUdfA345" + host + "\nNreport.txt\n";
  ASSERT_EQ(connection.parts.size(), 5u);
  EXPECT_EQ(connection.parts[0], "\x02queue1\n");
  EXPECT_EQ(connection.parts[1],
            "\x03"
            "10 dfA345" +
                host + "\n");
  EXPECT_EQ(connection.parts[2], data + std::string(1, '\0'));
  EXPECT_EQ(connection.parts[3], "\x02" + std::to_string(control.size()) + " cfA345" + host + "\n");
  EXPECT_EQ(connection.parts[4], control + std::string(1, '\0'));
  EXPECT_EQ(control.size(), 24 + 3 * host.size() + 2 * 10 + 5);
}

TEST_F(LprExchangeTest, JobNumberIsTheJobIdModulo1000) {
  const struct {
    DWORD jobId;
    const char* number;
  } cases[] = {{12345, "345"}, {7, "007"}, {1000, "000"}};
  const std::string host = LocalHost();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.jobId);
    FaultPeer peer(LpdScript(WholeJobScript()));
    ASSERT_TRUE(peer.ok());
    UseServerPort(peer.port());
    IniPort* port = MakePort();
    StartJob(port, c.jobId, 1, nullptr);
    const BYTE byte = 'x';
    ASSERT_TRUE(LprOut(port, &byte, 1, nullptr));
    ASSERT_TRUE(LprEndData(port));
    PeerConnection connection = peer.WaitForEnd(0);
    ASSERT_EQ(connection.parts.size(), 5u);
    const std::string dataName = std::string("dfA") + c.number + host;
    EXPECT_EQ(connection.parts[1],
              "\x03"
              "1 " +
                  dataName + "\n");
    EXPECT_TRUE(connection.parts[3].ends_with(std::string(" cfA") + c.number + host + "\n"));
    std::vector<std::string> lines = SplitLines(connection.parts[4]);
    ASSERT_EQ(lines.size(), 7u);  // six lines and the end byte
    EXPECT_EQ(lines[3], "f" + dataName);
    EXPECT_EQ(lines[4], "U" + dataName);
    RemovePort();
  }
}

TEST_F(LprExchangeTest, WithoutJobInformationTheNameLinesAreEmpty) {
  FaultPeer peer(LpdScript(WholeJobScript()));
  ASSERT_TRUE(peer.ok());
  UseServerPort(peer.port());
  IniPort* port = MakePort();
  StartJob(port, 42, 3, nullptr);
  ASSERT_TRUE(LprOut(port, reinterpret_cast<const BYTE*>("abc"), 3, nullptr));
  ASSERT_TRUE(LprEndData(port));

  PeerConnection connection = peer.WaitForEnd(0);
  ASSERT_EQ(connection.parts.size(), 5u);
  const std::string host = LocalHost();
  const std::string control = "H" + host + "\nP\nJ\nfdfA042" + host + "\nUdfA042" + host + "\nN\n";
  EXPECT_EQ(connection.parts[4], control + std::string(1, '\0'));
  EXPECT_EQ(connection.parts[3],
            "\x02" + std::to_string(24 + 3 * host.size()) + " cfA042" + host + "\n");
}

TEST_F(LprExchangeTest, NothingIsSentBeforeTheFirstBlock) {
  FaultPeer peer(LpdScript(WholeJobScript()));
  ASSERT_TRUE(peer.ok());
  UseServerPort(peer.port());
  IniPort* port = MakePort();
  StartJob(port, 5, 0, nullptr);

  // A job without any block: nothing was connected, and the end has nothing to finish.
  EXPECT_TRUE(LprEndData(port));
  EXPECT_EQ(port->socket, INVALID_SOCKET);
  EXPECT_TRUE(peer.Connections().empty());
  EXPECT_EQ(port->errorCode, 0u);
}

TEST_F(LprExchangeTest, RefusalGivesQueueCodeOrStartCode) {
  const struct {
    int step;
    DWORD code;
  } cases[] = {{0, kErrorCodeLprQueue}, {1, kErrorCodeLprNotStarted}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    FaultPeer peer(LpdScript(WholeJobScript(c.step, 0x01)));
    ASSERT_TRUE(peer.ok());
    UseServerPort(peer.port());
    IniPort* port = MakePort();
    StartJob(port, 9, 4, nullptr);
    EXPECT_FALSE(LprOut(port, reinterpret_cast<const BYTE*>("data"), 4, nullptr));
    EXPECT_EQ(port->errorCode, c.code);
    // The job falls back to the spool file, the error to be asked about, the connection reset.
    EXPECT_TRUE(port->status & kPortError);
    EXPECT_EQ(port->spooledMode, 1u);
    EXPECT_EQ(port->socket, INVALID_SOCKET);
    EXPECT_EQ(port->bytesDelivered, 0u);
    PeerConnection connection = peer.WaitForEnd(0);
    EXPECT_LE(connection.parts.size(), size_t(c.step) + 2);
    EXPECT_EQ(connection.data.find("data"), std::string::npos);
    RemovePort();
  }
}

// Without a byte count the data is streamed and ended by the end of the stream; the daemon's
// answer to that end (or its close) decides whether the job was taken.
TEST_F(LprExchangeTest, NoByteCountStreamsTheDataAndTheAnswerToItsEndDecides) {
  struct Case {
    const char* what;
    int answer;
    BOOL done;
    DWORD code;
  } cases[] = {
      {"acknowledged", 0, TRUE, 0},
      {"refused", 1, FALSE, kErrorCodeLprNack},
      {"refused with a text", '\2', FALSE, kErrorCodeLprNack},
      {"closed without a word", kLpdClose, TRUE, 0},
      {"reset", kLpdReset, FALSE, kErrorCodeSocket},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FaultPeer peer(
        LpdScript({{LpdRead::kLine, 0}, {LpdRead::kLine, 0}, {LpdRead::kToEnd, c.answer}}));
    ASSERT_TRUE(peer.ok());
    UseServerPort(peer.port());
    IniPort* port = MakePort();
    static_cast<LprPort*>(port->settings)->nonByteCount = 1;
    StartJob(port, 777, 0, nullptr);
    port->spooledMode = 0;

    std::string data(40000, '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = char(i * 7 + i / 251);
    const auto* bytes = reinterpret_cast<const BYTE*>(data.data());
    ASSERT_TRUE(LprOut(port, bytes, 30000, nullptr));
    ASSERT_TRUE(LprOut(port, bytes + 30000, 10000, nullptr));
    EXPECT_EQ(LprEndData(port), c.done);
    EXPECT_EQ(port->errorCode, c.code);
    EXPECT_EQ(port->socket, INVALID_SOCKET);

    PeerConnection connection = peer.WaitForEnd(0);
    ASSERT_EQ(connection.parts.size(), 3u);
    EXPECT_EQ(connection.parts[1],
              "\x03"
              "125899906843000 dfA777" +
                  LocalHost() + "\n");
    // The data and nothing after it: no end byte, no control file.
    EXPECT_EQ(connection.parts[2], data);
    RemovePort();
  }
}

TEST_F(LprExchangeTest, RefusedDataEndResetsTheConnection) {
  FaultPeer peer(LpdScript(WholeJobScript(2, 0x01)));
  ASSERT_TRUE(peer.ok());
  UseServerPort(peer.port());
  IniPort* port = MakePort();
  StartJob(port, 11, 2, nullptr);
  ASSERT_TRUE(LprOut(port, reinterpret_cast<const BYTE*>("ok"), 2, nullptr));
  // The refusal becomes a socket error, which the recovery answers by giving up.
  EXPECT_FALSE(LprEndData(port));
  EXPECT_EQ(port->errorCode, kErrorCodeSocket);
  EXPECT_EQ(port->socket, INVALID_SOCKET);
  PeerConnection connection = peer.WaitForEnd(0);
  EXPECT_EQ(connection.end, PeerEnd::kError);
  EXPECT_EQ(connection.error, ECONNRESET);
  EXPECT_EQ(connection.data.find(" cfA"), std::string::npos);  // no control file announced
}

TEST_F(LprExchangeTest, TimeOutKeepsTheConnectionAndTheTransferResumes) {
  StallingLpd peer;
  ASSERT_NE(peer.port(), 0);
  UseServerPort(peer.port());
  std::string data(8u << 20, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = char(i % 251);
  IniPort* port = MakePort();
  StartJob(port, 3, DWORD(data.size()), nullptr, 3000);
  SetClockScale(20);  // the 15-second wait slices (the fixture sets 1 again)

  // The peer stops reading: the send times out with code 3 and the connection stays, with the
  // bytes that did go out counted as delivered.
  const auto* bytes = reinterpret_cast<const BYTE*>(data.data());
  EXPECT_FALSE(LprOut(port, bytes, DWORD(data.size()), nullptr));
  EXPECT_EQ(port->errorCode, kErrorCodeTimeout);
  EXPECT_NE(port->socket, INVALID_SOCKET);
  EXPECT_TRUE(port->status & kPortError);
  EXPECT_EQ(port->spooledMode, 1u);
  DWORD delivered = port->bytesDelivered;
  EXPECT_GT(delivered, 0u);
  EXPECT_LT(delivered, data.size());

  // The spooled delivery goes on from bytes delivered on the same connection (in real time,
  // with room for a slow machine).
  SetClockScale(1);
  port->timeout = 60000;
  peer.StartReading();
  ASSERT_TRUE(LprOut(port, bytes + delivered, DWORD(data.size()) - delivered, nullptr));
  EXPECT_EQ(port->bytesDelivered, data.size());
  EXPECT_FALSE(port->status & kPortError);
  EXPECT_TRUE(DisconnectServer(port, &port->socket, FALSE));
  std::string received = peer.Wait();
  EXPECT_EQ(received.size(), data.size());
  EXPECT_TRUE(received == data);  // every byte exactly once, in order
}

std::string LprExchangeTest::JobsFromPort731() {
  FaultPeer peer(LpdScript(WholeJobScript()));
  if (!peer.ok()) return "the LPD peer did not start";
  UseServerPort(peer.port());
  SetLprSourcePortCounter(731);
  std::string used;
  for (DWORD job = 0; job < 3; ++job) {
    IniPort* port = MakePort();
    StartJob(port, job, 1, nullptr);
    if (!LprOut(port, reinterpret_cast<const BYTE*>("z"), 1, nullptr)) return "job not sent";
    used += std::to_string(LocalPort(port->socket)) + "->" +
            std::to_string(GetLprSourcePortCounter()) + " ";
    if (!LprEndData(port)) return "job not ended";
    RemovePort();
  }
  if (!peer.WaitForConnections(3)) return "the peer saw fewer than three jobs";
  return used;
}

TEST_F(LprExchangeTest, SourcePortCounterContinuesAt721After731) {
  // Other tests' jobs take reserved ports for moments (and one holds them all): with root the
  // jobs run in a network of their own, where no one else binds them.
  std::string used;
  if (geteuid() == 0) {
    ChildOutcome child = RunInChild(
        [this] {
          std::string error;
          return EnterPrivateNetwork(&error) ? JobsFromPort731() : "setup failed: " + error;
        },
        120000);
    ASSERT_TRUE(child.ended);
    ASSERT_EQ(child.status, 0);
    used = child.output;
  } else {
    used = JobsFromPort731();
  }
  EXPECT_EQ(used, "731->732 721->722 722->723 ");
}

// Sockets closed at the end of a scope.
struct HeldSockets {
  ~HeldSockets() {
    for (int fd : fds) close(fd);
  }
  std::vector<int> fds;
};

TEST_F(LprExchangeTest, EveryReservedPortInUse) {
  // Hold every reserved source port with a listening socket, so that binding one fails with
  // "address in use" (SO_REUSEADDR lets the holders in over connections of earlier tests that
  // wait out their TIME_WAIT on these ports). A port that a job of a test running beside this
  // one holds is free again once that job ends: it is asked for again, for at most a minute.
  HeldSockets held;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (WORD sourcePort = kLprFirstSourcePort; sourcePort <= kLprLastSourcePort; ++sourcePort) {
    int holder = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(holder, 0);
    held.fds.push_back(holder);
    int on = 1;
    setsockopt(holder, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(sourcePort);
    while (bind(holder, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0) {
      ASSERT_EQ(errno, EADDRINUSE) << "source port " << sourcePort << ": " << std::strerror(errno);
      ASSERT_LT(std::chrono::steady_clock::now(), deadline)
          << "source port " << sourcePort << " stayed taken";
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_EQ(listen(holder, 1), 0) << std::strerror(errno);
  }
  FaultPeer peer(LpdScript(WholeJobScript()));
  ASSERT_TRUE(peer.ok());
  UseServerPort(peer.port());
  SetClockScale(20);  // the waits of 100 ms after each attempt

  // Twelve attempts from reserved ports, each meeting an address in use: no error code of
  // the connection itself, and the job could not be started (202).
  IniPort* port = MakePort();
  StartJob(port, 1, 1, nullptr);
  SetLprSourcePortCounter(721);
  DWORD start = GetTickCount();
  EXPECT_FALSE(LprSocketOpen(port));
  EXPECT_GE(GetTickCount() - start, 11 * kLprAddressInUseWait);
  EXPECT_EQ(port->errorCode, 0u);
  EXPECT_EQ(port->socket, INVALID_SOCKET);
  EXPECT_EQ(GetLprSourcePortCounter(), 722);  // 721..731, then 721 again: twelve taken
  EXPECT_FALSE(LprOut(port, reinterpret_cast<const BYTE*>("q"), 1, nullptr));
  EXPECT_EQ(port->errorCode, kErrorCodeLprNotStarted);
  EXPECT_TRUE(peer.Connections().empty());

  // With non-RFC ports a thirteenth attempt comes from a port the system chooses.
  static_cast<LprPort*>(port->settings)->nonRfcPorts = 1;
  StartJob(port, 2, 1, nullptr);
  ASSERT_TRUE(LprOut(port, reinterpret_cast<const BYTE*>("q"), 1, nullptr));
  WORD sourcePort = LocalPort(port->socket);
  EXPECT_TRUE(sourcePort < kLprFirstSourcePort || sourcePort > kLprLastSourcePort) << sourcePort;
  EXPECT_TRUE(LprEndData(port));
  EXPECT_TRUE(peer.WaitForConnections(1));
}

// The control file built for names that hold control characters.
TEST(LprControlFileTest, ControlCharactersCannotAddOrEndALine) {
  const struct {
    const char16_t* user;
    const char16_t* document;
  } cases[] = {
      {u"bob", u"a\nPmallory"},
      {u"eve\r\nHother", u"tab\there"},
      {u"\x7f\x01", u"\n\n\n"},
      {nullptr, u"end\n"},
  };
  const char host[] = "printhost";
  for (const auto& c : cases) {
    DWORD length = 0;
    char* control = LprAllocCtrlFile(host, c.user, c.document, 12345, &length);
    ASSERT_NE(control, nullptr);
    std::string text(control, length);
    SCOPED_TRACE(text);
    EXPECT_EQ(std::strlen(control), length);
    std::vector<std::string> lines = SplitLines(text);
    ASSERT_EQ(lines.size(), 6u);
    const char letters[] = "HPJfUN";
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(lines[i][0], letters[i]);
    for (unsigned char ch : text) {
      if (ch == '\n') continue;
      EXPECT_TRUE(ch >= 0x20 && ch != 0x7F) << int(ch);
    }
    size_t user = c.user ? std::char_traits<char16_t>::length(c.user) : 0;
    size_t document = std::char_traits<char16_t>::length(c.document);
    EXPECT_EQ(length, 24 + 3 * std::strlen(host) + 2 * document + user);
    EXPECT_EQ(lines[2], "J" + lines[5].substr(1));
    FreeSplMem(control);
  }
  char name[] = "host\nname\x7f";
  MakeLprLineText(name);
  EXPECT_STREQ(name, "host?name?");
}

TEST(LprControlFileTest, LengthCountsTheBytesOfTheCodePage) {
  // In a double-byte code page each of these characters takes two bytes.
  DWORD length = 0;
  char* control = nullptr;
  {
    ScopedEnv codePage("HARBRANE_CODEPAGE", "CP932");
    control = LprAllocCtrlFile("h", u"\u5c71\u7530", u"\u65e5\u672c\u8a9e", 7, &length);
  }
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(length, 24 + 3 * 1 + 2 * 6 + 4u);
  EXPECT_EQ(std::strlen(control), length);
  EXPECT_EQ(std::string(control, 7), "Hh\nP\x8e\x52\x93");
  FreeSplMem(control);
}

TEST(LprServerPort, AVariableThatHoldsNoPortNumberReachesNoDaemon) {
  {
    ScopedEnv port("HARBRANE_LPD_PORT", "21515");
    EXPECT_EQ(GetLprServerPort(), 21515);
  }
  for (const char* bad : {"0", "70000", "515x", "-1", " 515"}) {
    ScopedEnv port("HARBRANE_LPD_PORT", bad);
    EXPECT_EQ(GetLprServerPort(), 0) << bad;
  }
}

}  // namespace
