// Tests of whole jobs through the pipeline and the real RAW and LPR kinds over loopback:
// direct and spooled delivery, the fall-back to the spool file, pausing and cancelling.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <future>
#include <map>
#include <string>
#include <vector>

#include "core/job_pipeline.h"
#include "core/job_test_support.h"
#include "core/monitor.h"
#include "platform/file.h"
#include "testing/fault_peer.h"
#include "testing/file_size_limit.h"
#include "testing/sha256.h"
#include "testing/socat_sink.h"
#include "testing/test_data.h"
#include "transport/lpr_test_support.h"

namespace {

// How the spooler hands a job over: blocks in memory (WritePort), ranges of the regular file
// that holds the document (WritePortFromFile), or of one that it keeps unchanged until the
// job ends (WritePortFromKeptFile).
enum class HandOver { kMemory, kFile, kKeptFile };

class JobDelivery : public JobPipeline {
 protected:
  ~JobDelivery() override {
    unsetenv("HARBRANE_LPD_PORT");
    for (auto& [data, document] : documents_) close(document.fd);
  }

  // Hands bytes [from, to) of the data over in blocks as the spooler does; false when a call
  // failed or took less than its block.
  bool WriteJob(IniPort* port, const std::string& data, size_t block = 16384, size_t from = 0,
                size_t to = std::string::npos) {
    const int document = handOver_ == HandOver::kMemory ? -1 : Document(data);
    if (handOver_ != HandOver::kMemory && document < 0) return false;
    for (size_t at = from; at < std::min(to, data.size()); at += block) {
      DWORD length = DWORD(std::min({block, data.size() - at, to - at}));
      DWORD written = 0;
      BOOL taken =
          handOver_ == HandOver::kKeptFile
              ? WritePortFromKeptFile(port, document, at, length, &written)
          : handOver_ == HandOver::kFile
              ? WritePortFromFile(port, document, at, length, &written)
              : WritePort(port, reinterpret_cast<BYTE*>(const_cast<char*>(data.data())) + at,
                          length, &written);
      if (!taken || written != length) return false;
    }
    return true;
  }

  // The data's document file, written once (before a test limits the size of files), open
  // until the test ends.
  int Document(const std::string& data) {
    auto found = documents_.find(data);
    if (found != documents_.end()) return found->second.fd;
    const std::string path = tmp_.file("document" + std::to_string(documents_.size()));
    std::ofstream(path, std::ios::binary) << data;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) documents_[data] = {fd, path};
    return fd;
  }

  // A printer that resets the first connection after 20000 bytes; it reads slowly enough
  // that the sender meets the reset, not a full buffer, when the job is larger than the
  // sender's socket buffer takes (4 MiB at most): kPastTheSendBuffer.
  static constexpr size_t kPastTheSendBuffer = 8u << 20;
  static PeerScript ResettingPrinter() {
    PeerScript script;
    script.kind = PeerKind::kResetAfter;
    script.bytes = 20000;
    script.receiveBuffer = 4096;
    return script;
  }

  // The reset printer back on its port, as a plain sink that takes one job.
  static std::unique_ptr<FaultPeer> PrinterBack(std::unique_ptr<FaultPeer>* resetting) {
    PeerScript script;
    script.port = (*resetting)->port();
    resetting->reset();
    return std::make_unique<FaultPeer>(script);
  }

  struct DocumentFile {
    int fd;
    std::string path;
  };
  HandOver handOver_ = HandOver::kMemory;
  std::map<std::string, DocumentFile> documents_;  // by their data

  // The connections that the peer had before our own probe, once each of them has ended (the
  // peer accepts in arrival order, so the probe comes last). False when the probe was not seen.
  static bool ConnectionsBeforeProbe(FaultPeer& peer, std::vector<PeerConnection>* before) {
    int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = peer.address();
    bool sent = connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
                send(probe, "probe", 5, MSG_NOSIGNAL) == 5;
    close(probe);
    if (!sent || !peer.WaitFor([](const std::vector<PeerConnection>& all) {
          return !all.empty() && std::all_of(all.begin(), all.end(), [](const PeerConnection& one) {
            return one.end != PeerEnd::kOpen;
          });
        })) {
      return false;
    }
    *before = peer.Connections();
    if (before->back().data != "probe") return false;
    before->pop_back();
    return true;
  }

