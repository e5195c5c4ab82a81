// Tests of a job deleted by the user in each state of its delivery: it stops within the 15 s
// in which the job-check thread sees the deletion (and a look of a second), whatever it waits
// for at that moment.
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <string>

#include "core/job_pipeline.h"
#include "core/job_test_support.h"
#include "testing/fault_peer.h"
#include "testing/full_listener.h"
#include "testing/test_data.h"
#include "transport/lpr_test_support.h"

namespace {

// The promise and a margin for a loaded machine, in clock time.
constexpr DWORD kStopBound = 2 * (kJobCheckInterval + 1000);

class JobCancel : public JobPipeline {
 protected:
  // The variable belongs to the whole process, so it is removed lest a later test connect to a
  // peer that is gone.
  ~JobCancel() override { unsetenv("HARBRANE_LPD_PORT"); }
};

// One row of the test: the job to run, the peer it meets, and a predicate that tells when the
// delivery is in the wanted state. The test calls the predicate repeatedly, so it must tolerate
// being asked too early.
struct State {
  const char* what;
  DWORD protocol;
  DWORD status;  // of the job while it runs
  size_t size;   // of the job
  std::function<bool(FaultPeer&, FullListener&, TestSpooler&)> reached;
  PeerScript peer;
  bool toFullListener;
};

PeerScript StuckPeer() {
  PeerScript script;
  script.kind = PeerKind::kNeverRead;
  // A peer that doesn't read, with a small receive buffer, lets the 8 MiB job fill the socket
  // buffers, so that sending blocks.
  script.receiveBuffer = 4096;
  return script;
}

TEST_F(JobCancel, ADeletedJobStopsInEveryState) {
  ASSERT_TRUE(CanBindReservedPorts()) << "LPR sends from the reserved ports 721-731";
  FastClock fast(10);
  auto connections = [](size_t count) {
    // The count is captured by value because the returned predicate outlives this call.
    return [count](FaultPeer& peer, FullListener&, TestSpooler&) {
      return peer.WaitForConnections(count, 100);
    };
  };
  const State states[] = {
      {"connecting", kProtocolRaw, JOB_STATUS_PRINTING, 1000,
       [](FaultPeer&, FullListener& full, TestSpooler& spooler) {
         return spooler.WaitFor([&] { return full.HasHangingConnect(); }, 100);
       },
       SinkPeer(), true},
      {"waiting for an acknowledgement", kProtocolLpr, JOB_STATUS_PRINTING, 1000,
       [](FaultPeer& peer, FullListener&, TestSpooler&) {
         // Something has come from the port and gets no reply, so the port is now waiting for one.
         return peer.WaitFor(
             [](const std::vector<PeerConnection>& c) { return !c.empty() && !c[0].parts.empty(); },
             100);
       },
       LpdPeer({{LpdRead::kLine, kLpdNoReply}}), false},
      {"sending", kProtocolRaw, JOB_STATUS_PRINTING, 8 << 20, connections(1), StuckPeer(), false},
      {"paused", kProtocolLpr, JOB_STATUS_PAUSED, 1000,
       [](FaultPeer&, FullListener&, TestSpooler& spooler) {
         // More than three reads of the job show that the port keeps looking at the paused job.
         return spooler.WaitFor([&] { return spooler.JobReads() > 3; }, 100);
       },
       SinkPeer(), false},
      {"retrying", kProtocolLpr, JOB_STATUS_PRINTING, 1000, connections(2),
       LpdPeer({{LpdRead::kLine, 1}}), false},
  };
  DWORD jobId = 80;
  for (const State& state : states) {
    SCOPED_TRACE(state.what);
    FaultPeer peer(state.peer);
    ASSERT_TRUE(peer.ok());
    FullListener full;
    ASSERT_TRUE(full.ok());
    WORD target = state.toFullListener ? full.port() : peer.port();
    // Each round has new listeners, so the port number is set again before the job starts.
    setenv("HARBRANE_LPD_PORT", std::to_string(target).c_str(), 1);
    IniPort* port =
        AddPort(u"P" + WideFromUtf8(std::to_string(++jobId)), state.protocol, {}, target);
    spooler_.AddJob(jobId, TestJob{state.status, 0, u"NT EMF 1.008"});
    ASSERT_TRUE(StartDoc(port, jobId));
    const std::string data = PatternedBytes(state.size, jobId);
    // The job runs on its own thread since writing may block. If an assertion below returns early,
    // the future's destructor waits for that thread before the locals it refers to are destroyed.
    auto job = std::async(std::launch::async, [&] {
      WriteBlocks(port, data, 0, data.size());
      return EndDocPort(port);
    });

    bool reached = false;
    for (int look = 0; look < 600 && !reached; ++look)
      reached = state.reached(peer, full, spooler_);
    ASSERT_TRUE(reached);
    DWORD deleted = GetTickCount();
    // The earlier status bits are kept, so the paused job is deleted while still paused.
    spooler_.SetStatus(jobId, state.status | JOB_STATUS_DELETING);
    ASSERT_EQ(job.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_FALSE(job.get());
    // With a check interval of 15 s the bound is 2 * (15000 + 1000) = 32000 ms. The unsigned
    // subtraction stays right if the tick count wraps in between.
    EXPECT_LT(GetTickCount() - deleted, kStopBound);
    EXPECT_FALSE(StatusOf(port) & kPortStartDoc);
    EXPECT_EQ(port->socket, INVALID_SOCKET);
  }
}

}  // namespace
