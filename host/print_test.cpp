// Tests of harbrane print, jobs, cancel, pause, resume and printer add, each command run as a
// process of its own against real peers on loopback.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/print_fixture.h"
#include "host/spooler_store.h"
#include "platform/registry.h"
#include "platform/spool_folder.h"
#include "platform/text.h"
#include "testing/background_program.h"
#include "testing/fault_peer.h"
#include "testing/run_program.h"
#include "testing/sha256.h"
#include "testing/socat_sink.h"
#include "testing/temp_dir.h"
#include "testing/test_data.h"

namespace {

// Checks the commands from outside: a test adds a port that leads to a listening peer, runs a
// command, and compares its exit status and output with what the peer received and what the queue
// still holds. The test process and the commands work on the same registry, so a printer or job
// made here through the spooler calls shows up in a command's output, and the other way round.
// Tests that act on a job in mid-print first block it on a peer that does not read, then run a
// second command with its id.
TEST_F(Print, DocumentsArriveByteForByteThroughARawPort) {
  ASSERT_TRUE(HaveSocat()) << "socat is not installed (package socat): run scripts/setup.sh";
  // The sizes sit on block edges: 16384 bytes from standard input fill one kPrintBlockSize read
  // exactly, so the next read finds the end, and 16385 is one byte more. 64 MiB is 256 ranges of
  // kPrintFileBlockSize when the file is handed over by ranges.
  struct Case {
    size_t size;
    bool fromStdin;
  } cases[] = {{1, false}, {16384, true}, {16385, false}, {64 * 1024 * 1024, false}};
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    SocatSink sink(dir_.file("received" + std::to_string(++index)));
    ASSERT_TRUE(sink.ok());
    const std::string port = "RAW" + std::to_string(index);
    AddRawPort(port, sink.port());
    const std::string data = PatternedBytes(c.size, unsigned(c.size));
    ProgramResult printed =
        c.fromStdin ? Harbrane({"print", "--port", port, "-"}, {}, data)
                    : Harbrane({"print", "--port", port, WriteDocument("doc.bin", data)});
    EXPECT_EQ(printed.status, 0) << printed.err;
    EXPECT_EQ(printed.err, "") << "no progress line when standard error is not a terminal";
    // The print can exit before the receiver has written out its last bytes, so the receiver is
    // waited for before its file is hashed.
    EXPECT_EQ(sink.Wait(), 0);
    EXPECT_EQ(Sha256OfFile(sink.path()), Sha256Hex(data));
  }
  // The finished jobs have left the queue; each port got a printer of its name.
  EXPECT_EQ(Harbrane({"jobs"}).out, kJobsHeader);
  SpoolerPrinter printer;
  ASSERT_TRUE(FindSpoolerPrinter(u"RAW1", &printer));
  EXPECT_EQ(printer.port, u"RAW1");
}

// A file of size 0 gives a count of 0 on the first pass, so the hand-over ends as whole without
// one WritePort call. StartDocPort and EndDocPort still run, and the test requires that they open
// no connection.
TEST_F(Print, AnEmptyDocumentSendsNothingAndSucceeds) {
  FaultPeer peer(PeerScript{});
  ASSERT_TRUE(peer.ok());
  AddRawPort("RAW1", peer.port());
  ProgramResult printed = Harbrane({"print", "--port", "RAW1", WriteDocument("empty", "")});
  EXPECT_EQ(printed.status, 0) << printed.err;
  EXPECT_TRUE(peer.Connections().empty());
}