  // Proves that nobody else connected to the peer before our probe.
  static bool OnlyProbeConnects(FaultPeer& peer) {
    std::vector<PeerConnection> before;
    return ConnectionsBeforeProbe(peer, &before) && before.empty();
  }
};

// The RAW tests below run with each hand-over; those of the spool file's own faults only with
// the two that copy the job into it.
class RawHandOver : public JobDelivery, public ::testing::WithParamInterface<HandOver> {
 protected:
  RawHandOver() { handOver_ = GetParam(); }
};
class RawCopiedHandOver : public RawHandOver {};
std::string HandOverName(const ::testing::TestParamInfo<HandOver>& info) {
  return info.param == HandOver::kKeptFile ? "FromKeptFile"
         : info.param == HandOver::kFile   ? "FromFile"
                                           : "FromMemory";
}
INSTANTIATE_TEST_SUITE_P(, RawHandOver,
                         ::testing::Values(HandOver::kMemory, HandOver::kFile, HandOver::kKeptFile),
                         HandOverName);
INSTANTIATE_TEST_SUITE_P(, RawCopiedHandOver, ::testing::Values(HandOver::kMemory, HandOver::kFile),
                         HandOverName);

TEST_P(RawHandOver, RawJobsArriveWholeAtASocatSink) {
  ASSERT_TRUE(HaveSocat()) << "socat is not installed (package socat): run scripts/setup.sh";
  DWORD jobId = 100;
  for (size_t size : {size_t{1}, size_t{16384}, size_t{16385}, size_t{200000}}) {
    SCOPED_TRACE(size);
    ++jobId;
    SocatSink sink(tmp_.file("received" + std::to_string(size)));
    ASSERT_TRUE(sink.ok());
    IniPort* port =
        AddPort(u"RAW" + WideFromUtf8(std::to_string(size)), kProtocolRaw, {}, sink.port());
    spooler_.AddJob(jobId, TestJob{});
    const std::string data = PatternedBytes(size, unsigned(size));

    ASSERT_TRUE(StartDoc(port, jobId));
    ASSERT_TRUE(WriteJob(port, data));
    EXPECT_EQ(port->spooledMode, 0u) << "sent directly";
    EXPECT_EQ(port->bytesDelivered, size);
    EXPECT_TRUE(EndDocPort(port));
    EXPECT_EQ(sink.Wait(), 0);
    EXPECT_EQ(Sha256OfFile(sink.path()), Sha256Hex(data));
    EXPECT_EQ(spooler_.Commands(jobId), std::vector<DWORD>{JOB_CONTROL_SENT_TO_PRINTER});
    EXPECT_EQ(port->socket, INVALID_SOCKET);
    EXPECT_EQ(spooler_.OpenPrinters(), 0);
  }
}

TEST_F(JobDelivery, AnEmptyRawJobConnectsToNobody) {
  FaultPeer peer(PeerScript{});
  ASSERT_TRUE(peer.ok());
  IniPort* port = AddPort(u"RAW1", kProtocolRaw, {}, peer.port());
  spooler_.AddJob(1, TestJob{});
  ASSERT_TRUE(StartDoc(port, 1));
  EXPECT_TRUE(EndDocPort(port));
  EXPECT_TRUE(OnlyProbeConnects(peer));
}

