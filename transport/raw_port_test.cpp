// Tests of the RAW port kind's engine against socat and misbehaving peers on loopback.
#include "transport/raw_port.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "core/port_test_support.h"
#include "core/registry_store.h"
#include "platform/clock.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "testing/fault_peer.h"
#include "testing/sha256.h"
#include "testing/socat_sink.h"
#include "transport/socket.h"

namespace {

constexpr DWORD kBlock = 10000;  // the spooler's blocks: not a multiple of the 16384 pieces

std::string MakeJob(size_t size, uint32_t seed) {
  std::string data(size, '\0');
  uint32_t x = seed * 2654435761u + 7;
  for (char& c : data) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = char(x >> 8);
  }
  return data;
}

const BYTE* Bytes(const std::string& data) {
  return reinterpret_cast<const BYTE*>(data.data());
}

// Sends a job through RawOut block by block, as WritePort does in direct mode; false at the
// first block that fails. Every block must be reported as written in full.
bool SendJob(IniPort* port, const std::string& job, DWORD block = kBlock) {
  for (size_t offset = 0; offset < job.size(); offset += block) {
    DWORD length = DWORD(std::min<size_t>(block, job.size() - offset));
    DWORD written = 0;
    if (!RawOut(port, Bytes(job) + offset, length, &written)) return false;
    EXPECT_EQ(written, length);
  }
  return true;
}

// Counts connects and lookups, and makes the first connects fail with a chosen error.
std::atomic<int> giConnects{0};
std::atomic<int> giLookups{0};
int giFailingConnects = 0;
int giConnectErrno = 0;

int FailingConnect(int socket, const sockaddr* address, socklen_t length) {
  if (++giConnects <= giFailingConnects) {
    errno = giConnectErrno;
    return -1;
  }
  return GetSystemSocketCalls().connect(socket, address, length);
}

// Connects with a small send buffer, so that a stalled peer stops the sender soon.
int SmallBufferConnect(int socket, const sockaddr* address, socklen_t length) {
  int size = 65536;
  setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &size, sizeof(size));
  return GetSystemSocketCalls().connect(socket, address, length);
}

// Resolves only "localhost" (from the hosts file); any other name is unknown, so that no
// test ever asks a name server.
int LocalLookup(const char* node, const char* service, const addrinfo* hints, addrinfo** result) {
  ++giLookups;
  if (std::string(node) != "localhost") return EAI_NONAME;
  return GetSystemSocketCalls().getaddrinfo(node, service, hints, result);
}

// A spooler whose one job reports the status in gdwJobStatus.
std::atomic<DWORD> gdwJobStatus{0};