TEST_F(Print, AJobThatDoesNotReachThePrinterFails) {
  // A port on which nothing listens: the connection is refused, and the question whether to
  // start the job again is answered Cancel when nobody is at the screen.
  {
    // The key lives in a scope of its own, so it is let go before the print process starts and
    // reads the value.
    RegKey key;
    ASSERT_EQ(CreateRegKey(HKEY_LOCAL_MACHINE,
                           u"System\\CurrentControlSet\\Control\\Print\\Monitors\\Harbrane Port",
                           KEY_ALL_ACCESS, key.put(), nullptr),
              ERROR_SUCCESS);
    const DWORD cancel = 0;
    ASSERT_EQ(SetRegValue(key.get(), u"UnattendedRetryMessage", REG_DWORD, &cancel, sizeof(cancel)),
              ERROR_SUCCESS);
  }
  PeerScript refusing;
  refusing.kind = PeerKind::kRefuse;
  FaultPeer peer(refusing);
  ASSERT_TRUE(peer.ok());
  AddRawPort("RAW1", peer.port());
  ProgramResult printed =
      Harbrane({"print", "--port", "RAW1", WriteDocument("doc", PatternedBytes(50000, 1))});
  // The wording tells which step failed: "did not reach the printer" belongs to kNotReached, where
  // the port took every block and EndDocPort then failed. A block refused by WritePort would read
  // "did not take all of" instead.
  EXPECT_EQ(printed.status, 1);
  EXPECT_NE(printed.err.find("did not reach the printer"), std::string::npos) << printed.err;
  EXPECT_EQ(Harbrane({"jobs"}).out, kJobsHeader);
}

TEST_F(Print, TheJobCarriesUserTitleAndDataTypeToAnLpdQueue) {
  PeerScript lpd;
  lpd.kind = PeerKind::kLpd;
  // The peer's five reads follow the order of an LPD exchange: the queue command, the data file's
  // header, the data, the control file's header, the control file. A kAnnounced read takes its
  // length from the header line before it, so the steps can't be reordered.
  lpd.lpd = {{LpdRead::kLine, 0},
             {LpdRead::kLine, 0},
             {LpdRead::kAnnounced, 0},
             {LpdRead::kLine, 0},
             {LpdRead::kAnnounced, 0}};
  FaultPeer peer(lpd);
  ASSERT_TRUE(peer.ok());
  ProgramResult added =
      Harbrane({"add-port", "lpr", "--name", "LPR1", "--host", "127.0.0.1", "--queue", "lp"});
  ASSERT_EQ(added.status, 0) << added.err;
  const std::string data = PatternedBytes(40000, 7);
  ProgramResult printed = Harbrane({"print", "--port", "LPR1", "--user", "carol", "--title",
                                    "Q3 plan", WriteDocument("d", data)},
                                   {"HARBRANE_LPD_PORT=" + std::to_string(peer.port())});
  // Without the right to bind ports 721-731, PrintDocument returns before it queues anything, and
  // its message contains "reserved". That is a limit of the machine and not a failure, so the test
  // is skipped; other errors fall through to the assertion below.
  if (printed.status != 0 && printed.err.find("reserved") != std::string::npos) {
    GTEST_SKIP() << "LPR needs the reserved source ports: " << printed.err;
  }
  ASSERT_EQ(printed.status, 0) << printed.err;
  PeerConnection connection = peer.WaitForEnd(0);
  ASSERT_EQ(connection.parts.size(), 5u);
  EXPECT_EQ(connection.parts[0], "\x02lp\n");
  // The literal is split after \x03 because a hex escape takes every hex digit that follows:
  // written in one piece, the 40000 would become part of the escape.
  EXPECT_TRUE(
      connection.parts[1].starts_with("\x03"
                                      "40000 dfA"))
      << "the whole size announced";
  // LPD ends a file's bytes with one zero byte that the announced 40000 does not count, so this
  // part is 40001 bytes long.
  EXPECT_EQ(connection.parts[2], data + std::string(1, '\0'));
  // In the control file the P line carries the user and the J line the title. Searching for both
  // as one string also fixes their order.
  EXPECT_NE(connection.parts[4].find("\nPcarol\nJQ3 plan\n"), std::string::npos)
      << connection.parts[4];
}