// The printer resets the connection in the middle of a direct job: the rest of the job goes
// only to the spool file, and after the recovery's question (answered Retry when nobody is at
// the screen, after a pause of 10 s that the fast clock shortens) the whole job is delivered
// again from the spool file on a new connection.
TEST_P(RawHandOver, ARawJobFallsBackToTheSpoolFileAndIsDeliveredAgainWhole) {
  FastClock fast(1000);
  auto first = std::make_unique<FaultPeer>(ResettingPrinter());
  ASSERT_TRUE(first->ok());
  IniPort* port = AddPort(u"RAW1", kProtocolRaw, {}, first->port());
  spooler_.AddJob(2, TestJob{});
  const std::string data = PatternedBytes(kPastTheSendBuffer, 2);

  ASSERT_TRUE(StartDoc(port, 2));
  ASSERT_TRUE(WriteJob(port, data)) << "the spooler's writes all succeed";
  EXPECT_EQ(port->spooledMode, 1u) << "switched to the spool file";
  EXPECT_EQ(port->bytesSpooled, data.size());
  EXPECT_EQ(GetFileSize(port->spoolFile, nullptr),
            handOver_ == HandOver::kKeptFile ? 0u : data.size())
      << "a kept file stands in for its copy";
  EXPECT_EQ(port->socket, INVALID_SOCKET) << "the broken connection was aborted";
  EXPECT_LT(first->WaitForEnd(0).bytes, data.size());

  std::unique_ptr<FaultPeer> second = PrinterBack(&first);
  ASSERT_TRUE(second->ok());
  EXPECT_TRUE(EndDocPort(port));
  PeerConnection delivered = second->WaitForEnd(0);
  EXPECT_EQ(delivered.end, PeerEnd::kEof);
  EXPECT_EQ(delivered.bytes, data.size());
  EXPECT_EQ(delivered.sha256, Sha256Hex(data)) << "every byte once, in order";
  EXPECT_EQ(second->Connections().size(), 1u);
  EXPECT_FALSE(port->status & (kPortStartDoc | kPortError | kPortSpoolError));
}

// Ranges of a kept file that do not follow on the job's bytes in it (a second copy from its
// start, a block from memory between) end its standing in for the spool file: the bytes it
// held are copied into the spool file before them, and the new attempt after the printer's
// reset sends every byte once, in order.
TEST_F(JobDelivery, KeptBytesAreCopiedBeforeBytesThatDoNotFollowOnThem) {
  FastClock fast(1000);
  const std::string document = PatternedBytes(kPastTheSendBuffer, 5);
  const std::string block = PatternedBytes(5000, 6);
  struct Part {
    HandOver handOver;
    const std::string* data;
  };
  struct Case {
    const char* what;
    std::vector<Part> parts;
  } cases[] = {
      {"a second copy from the start",
       {{HandOver::kKeptFile, &document}, {HandOver::kKeptFile, &document}}},
      {"a block from memory between",
       {{HandOver::kKeptFile, &document},
        {HandOver::kMemory, &block},
        {HandOver::kKeptFile, &document}}},
  };
  DWORD jobId = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto first = std::make_unique<FaultPeer>(ResettingPrinter());
    ASSERT_TRUE(first->ok());
    IniPort* port =
        AddPort(u"RAW" + WideFromUtf8(std::to_string(++jobId)), kProtocolRaw, {}, first->port());
    spooler_.AddJob(jobId, TestJob{});
    ASSERT_TRUE(StartDoc(port, jobId));
    std::string job;
    for (const Part& part : c.parts) {
      handOver_ = part.handOver;
      ASSERT_TRUE(WriteJob(port, *part.data));
      job += *part.data;
    }
    EXPECT_EQ(port->spooledMode, 1u);
    EXPECT_EQ(GetFileSize(port->spoolFile, nullptr), job.size()) << "all of it in the spool file";

    std::unique_ptr<FaultPeer> second = PrinterBack(&first);
    ASSERT_TRUE(second->ok());
    EXPECT_TRUE(EndDocPort(port));
    PeerConnection delivered = second->WaitForEnd(0);
    EXPECT_EQ(delivered.bytes, job.size());
    EXPECT_EQ(delivered.sha256, Sha256Hex(job)) << "every byte once, in order";
  }
}

// A kept file that was cut before the new attempt can't give the job whole: the job fails
// without connecting again, rather than sending the printer a part of it.
TEST_F(JobDelivery, AJobWhoseKeptFileWasCutFailsRatherThanSendAPart) {
  FastClock fast(1000);
  auto first = std::make_unique<FaultPeer>(ResettingPrinter());
  ASSERT_TRUE(first->ok());
  IniPort* port = AddPort(u"RAW1", kProtocolRaw, {}, first->port());
  spooler_.AddJob(7, TestJob{});
  const std::string data = PatternedBytes(kPastTheSendBuffer, 7);
  handOver_ = HandOver::kKeptFile;
  ASSERT_TRUE(StartDoc(port, 7));
  ASSERT_TRUE(WriteJob(port, data));
  EXPECT_EQ(port->spooledMode, 1u);
  ASSERT_EQ(truncate(documents_.at(data).path.c_str(), off_t(data.size() / 2)), 0);

  std::unique_ptr<FaultPeer> second = PrinterBack(&first);
  ASSERT_TRUE(second->ok());
  EXPECT_FALSE(EndDocPort(port));
  EXPECT_TRUE(OnlyProbeConnects(*second));
  EXPECT_FALSE(port->status & (kPortStartDoc | kPortSpoolError));
}

