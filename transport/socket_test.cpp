// Tests of the socket layer against misbehaving peers on loopback, with the clock sped up.
#include "transport/socket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <iterator>
#include <thread>
#include <vector>

#include "core/port_list.h"
#include "platform/clock.h"
#include "platform/spooler.h"
#include "testing/fault_peer.h"
#include "testing/full_listener.h"
#include "testing/sha256.h"

namespace {

constexpr DWORD kUntouched = 77;  // an error code that no operation sets
constexpr int kSmallBuffer = 16384;
// A time-out that only a fault reaches (an hour of the clock), and one that a stall reaches soon.
constexpr DWORD kLongTimeout = 60 * 60 * 1000;
constexpr DWORD kShortTimeout = 20000;

std::string MakeData(size_t size, uint32_t seed) {
  std::string data(size, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (char& c : data) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = char(x);
  }
  return data;
}

// A peer whose window stays small, so that a large send can't vanish into its buffers.
PeerScript WithSmallBuffer(PeerScript script) {
  script.receiveBuffer = kSmallBuffer;
  return script;
}

const BYTE* Bytes(const std::string& data) {
  return reinterpret_cast<const BYTE*>(data.data());
}

class SocketTest : public ::testing::Test {
 protected:
  SocketTest() {
    SetClockScale(250);
    port_.socket = INVALID_SOCKET;
    port_.timeout = kNoTimeout;
    port_.errorCode = kUntouched;
  }
  ~SocketTest() override {
    DisconnectServer(&port_, &port_.socket, TRUE);
    SetClockScale(1);
  }

  // Connects the port's socket to the peer; sendBuffer > 0 fixes the socket's send buffer
  // so that a peer that stops reading stalls the sender soon.
  void Connect(const FaultPeer& peer, int sendBuffer = 0) {
    ASSERT_TRUE(peer.ok());
    port_.socket = CreateTcpSocket();
    ASSERT_NE(port_.socket, INVALID_SOCKET);
    if (sendBuffer > 0) {
      setsockopt(port_.socket, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof(sendBuffer));
    }
    sockaddr_in remote = peer.address();
    ASSERT_TRUE(ConnectServer(port_.socket, nullptr, &remote)) << WSAGetLastError();
  }

  // Marks the job as being deleted, as the job-check thread does when it polls the spooler.
  void MarkDeleting() {
    SplSemLock lock;
    port_.jobStatus |= JOB_STATUS_DELETING;
  }

  IniPort port_{};
};

// Records every send the layer makes, by offset into the caller's buffer.
struct SendCall {
  size_t offset;
  size_t length;
};
std::vector<SendCall> gSendCalls;
const char* gpSendBase = nullptr;

ssize_t RecordingSend(int socket, const void* data, size_t length, int flags) {
  gSendCalls.push_back({size_t(static_cast<const char*>(data) - gpSendBase), length});
  return GetSystemSocketCalls().send(socket, data, length, flags);
}

TEST_F(SocketTest, SendDataCutsPiecesOf16384) {
  struct Case {
    size_t length;
    std::vector<size_t> pieces;
  };
  const Case cases[] = {
      {40000, {16384, 16384, 7232}},
      {16384, {16384}},
      {16385, {16384, 1}},
      {1, {1}},
  };
  SocketCalls recording = GetSystemSocketCalls();
  recording.send = RecordingSend;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    FaultPeer sink(SinkPeer());
    Connect(sink);
    std::string data = MakeData(c.length, uint32_t(c.length));
    gSendCalls.clear();
    gpSendBase = data.data();
    SetSocketCalls(&recording);
    DWORD sent = 0;
    BOOL done = SendData(&port_, port_.socket, Bytes(data), DWORD(data.size()), &sent, 0);
    SetSocketCalls(nullptr);
    ASSERT_TRUE(done);
    EXPECT_EQ(sent, c.length);

    // Each piece starts with a send of the whole piece, and no send crosses a piece's end
    // (a send cut short is followed by one of the piece's rest).
    size_t start = 0;
    for (size_t piece : c.pieces) {
      bool begun = false;
      for (const SendCall& call : gSendCalls) {
        if (call.offset == start) begun = call.length == piece;
        if (call.offset >= start && call.offset < start + piece) {
          EXPECT_EQ(call.offset + call.length, start + piece) << "send at " << call.offset;
        }
      }
      EXPECT_TRUE(begun) << "piece at " << start;
      start += piece;
    }
    EXPECT_EQ(gSendCalls.back().offset + gSendCalls.back().length, c.length);

    DisconnectServer(&port_, &port_.socket, FALSE);
    PeerConnection received = sink.WaitForEnd(0);
    EXPECT_EQ(received.sha256, Sha256Hex(data));
  }
}