TEST_F(Print, APausedJobHoldsUntilResumedAndThenArrivesWhole) {
  PeerScript stuck;
  stuck.kind = PeerKind::kNeverRead;
  stuck.receiveBuffer = 4096;
  FaultPeer peer(stuck);
  ASSERT_TRUE(peer.ok());
  AddRawPort("RAW1", peer.port());
  // 8 MiB is far more than the connection buffers with a 4096-byte receive buffer, so the print is
  // still in the middle of the document when the pause arrives.
  const std::string data = PatternedBytes(8 * 1024 * 1024, 9);
  std::unique_ptr<Background> print;
  DWORD id = StartBlockedPrint(&print, "RAW1", WriteDocument("doc", data));
  ASSERT_NE(id, 0u) << print->err();
  ASSERT_TRUE(peer.WaitForConnections(1));

  ProgramResult paused = Harbrane({"pause", std::to_string(id)});
  ASSERT_EQ(paused.status, 0) << paused.err;
  EXPECT_NE(JobsLine(id).find("paused"), std::string::npos) << JobsLine(id);
  // The print looks at its job between blocks once 200 ms of real time have passed since
  // its last look, and it has no way to tell that it saw the pause. Its last look before
  // the pause lies before this point, so once 300 ms have passed here its next block
  // boundary sees the pause, however busy the machine is: the wait is a lower bound, not a
  // guess. Then the printer reads again, but only what was already on its way arrives.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  peer.StartReading();
  uint64_t received = 0;
  // Waits until the byte count has stood still for ten rounds of 50 ms, about half a second.
  // Counts of 4096, 8192, 8192 give still = 0, 0, 1, and any growth starts the count again. The
  // limit of 2000 rounds, 100 seconds or more, ends the loop if bytes keep coming.
  for (int still = 0, round = 0; still < 10 && round < 2000; ++round) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    uint64_t now = peer.Connections().at(0).bytes;
    still = now == received ? still + 1 : 0;
    received = now;
  }
  // Fewer bytes than the document, together with a process that still runs, shows that the job is
  // held and has neither finished nor failed.
  EXPECT_LT(received, data.size());
  EXPECT_TRUE(print->running());

  ProgramResult resumed = Harbrane({"resume", std::to_string(id)});
  ASSERT_EQ(resumed.status, 0) << resumed.err;
  EXPECT_EQ(print->Wait(), 0) << print->err();
  PeerConnection connection = peer.WaitForEnd(0);
  // An orderly end of the connection marks a complete job; the cancelled job in the next test ends
  // in a reset instead.
  EXPECT_EQ(connection.end, PeerEnd::kEof);
  EXPECT_EQ(connection.sha256, Sha256Hex(data));
}

TEST_F(Print, ACancelledJobStopsItsBlockedSendAndFails) {
  PeerScript stuck;
  stuck.kind = PeerKind::kNeverRead;
  stuck.receiveBuffer = 4096;
  FaultPeer peer(stuck);
  ASSERT_TRUE(peer.ok());
  AddRawPort("RAW1", peer.port());
  std::unique_ptr<Background> print;
  DWORD id = StartBlockedPrint(&print, "RAW1", WriteDocument("doc", PatternedBytes(8 << 20, 3)));
  ASSERT_NE(id, 0u) << print->err();
  // The cancel has to meet a job that is already sending. Without this wait it could come before
  // the connection, and there would be no reset to observe.
  ASSERT_TRUE(peer.WaitForConnections(1));

  ProgramResult cancelled = Harbrane({"cancel", std::to_string(id)});
  ASSERT_EQ(cancelled.status, 0) << cancelled.err;
  // Within a few 15-second slices of the fast clock.
  EXPECT_EQ(print->Wait(30000), 1);
  EXPECT_NE(print->err().find("job " + std::to_string(id) + " was cancelled"), std::string::npos)
      << print->err();
  // The peer reads only after the print has ended. If it read earlier, the blocked send could move
  // on and the document might be complete before the cancel took effect.
  peer.StartReading();
  EXPECT_EQ(peer.WaitForEnd(0).end, PeerEnd::kError) << "the connection was reset";
  EXPECT_EQ(Harbrane({"jobs"}).out, kJobsHeader);
}