// The spool file can't take the whole job (a file size limit stands for a full disk). A job
// that reached the printer whole counts as printed; one that had to fall back on the file, or
// lost a block that WritePort refused, does not.
TEST_P(RawCopiedHandOver, WithAnIncompleteSpoolFileOnlyAJobThatArrivedWholeCountsAsPrinted) {
  FastClock fast(1000);
  struct Case {
    const char* what;
    bool printerResets;
    size_t size;
    size_t block;
    bool printed;
  } cases[] = {
      // One block smaller than the file's write-behind ring (1 MiB): its copy into the file
      // fails only after WritePort has returned.
      {"the printer takes it all", false, 1000000, 1000000, true},
      {"the printer resets", true, 1000000, 1000000, false},
      // Small blocks of more than the ring holds: a later WritePort meets the failure and
      // refuses its block.
      {"a block is refused", false, 3 << 20, 16384, false},
  };
  DWORD jobId = 30;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string data = PatternedBytes(c.size, 4);
    PeerScript script;
    if (c.printerResets) {
      script.kind = PeerKind::kResetAfter;
      script.bytes = 20000;
      script.receiveBuffer = 4096;
    }
    FaultPeer peer(script);
    ASSERT_TRUE(peer.ok());
    IniPort* port =
        AddPort(u"RAW" + WideFromUtf8(std::to_string(++jobId)), kProtocolRaw, {}, peer.port());
    spooler_.AddJob(jobId, TestJob{});
    ASSERT_TRUE(StartDoc(port, jobId));
    Document(data);
    FileSizeLimit limit(65536);
    ASSERT_TRUE(limit.ok());
    if (c.block == data.size()) {
      EXPECT_TRUE(WriteJob(port, data, c.block));
    } else {
      // The copy goes behind and fails only when it is written; the blocks past the limit
      // are waited for, so that the fault is in before the next block whatever the load.
      const size_t first = 5 * c.block;
      EXPECT_TRUE(WriteJob(port, data, c.block, 0, first));
      EXPECT_FALSE(WaitForFileWrites(port->spoolFile));
      EXPECT_FALSE(WriteJob(port, data, c.block, first));
    }
    EXPECT_EQ(EndDocPort(port), c.printed ? TRUE : FALSE);
    PeerConnection received = peer.WaitForEnd(0);
    if (c.printed) {
      EXPECT_EQ(received.sha256, Sha256Hex(data));
    } else {
      EXPECT_LT(received.bytes, data.size());
    }
    EXPECT_FALSE(port->status & (kPortStartDoc | kPortSpoolError));
  }
}