BOOL FakeGetJob(HANDLE, DWORD jobId, DWORD, BYTE* buffer, DWORD size, DWORD* needed) {
  *needed = sizeof(JOB_INFO_2W);
  if (size < sizeof(JOB_INFO_2W)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  JOB_INFO_2W info{};
  info.JobId = jobId;
  info.Status = gdwJobStatus;
  std::memcpy(buffer, &info, sizeof(info));
  return TRUE;
}

BOOL FakeSetJob(HANDLE, DWORD, DWORD, BYTE*, DWORD) {
  return TRUE;
}

const SpoolerFunctions gFakeSpooler = {nullptr, nullptr, nullptr, nullptr, FakeGetJob, FakeSetJob};

class RawPortTest : public PortListTest {
 protected:
  RawPortTest() {
    calls_ = GetSystemSocketCalls();
    calls_.getaddrinfo = LocalLookup;
    SetSocketCalls(&calls_);
    giLookups = 0;
  }
  ~RawPortTest() override {
    for (IniPort* port : ports_) DisconnectServer(port, &port->socket, TRUE);
    SetSocketCalls(nullptr);
    SetSpooler(nullptr);
    SetClockScale(1);
  }

  // A RAW port record as StartDocPort leaves it for a new job.
  IniPort* AddPort(const char16_t* host, WORD portNumber) {
    RawPort settings{};
    CopyWide(settings.hostName, std::size(settings.hostName), host);
    std::u16string name = u"RAW_" + WideFromUtf8(std::to_string(ports_.size() + 1));
    SplSemLock lock;
    IniPort* port = CreatePortEntry(&settings, name.c_str(), kProtocolRaw);
    EXPECT_NE(port, nullptr);
    static_cast<RawPort*>(port->settings)->portNumber = portNumber;
    StartJob(port);
    ports_.push_back(port);
    return port;
  }

  static void StartJob(IniPort* port) {
    port->socket = INVALID_SOCKET;
    port->bytesDelivered = 0;
    port->spooledMode = 0;
    port->jobStatus = 0;
  }

  SocketCalls calls_;
  std::vector<IniPort*> ports_;
};

TEST_F(RawPortTest, PortNumberComesFromTheRegistryAndDefaultsTo9100) {
  for (bool stored : {true, false}) {
    SCOPED_TRACE(stored ? "PortNum stored" : "PortNum missing");
    // 127.42.0.1 is loopback too, and 9100 on it is very likely free.
    PeerScript script = SinkPeer();
    script.address = "127.42.0.1";
    script.port = stored ? 0 : kRawDefaultPort;
    FaultPeer peer(script);
    if (!peer.ok()) GTEST_SKIP() << "127.42.0.1:9100 is taken";

    std::u16string name = stored ? u"RAW_STORED" : u"RAW_DEFAULT";
    RawPort settings{};
    CopyWide(settings.hostName, std::size(settings.hostName), u"127.42.0.1");
    settings.portNumber = peer.port();
    ASSERT_TRUE(CreateRegPortInfo(&settings, name.c_str(), kProtocolRaw));
    if (!stored) {
      HKEY key = nullptr;
      std::u16string path = PortKeyPath(name);
      ASSERT_EQ(OpenRegKey(HKEY_LOCAL_MACHINE, path.c_str(), KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
      ASSERT_EQ(DeleteRegValue(key, u"PortNum"), ERROR_SUCCESS);
      CloseRegKey(key);
    }

    // As at start-up: the record with the kind's defaults, then the stored values.
    IniPort* port;
    {
      SplSemLock lock;
      ASSERT_TRUE(RawCreateRegPortEntry(name.c_str()));
      port = FindIniKey(pIniFirstPort, name.c_str());
    }
    ASSERT_NE(port, nullptr);
    ASSERT_TRUE(GetRegPortInfo(port, name.c_str()));
    ports_.push_back(port);
    StartJob(port);

    ASSERT_TRUE(SendJob(port, "x"));
    EXPECT_TRUE(RawEndData(port));
    EXPECT_EQ(peer.WaitForEnd(0).data, "x");
    EXPECT_EQ(giLookups, 0);  // a dotted address is used as it is
  }
}

TEST_F(RawPortTest, OnlyHostNamesAreLookedUp) {
  FaultPeer peer(SinkPeer());
  struct Case {
    const char16_t* host;
    int lookups;
    bool opens;
  };
  const Case cases[] = {
      {u"127.0.0.1", 0, true},
      {u"localhost", 1, true},
      {u"printer.invalid", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8FromWide(c.host));
    IniPort* port = AddPort(c.host, peer.port());
    giLookups = 0;
    port->errorCode = 0;
    EXPECT_EQ(bool(RawSocketOpen(port)), c.opens);
    EXPECT_EQ(giLookups, c.lookups);
    EXPECT_EQ(port->errorCode, 0u);
    DisconnectServer(port, &port->socket, TRUE);
  }
  EXPECT_TRUE(peer.WaitForConnections(2));
}

TEST_F(RawPortTest, ConnectAttemptsWhileTheAddressIsInUse) {
  SetClockScale(250);
  FaultPeer peer(SinkPeer());
  struct Case {
    const char* name;
    int failures;
    int error;
    BOOL opens;
    int attempts;
    DWORD code;
  };
  const Case cases[] = {
      {"in use three times", 3, EADDRINUSE, TRUE, 4, 0},
      {"in use every time", 100, EADDRINUSE, FALSE, kRawConnectAttempts, 0},
      {"refused", 100, ECONNREFUSED, FALSE, 1, kErrorCodeRawConnect},
      {"unreachable", 100, EHOSTUNREACH, FALSE, 1, kErrorCodeRawConnect},
  };
  calls_.connect = FailingConnect;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IniPort* port = AddPort(u"127.0.0.1", peer.port());
    giConnects = 0;
    giFailingConnects = c.failures;
    giConnectErrno = c.error;
    DWORD start = GetTickCount();
    EXPECT_EQ(RawSocketOpen(port), c.opens);
    EXPECT_EQ(giConnects, c.attempts);
    EXPECT_EQ(port->errorCode, c.code);
    // 500 ms of the clock between attempts.
    if (c.error == EADDRINUSE) {
      EXPECT_GE(GetTickCount() - start, DWORD(c.attempts - 1) * 500);
    }
    EXPECT_EQ(port->socket != INVALID_SOCKET, bool(c.opens));
  }
}

TEST_F(RawPortTest, FailuresAbortAndSwitchToSpooledMode) {
  FaultPeer refusing(RefusingPeer());
  // A small window, and a block larger than any send buffer: the reset comes mid-block.
  PeerScript reset = ResettingPeer(20000);
  reset.receiveBuffer = 16384;
  FaultPeer resetting(reset);
  struct Case {
    const char* name;
    const char16_t* host;
    WORD port;
    DWORD code;
  };
  const Case cases[] = {
      {"refused", u"127.0.0.1", refusing.port(), kErrorCodeRawConnect},
      {"unknown host", u"printer.invalid", refusing.port(), 0},
      {"reset mid-block (code 2 becomes 0)", u"127.0.0.1", resetting.port(), 0},
  };
  std::string block = MakeJob(8 << 20, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IniPort* port = AddPort(c.host, c.port);
    port->timeout = kNoTimeout;
    DWORD written = 0;
    EXPECT_FALSE(RawOut(port, Bytes(block), DWORD(block.size()), &written));
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(port->errorCode, c.code);
    EXPECT_EQ(port->spooledMode, 1u);
    EXPECT_EQ(port->socket, INVALID_SOCKET);
    EXPECT_EQ(port->status & (kPortError | kPortTransfer), kPortError);
  }
}

TEST_F(RawPortTest, DeletingTheJobAbortsABlockedSend) {
  SetClockScale(250);
  SetSpooler(&gFakeSpooler);
  FaultPeer peer(NeverReadingPeer(16384));
  IniPort* port = AddPort(u"127.0.0.1", peer.port());
  port->printer = reinterpret_cast<HANDLE>(1);
  port->timeout = kNoTimeout;
  std::string block = MakeJob(8 << 20, 2);

  // The job-check thread sees the deletion a while after the send has stalled.
  std::thread deleter([&] {
    Sleep(60 * 1000);
    gdwJobStatus = JOB_STATUS_DELETING;
    SplSemLock lock;
    port->jobStatus = JOB_STATUS_DELETING;
  });
  DWORD written = 0;
  BOOL result = RawOut(port, Bytes(block), DWORD(block.size()), &written);
  deleter.join();
  gdwJobStatus = 0;

  EXPECT_FALSE(result);
  EXPECT_EQ(port->socket, INVALID_SOCKET);
  EXPECT_EQ(port->spooledMode, 0u);  // a deleted job is not delivered from the spool file
  EXPECT_EQ(port->status & kPortError, 0u);
  peer.StartReading();
  PeerConnection seen = peer.WaitForEnd(0);
  EXPECT_EQ(seen.end, PeerEnd::kError);
  EXPECT_EQ(seen.error, ECONNRESET);
  EXPECT_LT(seen.bytes, port->bytesDelivered);
}

// Sent is not printed: the end of the job waits until the printer has acknowledged every
// byte. The job fits into the socket's buffers, so every send succeeds before the printer
// has read anything; what the printer then does decides the job.
TEST_F(RawPortTest, TheEndWaitsUntilThePrinterHasTakenEveryByte) {
  SetClockScale(1000);
  const std::string job = MakeJob(200000, 9);
  enum class Then { kReads, kResets, kStaysStill };
  struct Case {
    const char* what;
    Then then;
    BOOL delivered;
    DWORD code;
  } cases[] = {
      {"the printer reads it all", Then::kReads, TRUE, 0},
      {"the printer resets", Then::kResets, FALSE, kErrorCodeSocket},
      {"the printer reads nothing for longer than the time-out", Then::kStaysStill, FALSE,
       kErrorCodeTimeout},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto peer = std::make_unique<FaultPeer>(NeverReadingPeer(16384));
    IniPort* port = AddPort(u"127.0.0.1", peer->port());
    port->timeout = c.then == Then::kStaysStill ? 60000 : kNoTimeout;
    ASSERT_TRUE(SendJob(port, job));
    std::thread printer([&] {
      Sleep(5000);  // clock ms: the end is waiting by now
      if (c.then == Then::kReads) peer->StartReading();
      // Closing a socket with unread data resets the connection.
      if (c.then == Then::kResets) peer.reset();
    });
    EXPECT_EQ(RawEndData(port), c.delivered);
    printer.join();
    EXPECT_EQ(port->errorCode, c.code);
    EXPECT_EQ(port->socket, INVALID_SOCKET);
    if (c.then == Then::kReads) {
      PeerConnection seen = peer->WaitForEnd(0);
      EXPECT_EQ(seen.end, PeerEnd::kEof);
      EXPECT_EQ(seen.sha256, Sha256Hex(job));
    }
    if (c.then == Then::kStaysStill) {
      peer->StartReading();
      PeerConnection seen = peer->WaitForEnd(0);
      EXPECT_EQ(seen.end, PeerEnd::kError) << "the connection was aborted";
      EXPECT_LT(seen.bytes, job.size());
    }
  }
}

TEST_F(RawPortTest, JobsArriveIntactAtSocat) {
  ASSERT_TRUE(HaveSocat()) << "socat is needed (scripts/setup.sh installs it)";
  TempDir dir;
  for (size_t size : {size_t(1), size_t(16384), size_t(16385), size_t(64) << 20}) {
    SCOPED_TRACE(size);
    std::string job = MakeJob(size, uint32_t(size));
    SocatSink socat(dir.file("job" + std::to_string(size)));
    ASSERT_TRUE(socat.ok());
    IniPort* port = AddPort(u"127.0.0.1", socat.port());
    port->timeout = kNoTimeout;

    ASSERT_TRUE(SendJob(port, job));
    EXPECT_EQ(port->bytesDelivered, size);
    EXPECT_TRUE(RawEndData(port));
    EXPECT_EQ(port->socket, INVALID_SOCKET);
    ASSERT_EQ(socat.Wait(), 0);
    EXPECT_EQ(Sha256OfFile(socat.path()), Sha256Hex(job));
  }
}

TEST_F(RawPortTest, TimeOutMidBlockIsRetriedAndDeliversEachByteOnce) {
  SetClockScale(250);
  // A link with small buffers, and a peer that takes 256 KiB once a minute twice and then
  // everything: with a time-out of 20 s each attempt sends part of the block and times out,
  // and the block goes on from where it stopped, on the same connection.
  calls_.connect = SmallBufferConnect;
  FaultPeer peer(SlowPeer(256 << 10, 60 * 1000, 2, 16384));
  IniPort* port = AddPort(u"127.0.0.1", peer.port());
  port->timeout = 20000;
  std::string block = MakeJob(1 << 20, 3);

  DWORD written = 0;
  ASSERT_TRUE(RawOut(port, Bytes(block), DWORD(block.size()), &written));
  EXPECT_EQ(written, block.size());
  EXPECT_EQ(port->bytesDelivered, block.size());
  EXPECT_EQ(port->retryMessage, 408u);  // the recovery was asked about a time-out
  EXPECT_EQ(port->status & kPortError, 0u);
  EXPECT_TRUE(RawEndData(port));

  PeerConnection seen = peer.WaitForEnd(0);
  EXPECT_EQ(seen.end, PeerEnd::kEof);
  EXPECT_EQ(seen.bytes, block.size());
  EXPECT_EQ(seen.sha256, Sha256Hex(block));
  EXPECT_EQ(peer.Connections().size(), 1u);
}

TEST_F(RawPortTest, TwentyJobsAtOnceToOneSinkArriveIntact) {
  PeerScript script = SinkPeer();
  script.keepData = false;
  FaultPeer sink(script);
  constexpr int kJobs = 20;
  std::vector<std::string> jobs;
  std::vector<IniPort*> ports;
  for (int i = 0; i < kJobs; ++i) {
    jobs.push_back(MakeJob((1 << 20) + size_t(i) * 1237, uint32_t(100 + i)));
    ports.push_back(AddPort(u"127.0.0.1", sink.port()));
    ports.back()->timeout = kNoTimeout;
  }

  std::vector<int> results(kJobs, 0);
  std::vector<std::thread> threads;
  for (int i = 0; i < kJobs; ++i) {
    threads.emplace_back(
        [&, i] { results[i] = SendJob(ports[i], jobs[i]) && RawEndData(ports[i]); });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(std::count(results.begin(), results.end(), 1), kJobs);

  ASSERT_TRUE(sink.WaitFor([](const std::vector<PeerConnection>& all) {
    return all.size() == kJobs && std::all_of(all.begin(), all.end(), [](const auto& c) {
             return c.end != PeerEnd::kOpen;
           });
  }));
  std::vector<std::pair<uint64_t, std::string>> expected, received;
  for (const std::string& job : jobs) expected.emplace_back(job.size(), Sha256Hex(job));
  for (const PeerConnection& c : sink.Connections()) {
    EXPECT_EQ(c.end, PeerEnd::kEof);
    received.emplace_back(c.bytes, c.sha256);
  }
  std::sort(expected.begin(), expected.end());
  std::sort(received.begin(), received.end());
  EXPECT_EQ(received, expected);
}

}  // namespace