TEST_F(Print, AJobOfAVanishedPrintIsStaleAndCancelRemovesIt) {
  PeerScript stuck;
  stuck.kind = PeerKind::kNeverRead;
  stuck.receiveBuffer = 4096;
  FaultPeer peer(stuck);
  ASSERT_TRUE(peer.ok());
  AddRawPort("RAW1", peer.port());
  std::unique_ptr<Background> print;
  DWORD id = StartBlockedPrint(&print, "RAW1", WriteDocument("doc", PatternedBytes(8 << 20, 4)));
  ASSERT_NE(id, 0u) << print->err();
  // A killed process runs no destructors, so QueuedJob does not delete the record and the job
  // stays in the queue without an owner.
  print->Kill();

  std::string line = JobsLine(id);
  EXPECT_TRUE(line.ends_with("\tstale\t")) << line;
  ProgramResult paused = Harbrane({"pause", std::to_string(id)});
  EXPECT_EQ(paused.status, 1);
  EXPECT_NE(paused.err.find("stale"), std::string::npos) << paused.err;
  // No print is left to notice a deleting bit, so cancel has to remove the record itself; the
  // empty JobsLine below confirms that it did.
  ProgramResult cancelled = Harbrane({"cancel", std::to_string(id)});
  EXPECT_EQ(cancelled.status, 0) << cancelled.err;
  EXPECT_EQ(JobsLine(id), "");
}