// Records the time limits of the layer's readiness waits (the first kMaxWaits of them).
constexpr int kMaxWaits = 64;
std::atomic<int> giWaitCount{0};
int giWaitLimits[kMaxWaits];

int RecordingPoll(pollfd* entries, nfds_t count, int milliseconds) {
  int index = giWaitCount.load();
  if (index < kMaxWaits) giWaitLimits[index] = milliseconds;
  giWaitCount.store(index + 1);
  return GetSystemSocketCalls().poll(entries, count, milliseconds);
}

class RecordedWaits {
 public:
  RecordedWaits() {
    giWaitCount = 0;
    calls_ = GetSystemSocketCalls();
    calls_.poll = RecordingPoll;
    SetSocketCalls(&calls_);
  }
  ~RecordedWaits() { SetSocketCalls(nullptr); }

 private:
  SocketCalls calls_;
};

// A socket with room takes each piece at once: there is nothing to wait for.
TEST_F(SocketTest, ASendThatFitsIsNotWaitedFor) {
  FaultPeer sink(SinkPeer());
  Connect(sink, 1 << 20);
  std::string data = MakeData(40000, 4);
  DWORD sent = 0;
  BOOL done;
  {
    RecordedWaits waits;
    done =
        SendData(&port_, port_.socket, Bytes(data), DWORD(data.size()), &sent, kSocketCheckJobStop);
  }
  EXPECT_TRUE(done);
  EXPECT_EQ(sent, data.size());
  EXPECT_EQ(giWaitCount.load(), 0);
  DisconnectServer(&port_, &port_.socket, FALSE);
  EXPECT_EQ(sink.WaitForEnd(0).sha256, Sha256Hex(data));
}