// The user deletes the job while a send is blocked on a printer that reads nothing: the
// transfer stops within a 15-second slice and the connection is aborted.
TEST_F(JobDelivery, DeletingAJobWhileASendIsBlockedAbortsTheConnection) {
  FastClock fast(500);  // 15 s slices last 30 real ms
  PeerScript stuck;
  stuck.kind = PeerKind::kNeverRead;
  stuck.receiveBuffer = 4096;
  FaultPeer peer(stuck);
  ASSERT_TRUE(peer.ok());
  IniPort* port = AddPort(u"RAW1", kProtocolRaw, {{u"Timeout", kNoTimeout}}, peer.port());
  spooler_.AddJob(3, TestJob{JOB_STATUS_PRINTING});
  const std::string data = PatternedBytes(8 * 1024 * 1024, 3);

  ASSERT_TRUE(StartDoc(port, 3));
  auto writing = std::async(std::launch::async, [&] { return WriteJob(port, data); });
  ASSERT_TRUE(peer.WaitForConnections(1));
  // The job-check thread polls while the send waits; then the user deletes the job.
  ASSERT_TRUE(spooler_.WaitFor([&] { return spooler_.JobReads() >= 2; }));
  spooler_.SetStatus(3, JOB_STATUS_PRINTING | JOB_STATUS_DELETING);
  ASSERT_EQ(writing.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  writing.get();
  EXPECT_LT(port->bytesDelivered, data.size());
  // Reading now, the printer finds the connection reset rather than ended.
  peer.StartReading();
  PeerConnection connection = peer.WaitForEnd(0);
  EXPECT_EQ(connection.end, PeerEnd::kError);
  EXPECT_EQ(connection.error, ECONNRESET);
  EndDocPort(port);
  EXPECT_EQ(spooler_.OpenPrinters(), 0);
}

// Spooled LPR jobs: the byte count is that of the spool file, a paused job waits before the
// delivery starts, and a job deleted before its end is not delivered at all.
class LprDelivery : public JobDelivery {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CanBindReservedPorts())
        << "LPR sends from the reserved ports 721-731: run as root or with CAP_NET_BIND_SERVICE";
  }
  static PeerScript WholeJob() {
    PeerScript script;
    script.kind = PeerKind::kLpd;
    script.lpd = {{LpdRead::kLine, 0},
                  {LpdRead::kLine, 0},
                  {LpdRead::kAnnounced, 0},
                  {LpdRead::kLine, 0},
                  {LpdRead::kAnnounced, 0}};
    return script;
  }
};

// From blocks in memory in the spool file, or from the spooler's kept file that stands in
// for it.
TEST_F(LprDelivery, SpooledJobAnnouncesWhatWasSpooledAndSendsItWhole) {
  const std::string data = PatternedBytes(16385, 21);
  // The same number in the control file for both jobs: 21 and 1021.
  DWORD jobId = 21;
  for (HandOver handOver : {HandOver::kMemory, HandOver::kKeptFile}) {
    SCOPED_TRACE(int(handOver));
    handOver_ = handOver;
    FaultPeer peer(WholeJob());
    ASSERT_TRUE(peer.ok());
    setenv("HARBRANE_LPD_PORT", std::to_string(peer.port()).c_str(), 1);
    IniPort* port = AddPort(u"LPR" + WideFromUtf8(std::to_string(jobId)), kProtocolLpr);
    spooler_.AddJob(jobId, TestJob{JOB_STATUS_SPOOLING, 0, u"NT EMF 1.008"});

    ASSERT_TRUE(StartDoc(port, jobId));
    ASSERT_EQ(port->spooledMode, 1u);
    ASSERT_TRUE(WriteJob(port, data));
    EXPECT_FALSE(peer.WaitForConnections(1, 50)) << "nothing is sent before the end";
    EXPECT_TRUE(EndDocPort(port));
    PeerConnection connection = peer.WaitForEnd(0);
    ASSERT_EQ(connection.parts.size(), 5u);
    EXPECT_TRUE(
        connection.parts[1].starts_with("\x03"
                                        "16385 dfA021"))
        << connection.parts[1];
    EXPECT_EQ(connection.parts[2], data + std::string(1, '\0'));
    EXPECT_NE(connection.parts[4].find("\nPalice\nJreport.txt\n"), std::string::npos);
    EXPECT_EQ(spooler_.Commands(jobId), std::vector<DWORD>{JOB_CONTROL_SENT_TO_PRINTER});
    jobId += 1000;
  }
}

