// Tests of a job that a line printer daemon refuses again and again: while the retry prompt
// is open (or the unattended policy answers it), each new attempt waits the retry pause.
#include <gtest/gtest.h>

#include <future>
#include <string>

#include "core/job_pipeline.h"
#include "core/job_test_support.h"
#include "core/unattended_policy.h"
#include "testing/fault_peer.h"
#include "testing/test_data.h"
#include "transport/lpr_test_support.h"

namespace {

constexpr DWORD kRetryPause = 10000;  // clock ms
constexpr DWORD kWindow = 60000;      // clock ms of refusals counted

class JobRetry : public JobPipeline {
 protected:
  ~JobRetry() override { unsetenv("HARBRANE_LPD_PORT"); }
};

TEST_F(JobRetry, ARefusingDaemonIsAskedAgainOnlyAtTheRetryPause) {
  ASSERT_TRUE(CanBindReservedPorts()) << "LPR sends from the reserved ports 721-731";
  FastClock fast(20);
  struct Case {
    const char* what;
    int reply;     // to the receive-job command
    DWORD prompt;  // UnattendedRetryPrompt
  } cases[] = {
      {"refusal, prompt stays open", 1, kUnattendedPromptStay},
      {"garbage, prompt stays open", 'x', kUnattendedPromptStay},
      {"refusal, policy answers Retry", 1, kUnattendedPromptRetry},
  };
  DWORD jobId = 90;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      RegKey monitor;
      ASSERT_EQ(
          CreateRegKey(HKEY_LOCAL_MACHINE, gszMonitorKey, KEY_ALL_ACCESS, monitor.put(), nullptr),
          ERROR_SUCCESS);
      ASSERT_EQ(SetRegValue(monitor.get(), kUnattendedRetryPrompt, REG_DWORD, &c.prompt, 4),
                ERROR_SUCCESS);
    }
    PeerScript script = LpdPeer({{LpdRead::kLine, c.reply}});
    script.keepData = false;
    FaultPeer peer(script);
    ASSERT_TRUE(peer.ok());
    setenv("HARBRANE_LPD_PORT", std::to_string(peer.port()).c_str(), 1);
    IniPort* port = AddPort(u"LPR" + WideFromUtf8(std::to_string(++jobId)), kProtocolLpr);
    spooler_.AddJob(jobId, TestJob{JOB_STATUS_PRINTING, 0, u"NT EMF 1.008"});
    ASSERT_TRUE(StartDoc(port, jobId));
    const std::string data = PatternedBytes(3000, jobId);
    DWORD written = 0;
    ASSERT_TRUE(WritePort(port, reinterpret_cast<BYTE*>(const_cast<char*>(data.data())),
                          DWORD(data.size()), &written));
    auto job = std::async(std::launch::async, [&] { return EndDocPort(port); });

    // The refusals of a bounded time: one at the start, then at most one per pause.
    ASSERT_TRUE(peer.WaitForConnections(1));
    Sleep(kWindow);
    size_t connections = peer.Connections().size();
    EXPECT_GE(connections, 2u) << "the job is retried";
    EXPECT_LE(connections, kWindow / kRetryPause + 2);

    spooler_.SetStatus(jobId, JOB_STATUS_PRINTING | JOB_STATUS_DELETING);
    ASSERT_EQ(job.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_FALSE(job.get());
  }
}

}  // namespace