// The end of a job looks at the acknowledgements soon after the last send, then at growing
// intervals up to 100 ms; it ends once the peer has taken everything.
TEST_F(SocketTest, TheEndLooksSoonThenAtGrowingIntervals) {
  SetClockScale(1);
  FaultPeer peer(NeverReadingPeer(kSmallBuffer));
  Connect(peer, 1 << 20);
  std::string data = MakeData(200000, 5);
  DWORD sent = 0;
  ASSERT_TRUE(SendData(&port_, port_.socket, Bytes(data), DWORD(data.size()), &sent, 0));
  const int expected[] = {1, 2, 4, 8, 16, 32, 64, 100, 100, 100};
  const int looks = int(std::size(expected));
  BOOL delivered;
  {
    RecordedWaits waits;
    // The peer starts reading once the end has looked often enough.
    std::thread reader([&] {
      for (int i = 0; i < 600 && giWaitCount.load() < looks; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      peer.StartReading();
    });
    delivered = WaitForDelivery(&port_, port_.socket, kSocketCheckJobStop);
    reader.join();
  }
  EXPECT_TRUE(delivered);
  ASSERT_GE(giWaitCount.load(), looks);
  for (int i = 0; i < looks; ++i) EXPECT_EQ(giWaitLimits[i], expected[i]) << "look " << i;
  for (int i = looks; i < std::min(giWaitCount.load(), kMaxWaits); ++i) {
    EXPECT_EQ(giWaitLimits[i], 100) << "look " << i;
  }
  DisconnectServer(&port_, &port_.socket, FALSE);
  EXPECT_EQ(peer.WaitForEnd(0).sha256, Sha256Hex(data));
}

TEST_F(SocketTest, SendPacketEndsByPeerBehaviour) {
  struct Case {
    const char* name;
    PeerScript peer;
    DWORD timeout;
    BOOL result;
    DWORD code;
  };
  const Case cases[] = {
      {"reads everything", SinkPeer(), kLongTimeout, TRUE, kUntouched},
      {"never reads", NeverReadingPeer(kSmallBuffer), kShortTimeout, FALSE, kErrorCodeTimeout},
      {"resets after 1000 bytes", WithSmallBuffer(ResettingPeer(1000)), kLongTimeout, FALSE,
       kErrorCodeSocket},
      {"closes after 1000 bytes", WithSmallBuffer(ClosingPeer(1000)), kLongTimeout, FALSE,
       kErrorCodeSocket},
  };
  std::string data = MakeData(1 << 20, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FaultPeer peer(c.peer);
    Connect(peer, kSmallBuffer);
    port_.timeout = c.timeout;
    port_.errorCode = kUntouched;
    DWORD sent = 0;
    EXPECT_EQ(SendPacket(&port_, port_.socket, Bytes(data), DWORD(data.size()), &sent,
                         kSocketCheckJobStop),
              c.result);
    EXPECT_EQ(port_.errorCode, c.code);
    if (c.result) {
      EXPECT_EQ(sent, data.size());
    } else {
      EXPECT_LT(sent, data.size());
    }
    DisconnectServer(&port_, &port_.socket, TRUE);
  }
}

TEST_F(SocketTest, WithoutTimeLimitASendWaitsUntilTheJobIsDeleted) {
  FaultPeer peer(NeverReadingPeer(kSmallBuffer));
  Connect(peer, kSmallBuffer);
  std::string data = MakeData(1 << 20, 2);

  // Half an hour of the clock passes without any progress before the job is deleted.
  SetClockScale(1000);
  std::atomic<bool> deleted{false};
  DWORD start = GetTickCount();
  std::thread deleter([&] {
    Sleep(30 * 60 * 1000);
    deleted = true;
    MarkDeleting();
  });
  DWORD sent = 0;
  BOOL result =
      SendPacket(&port_, port_.socket, Bytes(data), DWORD(data.size()), &sent, kSocketCheckJobStop);
  bool deletedBeforeReturn = deleted;
  deleter.join();

  EXPECT_FALSE(result);
  EXPECT_TRUE(deletedBeforeReturn);
  EXPECT_GE(GetTickCount() - start, 30u * 60 * 1000);
  EXPECT_EQ(port_.errorCode, kUntouched);  // a deleted job leaves no code
  EXPECT_LT(sent, data.size());
}

TEST_F(SocketTest, APeerTakingBytesEveryMinuteNeverTimesOut) {
  // The peer empties its small buffer once a minute; the time-out is 15 minutes. The clock
  // runs slower here, so that a busy machine can't starve the peer for 15 clock minutes.
  SetClockScale(100);
  FaultPeer peer(SlowPeer(65536, 60 * 1000, 0, kSmallBuffer));
  Connect(peer, kSmallBuffer);
  port_.timeout = 900000;
  std::string data = MakeData(4 << 20, 3);

  std::thread deleter([&] {
    Sleep(20 * 60 * 1000);
    MarkDeleting();
  });
  DWORD sent = 0;
  BOOL result =
      SendPacket(&port_, port_.socket, Bytes(data), DWORD(data.size()), &sent, kSocketCheckJobStop);
  deleter.join();

  // It ran for 20 minutes, past the time-out, and ended only because the job was deleted.
  EXPECT_FALSE(result);
  EXPECT_EQ(port_.errorCode, kUntouched);
  EXPECT_GT(sent, 0u);
  EXPECT_LT(sent, data.size());
  EXPECT_GT(peer.Connections()[0].bytes, 10u * 16384);
}

TEST_F(SocketTest, RecvPacketEndsByPeerBehaviour) {
  struct Case {
    const char* name;
    PeerScript peer;
    DWORD timeout;
    bool deleting;
    DWORD result;
    DWORD code;
  };
  const Case cases[] = {
      {"answers", NeverReadingPeer(0, "ok"), kLongTimeout, false, 2, kUntouched},
      {"closes", ClosingPeer(0), kNoTimeout, false, 0, kErrorCodeSocket},
      // It resets once it has a byte: a reset at once could come before the connect is seen.
      {"resets", ResettingPeer(1), kNoTimeout, false, 0, kErrorCodeSocket},
      {"stays silent", NeverReadingPeer(), kShortTimeout, false, 0, kErrorCodeTimeout},
      {"job deleted", NeverReadingPeer(), kNoTimeout, true, 0, kUntouched},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FaultPeer peer(c.peer);
    Connect(peer);
    port_.timeout = c.timeout;
    port_.errorCode = kUntouched;
    port_.jobStatus = c.deleting ? JOB_STATUS_DELETING : 0;
    if (c.peer.kind == PeerKind::kResetAfter) {
      ASSERT_EQ(send(port_.socket, "x", 1, MSG_NOSIGNAL), 1);
    }
    BYTE buffer[64] = {};
    EXPECT_EQ(RecvPacket(&port_, port_.socket, buffer, sizeof(buffer), kSocketCheckJobStop),
              c.result);
    EXPECT_EQ(port_.errorCode, c.code);
    if (c.result) {
      EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), c.result), "ok");
    }
    DisconnectServer(&port_, &port_.socket, TRUE);
  }
}