TEST_F(LprDelivery, APausedJobIsDeliveredOnlyOnceResumed) {
  FastClock fast(500);
  FaultPeer peer(WholeJob());
  ASSERT_TRUE(peer.ok());
  setenv("HARBRANE_LPD_PORT", std::to_string(peer.port()).c_str(), 1);
  IniPort* port = AddPort(u"LPR1", kProtocolLpr);
  spooler_.AddJob(22, TestJob{JOB_STATUS_SPOOLING, 0, u"NT EMF 1.008"});
  const std::string data = PatternedBytes(5000, 22);
  ASSERT_TRUE(StartDoc(port, 22));
  ASSERT_TRUE(WriteJob(port, data));

  spooler_.SetStatus(22, JOB_STATUS_PAUSED);
  int before = spooler_.JobReads();
  auto ending = std::async(std::launch::async, [&] { return EndDocPort(port); });
  // Several looks at the paused job, and still nothing sent.
  ASSERT_TRUE(spooler_.WaitFor([&] { return spooler_.JobReads() >= before + 6; }));
  EXPECT_TRUE(peer.Connections().empty());
  EXPECT_EQ(ending.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

  spooler_.SetStatus(22, JOB_STATUS_PRINTING);
  ASSERT_EQ(ending.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_TRUE(ending.get());
  PeerConnection connection = peer.WaitForEnd(0);
  ASSERT_EQ(connection.parts.size(), 5u);
  EXPECT_EQ(connection.parts[2], data + std::string(1, '\0'));
}

TEST_F(LprDelivery, AJobDeletedBeforeItsEndIsNotDelivered) {
  FaultPeer peer(WholeJob());
  ASSERT_TRUE(peer.ok());
  setenv("HARBRANE_LPD_PORT", std::to_string(peer.port()).c_str(), 1);
  IniPort* port = AddPort(u"LPR1", kProtocolLpr);
  spooler_.AddJob(23, TestJob{JOB_STATUS_SPOOLING, 0, u"NT EMF 1.008"});
  ASSERT_TRUE(StartDoc(port, 23));
  ASSERT_TRUE(WriteJob(port, PatternedBytes(3000, 23)));
  spooler_.SetStatus(23, JOB_STATUS_DELETING);
  EXPECT_FALSE(EndDocPort(port));
  EXPECT_TRUE(OnlyProbeConnects(peer));
  // A job the spooler is deleting is not reported sent to the printer.
  EXPECT_EQ(spooler_.Commands(23), std::vector<DWORD>{});
  EXPECT_FALSE(port->status & kPortStartDoc);
}

// A spooled job whose spool file can't take it all never reaches the printer as a job: a block
// refused by WritePort, or blocks failing on their way into the file, end the job failed. The
// delivery follows the spool file's writes, so bytes from before the failure may have gone out;
// that connection is then reset before any control file.
TEST_F(LprDelivery, AJobWithAnIncompleteSpoolFileIsNeitherPrintedNorReportedPrinted) {
  struct Case {
    const char* what;
    HandOver handOver;
    size_t size;
    size_t block;
    rlim_t limit;
  } cases[] = {
      {"small blocks: a later WritePort fails", HandOver::kMemory, 200000, 16384, 65536},
      {"one block, failing behind", HandOver::kMemory, 200000, 200000, 65536},
      // The delivery is under way, as a rule, when the copy fails.
      {"a file's ranges, failing behind", HandOver::kFile, 32 << 20, 256 << 10, 16 << 20},
  };
  DWORD jobId = 24;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    handOver_ = c.handOver;
    const std::string data = PatternedBytes(c.size, 24);
    if (c.handOver == HandOver::kFile) {
      ASSERT_GE(Document(data), 0);
    }
    FaultPeer peer(WholeJob());
    ASSERT_TRUE(peer.ok());
    setenv("HARBRANE_LPD_PORT", std::to_string(peer.port()).c_str(), 1);
    IniPort* port = AddPort(u"LPR" + WideFromUtf8(std::to_string(++jobId)), kProtocolLpr);
    spooler_.AddJob(jobId, TestJob{JOB_STATUS_SPOOLING, 0, u"NT EMF 1.008"});
    ASSERT_TRUE(StartDoc(port, jobId));
    ASSERT_EQ(port->spooledMode, 1u);
    FileSizeLimit limit(c.limit);
    ASSERT_TRUE(limit.ok());
    WriteJob(port, data, c.block);  // with small blocks a later WritePort fails
    EXPECT_FALSE(EndDocPort(port));
    EXPECT_FALSE(port->status & (kPortStartDoc | kPortSpoolError));
    std::vector<PeerConnection> connections;
    ASSERT_TRUE(ConnectionsBeforeProbe(peer, &connections));
    for (const PeerConnection& connection : connections) {
      EXPECT_EQ(connection.end, PeerEnd::kError);
      EXPECT_EQ(connection.error, ECONNRESET);
      // After the command that opens the job, no control file is announced.
      for (size_t part = 1; part < connection.parts.size(); ++part) {
        EXPECT_FALSE(connection.parts[part].starts_with("\x02")) << connection.parts[part];
      }
    }
  }
}

}  // namespace