TEST_F(Print, JobsListsEveryJobWithItsStatusWords) {
  ASSERT_TRUE(AddSpoolerPrinter(u"Office", u"RAW1", 0));
  DWORD first = CreateSpoolerJob(u"Office", u"dave", u"notes\tv2\n.txt", u"RAW");
  DWORD second = CreateSpoolerJob(u"Office", u"erin", u"photo.jpg", u"RAW");
  DWORD third = CreateSpoolerJob(u"Office", u"fred", u"plan", u"RAW");
  ASSERT_TRUE(first && second && third);
  // Five billion does not fit in 32 bits, and the list must still show it in full. PrintDocument
  // would refuse such a size, so the job is made directly in the store.
  ASSERT_TRUE(SetSpoolerJobSize(first, 5'000'000'000ull));
  // The second argument holds the bits to set and the third those to clear. A new job starts as
  // spooling, as the first one's line shows, so that bit is cleared here to leave just paused and
  // printing.
  ASSERT_TRUE(
      SetSpoolerJobStatus(second, JOB_STATUS_PAUSED | JOB_STATUS_PRINTING, JOB_STATUS_SPOOLING));
  ASSERT_TRUE(
      SetSpoolerJobStatus(third, JOB_STATUS_DELETING | JOB_STATUS_PRINTED, JOB_STATUS_SPOOLING));
  // Stored texts are escaped: neither a field nor the terminal takes their control characters.
  ASSERT_TRUE(SetSpoolerJobStatusText(second, u"Printer \\\\lab\x1b[2J offline\u0085"));
  // Each line has eight fields separated by tabs, the last two being the stale mark and the status
  // text. Both are empty for the first job, so its line ends in two tabs.
  ProgramResult jobs = Harbrane({"jobs"});
  ASSERT_EQ(jobs.status, 0) << jobs.err;
  // This test process owns the jobs and runs: none of them is stale.
  EXPECT_EQ(jobs.out,
            kJobsHeader + std::to_string(first) +
                "\tOffice\tdave\tnotes\\tv2\\n.txt\t5000000000\tspooling\t\t\n" +
                std::to_string(second) +
                "\tOffice\terin\tphoto.jpg\t0\tpaused,printing\t\tPrinter \\\\\\\\lab\\x1b[2J "
                "offline\\u0085\n" +
                std::to_string(third) + "\tOffice\tfred\tplan\t0\tdeleting,printed\t\t\n");
}

TEST_F(Print, RefusalsNameWhatIsUnknown) {
  FaultPeer peer(PeerScript{});
  ASSERT_TRUE(peer.ok());
  AddRawPort("RAW1", peer.port());
  AddRawPort("RAW2", peer.port());
  // Office is tied to RAW2 so that printing to it through RAW1 gives the mismatch case below.
  ASSERT_EQ(Harbrane({"printer", "add", "Office", "--port", "RAW2"}).status, 0);
  const std::string doc = WriteDocument("doc", "x");
  // A sparse document of 4 GiB: its size no longer fits the job's 32-bit byte counts.
  const std::string huge = WriteDocument("huge", "");
  // This is 4294967296 bytes, one more than kLargestJob. The size from fstat is enough for the
  // refusal, so none of it is read.
  ASSERT_EQ(truncate(huge.c_str(), off_t{1} << 32), 0);
  // Status 2 stands for a command line that can't be accepted, such as a missing option or a
  // malformed id, and status 1 for a well-formed command that could not be carried out.
  struct Case {
    std::vector<std::string> arguments;
    int status;
    const char* says;
  } cases[] = {
      {{"print", "--port", "NOPE", doc}, 1, "unknown port \"NOPE\""},
      {{"print", "--port", "RAW1", "--printer", "Nobody", doc}, 1, "unknown printer \"Nobody\""},
      {{"print", "--port", "RAW1", "--printer", "Office", doc}, 1, "prints to port \"RAW2\""},
      {{"print", "--port", "RAW1", dir_.file("missing")}, 1, "No such file or directory"},
      {{"print", "--port", "RAW1", dir_.path()}, 1, "Is a directory"},
      {{"print", "--port", "RAW1", huge}, 1, "4 GiB or larger"},
      {{"print", doc}, 2, "--port is required"},
      {{"print", "--port", "RAW1"}, 2, "usage: harbrane print"},
      {{"printer", "add", "Lab", "--port", "NOPE"}, 1, "unknown port \"NOPE\""},
      {{"printer", "add", "Lab"}, 2, "--port is required"},
      {{"cancel", "424242"}, 1, "unknown job 424242"},
      {{"pause", "12x"}, 2, "bad job id \"12x\""},
      {{"resume"}, 2, "usage: harbrane resume ID"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    ProgramResult result = Harbrane(c.arguments);
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
  }
  EXPECT_TRUE(peer.Connections().empty()) << "no refused print reached the printer";
  // The refused prints fail before CreateSpoolerJob, so no record is left. A printer named RAW1
  // does remain, since ChoosePrinter adds it before the document is opened.
  EXPECT_EQ(Harbrane({"jobs"}).out, kJobsHeader);
}

TEST_F(Print, PrinterAddKeepsBidirectionalSupport) {
  // Nothing is printed here, so the port only has to exist and its number is never connected to.
  AddRawPort("RAW1", 9);
  // The port is named in lower case on purpose: the name has to match RAW1 without regard to case.
  ASSERT_EQ(Harbrane({"printer", "add", "Office", "--port", "raw1", "--bidi"}).status, 0);
  ASSERT_EQ(Harbrane({"printer", "add", "Lab", "--port", "RAW1"}).status, 0);
  SpoolerPrinter office;
  SpoolerPrinter lab;
  ASSERT_TRUE(FindSpoolerPrinter(u"Office", &office));
  ASSERT_TRUE(FindSpoolerPrinter(u"Lab", &lab));
  EXPECT_EQ(office.attributes, DWORD{PRINTER_ATTRIBUTE_ENABLE_BIDI});
  EXPECT_EQ(lab.attributes, 0u);
}

TEST_F(Print, ProgressShowsOnATerminalOnly) {
  ASSERT_TRUE(HaveSocat()) << "socat is not installed (package socat): run scripts/setup.sh";
  SocatSink sink(dir_.file("received"));
  ASSERT_TRUE(sink.ok());
  AddRawPort("RAW1", sink.port());
  // A pseudo-terminal stands in for the screen: the print writes to one end and the test reads the
  // other. O_NOCTTY keeps it from becoming the test's controlling terminal.
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  const std::string data = PatternedBytes(3 * 1024 * 1024, 5);
  Background print(Program(), WithRegistry({"print", "--port", "RAW1", WriteDocument("d", data)}),
                   {}, dir_.file("tty"), terminal);
  // With the test's own copy closed, the print holds the terminal end alone, so reads on the
  // master stop yielding data once it exits.
  close(terminal);
  // Read what the terminal shows until the print ends.
  std::string shown;
  Steady::time_point deadline = Steady::now() + std::chrono::seconds(60);
  while (Steady::now() < deadline) {
    pollfd entry{master, POLLIN, 0};
    if (poll(&entry, 1, 50) > 0) {
      char buffer[512];
      ssize_t count = read(master, buffer, sizeof(buffer));
      if (count > 0) shown.append(buffer, size_t(count));
      // A failed or empty read ends the loop only when the print is gone. While it runs, reading
      // must go on, as a full terminal buffer would block its progress output.
      if (count <= 0 && !print.running()) break;
    } else if (!print.running()) {
      break;
    }
  }
  close(master);
  EXPECT_EQ(print.Wait(), 0);
  // However fast the print is, the forced update at the end of the hand-over skips the 250 ms
  // limit, so the full count is drawn: 3145728 bytes format as "3.0 MiB".
  EXPECT_NE(shown.find("3.0 MiB of 3.0 MiB"), std::string::npos) << shown;
  EXPECT_NE(shown.find("/s"), std::string::npos) << shown;
  EXPECT_EQ(sink.Wait(), 0);
  EXPECT_EQ(Sha256OfFile(sink.path()), Sha256Hex(data));
}

TEST_F(Print, FirstJobsOfManySpoolersAtOnceAllArrive) {
  // Every registry is a spooler of its own whose first job is job 1; their spool files
  // must not meet.
  constexpr int kSpoolers = 16;
  std::vector<std::unique_ptr<SocatSink>> sinks;
  std::vector<std::string> registries;
  const std::string data = PatternedBytes(300000, 5);
  const std::string document = WriteDocument("doc", data);
  // All setup is done before a thread starts. A failed ASSERT returns from the test at once, and
  // destroying a running thread that was not joined would end the process.
  for (int i = 0; i < kSpoolers; ++i) {
    sinks.push_back(std::make_unique<SocatSink>(dir_.file("received" + std::to_string(i))));
    ASSERT_TRUE(sinks.back()->ok()) << "socat is missing (package socat)";
    registries.push_back(dir_.file("spooler" + std::to_string(i) + ".db"));
    ProgramResult added = RunProgram(
        Program(), {"--registry", registries.back(), "add-port", "raw", "--name", "R", "--host",
                    "127.0.0.1", "--port-num", std::to_string(sinks.back()->port())});
    ASSERT_EQ(added.status, 0) << added.err;
  }
  // Sized in advance so that each thread writes its own element: the vector never grows under them
  // and needs no lock.
  std::vector<ProgramResult> printed(kSpoolers);
  std::vector<std::thread> prints;
  for (int i = 0; i < kSpoolers; ++i) {
    // The index is captured by value because the loop changes it while earlier threads still run;
    // the rest is shared by reference and outlives them through the joins.
    prints.emplace_back([&, i] {
      printed[i] =
          RunProgram(Program(), {"--registry", registries[i], "print", "--port", "R", document});
    });
  }
  for (std::thread& print : prints) print.join();
  for (int i = 0; i < kSpoolers; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(printed[i].status, 0) << printed[i].err;
    EXPECT_EQ(sinks[i]->Wait(), 0);
    EXPECT_EQ(Sha256OfFile(sinks[i]->path()), Sha256Hex(data));
  }
}

TEST_F(Print, AJobThatCannotStartSaysWhy) {
  // A link planted where the first job's spool file goes.
  SocatSink sink(dir_.file("received"));
  ASSERT_TRUE(sink.ok()) << "socat is missing (package socat)";
  AddRawPort("RAW1", sink.port());
  char16_t folder[1024];
  ASSERT_GT(GetTempPathW(1024, folder), 0u);
  std::string spoolFile = NativePathFromWide(folder) + "/~ZUL001.PRN";
  // The link's target does not exist, so a print that followed the link would create it. That is
  // how the last check can tell.
  ASSERT_EQ(symlink(dir_.file("elsewhere").c_str(), spoolFile.c_str()), 0) << spoolFile;
  ProgramResult printed = Harbrane({"print", "--port", "RAW1", WriteDocument("doc", "page")});
  // Removed before the checks, so that the link is gone whatever they find and can't block a later
  // job 1 that uses the same folder.
  unlink(spoolFile.c_str());
  EXPECT_EQ(printed.status, 1);
  EXPECT_EQ(printed.err,
            "harbrane: port \"RAW1\" could not start job 1: access is denied (a file or folder "
            "that is another user's, not what it should be, or a link)\n");
  EXPECT_FALSE(std::ifstream(dir_.file("elsewhere")).good()) << "the link was followed";
}

}  // namespace