TEST_F(SocketTest, ConnectServerReportsTheSocketError) {
  FaultPeer refusing(RefusingPeer());
  FaultPeer listening(SinkPeer());
  struct Case {
    const char* name;
    const FaultPeer& target;
    bool bindToListeningPort;
    int error;
  };
  const Case cases[] = {
      {"refused", refusing, false, WSAECONNREFUSED},
      {"local address in use", listening, true, WSAEADDRINUSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SOCKET socket = CreateTcpSocket();
    ASSERT_NE(socket, INVALID_SOCKET);
    sockaddr_in remote = c.target.address();
    sockaddr_in local = listening.address();
    EXPECT_FALSE(ConnectServer(socket, c.bindToListeningPort ? &local : nullptr, &remote));
    EXPECT_EQ(WSAGetLastError(), c.error);
    EXPECT_TRUE(DisconnectServer(&port_, &socket, FALSE));
  }
}

TEST_F(SocketTest, AConnectThatHangsStopsOnceTheJobIsDeleted) {
  SetClockScale(10);
  FullListener full;
  ASSERT_TRUE(full.ok());
  SOCKET socket = CreateTcpSocket();
  ASSERT_NE(socket, INVALID_SOCKET);
  std::atomic<bool> connected{false};
  std::thread deleting([&] {
    Sleep(3000);
    MarkDeleting();
  });
  DWORD start = GetTickCount();
  connected = ConnectServer(socket, nullptr, &full.address(), &port_);
  DWORD elapsed = GetTickCount() - start;
  deleting.join();
  EXPECT_FALSE(connected);
  EXPECT_EQ(WSAGetLastError(), WSAEINTR);
  // The job is seen within a look of a second after it was deleted (a loaded machine may
  // stretch the clock's seconds, hence the margin).
  EXPECT_GE(elapsed, 3000u);
  EXPECT_LT(elapsed, 12000u);
  EXPECT_TRUE(DisconnectServer(&port_, &socket, TRUE));
}

// A port time-out shorter than the 15-second slice ends a wait when it passes, not at the end
// of the slice.
TEST_F(SocketTest, ATimeOutShorterThanTheSliceEndsTheWaitInTime) {
  SetClockScale(10);
  constexpr DWORD kTimeout = 2000;
  for (bool sending : {false, true}) {
    SCOPED_TRACE(sending ? "send" : "receive");
    FaultPeer peer(WithSmallBuffer(NeverReadingPeer(kSmallBuffer)));
    Connect(peer, kSmallBuffer);
    port_.timeout = kTimeout;
    port_.errorCode = kUntouched;
    const std::string data = MakeData(4 << 20, 9);
    BYTE buffer[64] = {};
    DWORD start = GetTickCount();
    BOOL done = sending
                    ? SendData(&port_, port_.socket, Bytes(data), DWORD(data.size()), nullptr,
                               kSocketCheckJobStop)
                    : RecvPacket(&port_, port_.socket, buffer, sizeof(buffer), kSocketCheckJobStop);
    DWORD elapsed = GetTickCount() - start;
    EXPECT_FALSE(done);
    EXPECT_EQ(port_.errorCode, kErrorCodeTimeout);
    EXPECT_GE(elapsed, kTimeout);
    EXPECT_LT(elapsed, kSocketWaitSlice);
    DisconnectServer(&port_, &port_.socket, TRUE);
  }
}

TEST_F(SocketTest, DisconnectOfNoSocketChangesNothing) {
  port_.status = kPortStartDoc | kPortTransfer;
  SOCKET socket = INVALID_SOCKET;
  EXPECT_TRUE(DisconnectServer(&port_, &socket, FALSE));
  EXPECT_TRUE(DisconnectServer(&port_, &socket, TRUE));
  EXPECT_EQ(port_.status, kPortStartDoc | kPortTransfer);
  EXPECT_EQ(socket, INVALID_SOCKET);
}

// The peer has sent a greeting that is never read; with a stalled send, data is still queued
// when the connection is closed. An abort always resets the connection (the peer never sees
// an end of data); a graceful close delivers what is queued and then ends the data.
TEST_F(SocketTest, DisconnectAbortsOrDrainsAndCloses) {
  struct Case {
    const char* name;
    BOOL abort;
    bool stalled;
  };
  const Case cases[] = {
      {"abort while a send is stalled", TRUE, true},
      {"abort with nothing queued", TRUE, false},
      {"graceful while a send is stalled", FALSE, true},
      {"graceful with nothing queued", FALSE, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FaultPeer peer(NeverReadingPeer(kSmallBuffer, "unread"));
    Connect(peer, kSmallBuffer);
    ASSERT_TRUE(CheckForRecv(port_.socket, kLongTimeout));
    std::string data = MakeData(c.stalled ? 1 << 20 : 5, 4);
    port_.timeout = c.stalled ? kShortTimeout : kLongTimeout;
    DWORD sent = 0;
    EXPECT_EQ(SendPacket(&port_, port_.socket, Bytes(data), DWORD(data.size()), &sent, 0),
              !c.stalled);
    if (c.stalled) {
      ASSERT_EQ(port_.errorCode, kErrorCodeTimeout);
    }

    port_.status = kPortStartDoc | kPortTransfer;
    EXPECT_TRUE(DisconnectServer(&port_, &port_.socket, c.abort));
    EXPECT_EQ(port_.socket, INVALID_SOCKET);
    EXPECT_EQ(port_.status, kPortStartDoc);

    peer.StartReading();
    PeerConnection seen = peer.WaitForEnd(0);
    if (c.abort) {
      EXPECT_EQ(seen.end, PeerEnd::kError);
      EXPECT_EQ(seen.error, ECONNRESET);
      if (c.stalled) {
        EXPECT_LT(seen.bytes, sent);
      }
    } else {
      EXPECT_EQ(seen.end, PeerEnd::kEof);
      EXPECT_EQ(seen.bytes, sent);
      EXPECT_EQ(seen.sha256, Sha256Hex(std::string_view(data).substr(0, sent)));
    }
  }
}

}  // namespace
