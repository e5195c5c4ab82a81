// Tests of the job pipeline: mode choice, spool files, StartDocPort and EndDocPort, the
// job-check thread and the waits on a paused job.
#include "core/job_pipeline.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <future>
#include <optional>
#include <string>

#include "core/job_test_support.h"
#include "core/port_list.h"
#include "core/port_test_support.h"
#include "core/registry_store.h"
#include "core/unattended_policy.h"
#include "email/smtp_port.h"
#include "ipp/ipp_port.h"
#include "platform/file.h"
#include "platform/registry.h"
#include "platform/spool_folder.h"
#include "platform/sync.h"
#include "transport/lpr_port.h"
#include "transport/raw_port.h"

namespace {

// The name keeps only the job id modulo 1000, padded to three digits, so ids 5 and 1005 both give
// 005 and two such jobs share one file name.
TEST_F(JobPipeline, SpoolFileNamesShareTheLastThreeDigitsOfTheJobId) {
  char16_t folder[kSpoolPathLength];
  ASSERT_TRUE(GetSpoolDir(folder, kSpoolPathLength));
  std::u16string dir = folder;
  ASSERT_FALSE(dir.empty());
  EXPECT_NE(dir.back(), u'\\');
  EXPECT_NE(dir.back(), u'/');
  // GetSpoolDir must name the same folder as GetSpoolFolderPath once its wide form is converted to
  // a native path; code that uses either one then finds the same files.
  EXPECT_EQ(NativePathFromWide(folder), GetSpoolFolderPath());
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test: the spool folder has to lie inside the fixture's own temporary folder.
  EXPECT_EQ(GetSpoolFolderPath().rfind(tmp_.path() + "/harbrane-spool-", 0), 0u);

  char16_t name5[kSpoolPathLength];
  char16_t name1005[kSpoolPathLength];
  char16_t name12345[kSpoolPathLength];
  ASSERT_TRUE(GetSpoolFileName(name5, kSpoolPathLength, folder, 5));
  ASSERT_TRUE(GetSpoolFileName(name1005, kSpoolPathLength, folder, 1005));
  ASSERT_TRUE(GetSpoolFileName(name12345, kSpoolPathLength, folder, 12345));
  EXPECT_EQ(std::u16string(name5), dir + u"\\~ZUL005.PRN");
  EXPECT_EQ(std::u16string(name1005), std::u16string(name5));
  // 12345 % 1000 = 345, which fills the three digits without padding.
  EXPECT_EQ(std::u16string(name12345), dir + u"\\~ZUL345.PRN");
  // A buffer too small is refused, not cut.
  char16_t small[8];
  // The bare name ~ZUL005.PRN already has 11 characters, so 8 cannot hold it even before the
  // folder, the separator and the terminator are counted.
  EXPECT_FALSE(GetSpoolFileName(small, 8, folder, 5));
}

// The choice between direct and spooled mode, from the kind, the port's settings, the
// printer and the job, as StartDocPort reads them.
TEST_F(JobPipeline, DirectOrSpooledModeByKindSettingsAndJob) {
  // The fields from protocol to attributes are set up before the job starts; the last three are
  // what the port must show right after StartDoc. The job size is not in the table because it is
  // 4321 for each row.
  struct Case {
    const char* what;
    DWORD protocol;
    std::initializer_list<std::pair<const char16_t*, DWORD>> values;
    const char16_t* datatype;
    DWORD status;
    DWORD attributes;
    DWORD spooledMode;
    // Either 0, when no byte count is announced, or the 4321 bytes that the spooler reports as the
    // job's size.
    DWORD bytesToDeliver;
    // Separate from the mode: the direct RAW and LPR rows still expect an open spool file, while
    // the direct IPP rows expect none.
    bool spoolFile;
  } cases[] = {
      {"RAW is direct without non-spool",
       kProtocolRaw,
       {},
       u"RAW",
       JOB_STATUS_SPOOLING,
       0,
       0,
       0,
       true},
      {"RAW is direct with any data type",
       kProtocolRaw,
       {{u"NonSpool", 1}},
       u"NT EMF 1.008",
       0,
       0,
       0,
       0,
       true},
      {"e-mail is always spooled",
       kProtocolSmtp,
       {{u"NonSpool", 1}},
       u"RAW",
       JOB_STATUS_SPOOLING,
       0,
       1,
       0,
       true},
      {"LPR without a byte count is direct",
       kProtocolLpr,
       {{u"NonByteCount", 1}},
       u"NT EMF 1.008",
       0,
       0,
       0,
       0,
       true},
      {"LPR non-spool RAW spooling is direct with the size",
       kProtocolLpr,
       {{u"NonSpool", 1}},
       u"RAW",
       JOB_STATUS_SPOOLING,
       0,
       0,
       4321,
       true},
      {"the data type is compared without case",
       kProtocolLpr,
       {{u"NonSpool", 1}},
       u"raw",
       JOB_STATUS_SPOOLING,
       0,
       0,
       4321,
       true},
      {"LPR non-spool with another data type is spooled",
       kProtocolLpr,
       {{u"NonSpool", 1}},
       u"NT EMF 1.008",
       JOB_STATUS_SPOOLING,
       0,
       1,
       0,
       true},
      {"LPR non-spool needs the status exactly spooling",
       kProtocolLpr,
       {{u"NonSpool", 1}},
       u"RAW",
       JOB_STATUS_SPOOLING | JOB_STATUS_PRINTING,
       0,
       1,
       0,
       true},
      {"LPR non-spool with bidirectional support is spooled",
       kProtocolLpr,
       {{u"NonSpool", 1}},
       u"RAW",
       JOB_STATUS_SPOOLING,
       PRINTER_ATTRIBUTE_ENABLE_BIDI,
       1,
       0,
       true},
      {"LPR without non-spool is spooled",
       kProtocolLpr,
       {},
       u"RAW",
       JOB_STATUS_SPOOLING,
       0,
       1,
       0,
       true},
      {"IPP chunked is direct and keeps no spool file",
       kProtocolIpp,
       {{u"Chunked", 1}},
       u"NT EMF 1.008",
       0,
       0,
       0,
       0,
       false},
      {"IPP non-spool RAW spooling is direct with the size",
       kProtocolIpp,
       {{u"NonSpool", 1}},
       u"RAW",
       JOB_STATUS_SPOOLING,
       0,
       0,
       4321,
       false},
      {"IPP otherwise is spooled", kProtocolIpp, {}, u"RAW", JOB_STATUS_SPOOLING, 0, 1, 0, true},
  };
  DWORD jobId = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Raised before use, so the 13 rows run as jobs 41 to 53, each with its own port (PORT41 and
    // so on) and its own spool file name.
    ++jobId;
    std::u16string name = u"PORT" + WideFromUtf8(std::to_string(jobId));
    IniPort* port = AddPort(name, c.protocol, c.values);
    ASSERT_TRUE(port);
    // The attributes have to be in place before StartDoc, which opens the printer and keeps its
    // attributes word in the port.
    spooler_.AddPrinter(kPrinter, c.attributes);
    TestJob job;
    job.datatype = c.datatype;
    job.status = c.status;
    job.size = 4321;
    job.user = u"bob";
    job.document = u"plan.pdf";
    spooler_.AddJob(jobId, job);
    // Answering the bidirectional warning is not what this test is about.
    if (c.attributes) {
      // Only the row with bidirectional support gets here. The value must be stored before
      // StartDoc, because a missing value counts as permission to warn.
      DWORD dontWarn = 1;
      std::u16string key = PortKeyPath(name);
      ASSERT_TRUE(WriteRegistry(key.c_str(), u"ChkBIDIError", &dontWarn, 4, REG_DWORD));
    }

    ASSERT_TRUE(StartDoc(port, jobId));
    EXPECT_EQ(port->spooledMode, c.spooledMode);
    EXPECT_EQ(port->bytesToDeliver, c.bytesToDeliver);
    // A port without a spool file holds INVALID_HANDLE_VALUE, not null, so the comparison has to
    // be made with that value.
    EXPECT_EQ(port->spoolFile != INVALID_HANDLE_VALUE, c.spoolFile);
    EXPECT_EQ(port->jobId, jobId);
    EXPECT_TRUE(StatusOf(port) & kPortStartDoc);
    EXPECT_EQ(port->printerAttributes, c.attributes);
    if (c.protocol == kProtocolRaw || c.protocol == kProtocolSmtp) {
      EXPECT_EQ(port->userName, nullptr) << "these kinds never read the job";
    } else {
      ASSERT_TRUE(port->userName);
      EXPECT_EQ(std::u16string(port->userName), u"bob");
      ASSERT_TRUE(port->documentName);
      EXPECT_EQ(std::u16string(port->documentName), u"plan.pdf");
    }
    if (c.protocol == kProtocolSmtp) {
      auto* smtp = static_cast<const SmtpPort*>(port->settings);
      char expected[16];
      // The e-mail job name uses the same modulo as the spool file: the e-mail row is the third,
      // job 43, so SMTP043 is expected.
      std::snprintf(expected, sizeof(expected), "SMTP%03u", jobId % 1000);
      EXPECT_EQ(std::u16string(smtp->jobName), WideFromUtf8(expected));
    }
    // Ending the job inside the loop clears the start and job-check bits and closes the printer,
    // so the count of open printers is back at 0 before the next row begins.
    EndDocPort(port);
    EXPECT_FALSE(StatusOf(port) & (kPortStartDoc | kPortChkJobWant | kPortChkJobRun));
    EXPECT_EQ(spooler_.OpenPrinters(), 0);
  }
}

// The bidirectional-support warning: shown only for a printer that has the support on and a
// port not told to stop warning; answering No cancels the job in the spooler, and the job
// still starts. Nobody is at the screen: the answer is set for the unattended policy.
TEST_F(JobPipeline, BidirectionalWarningIsShownOnlyWhenDueAndNoCancelsTheJob) {
  SetUnattendedPolicyEnabled(true);
  struct Case {
    const char* what;
    DWORD attributes;
    // An empty optional means that the registry value is not written at all, which is a different
    // case from a stored 0; both must lead to the warning.
    std::optional<DWORD> dontWarn;
    // The two rows where no warning is due also carry the answer No. If the warning were shown
    // there by mistake, the job would be cancelled and the row would fail.
    DWORD answer;  // 1 Yes, 0 No
    bool cancelled;
  } cases[] = {
      {"no bidirectional support, no warning", 0, std::nullopt, 0, false},
      {"the port was told not to warn", PRINTER_ATTRIBUTE_ENABLE_BIDI, 1, 0, false},
      {"warned and answered Yes", PRINTER_ATTRIBUTE_ENABLE_BIDI, 0, 1, false},
      {"warned without the value and answered No", PRINTER_ATTRIBUTE_ENABLE_BIDI, std::nullopt, 0,
       true},
  };
  DWORD jobId = 60;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ++jobId;
    std::u16string name = u"BIDI" + WideFromUtf8(std::to_string(jobId));
    IniPort* port = AddPort(name, kProtocolRaw);
    if (c.dontWarn) {
      std::u16string key = PortKeyPath(name);
      ASSERT_TRUE(WriteRegistry(key.c_str(), u"ChkBIDIError", &*c.dontWarn, 4, REG_DWORD));
    }
    {
      RegKey monitor;
      ASSERT_EQ(
          CreateRegKey(HKEY_LOCAL_MACHINE, gszMonitorKey, KEY_ALL_ACCESS, monitor.put(), nullptr),
          ERROR_SUCCESS);
      ASSERT_EQ(SetRegValue(monitor.get(), kUnattendedBidi, REG_DWORD, &c.answer, 4),
                ERROR_SUCCESS);
    }
    spooler_.AddPrinter(kPrinter, c.attributes);
    spooler_.AddJob(jobId, TestJob{});
    EXPECT_TRUE(StartDoc(port, jobId));
    // The size is tested first, so the index is never used on an empty list. This has to come
    // before EndDocPort, which may add a command of its own and would make the count wrong.
    EXPECT_EQ(
        spooler_.Commands(jobId).size() == 1 && spooler_.Commands(jobId)[0] == JOB_CONTROL_CANCEL,
        c.cancelled);
    EndDocPort(port);
  }
}

// Both jobs are open at the same time on different ports, so the kept file of job 7 and the
// vanishing file of job 8 are compared under the same conditions.
TEST_F(JobPipeline, EMailSpoolFilesStayAndOthersVanish) {
  IniPort* mail = AddPort(u"MAIL", kProtocolSmtp);
  IniPort* raw = AddPort(u"RAW1", kProtocolRaw);
  spooler_.AddJob(7, TestJob{});
  spooler_.AddJob(8, TestJob{});

  ASSERT_TRUE(StartDoc(mail, 7));
  ASSERT_TRUE(StartDoc(raw, 8));
  auto* smtp = static_cast<const SmtpPort*>(mail->settings);
  EXPECT_EQ(NativePathFromWide(smtp->spoolFilePath), SpoolPath(7));
  BYTE data[] = "a mailed page";
  DWORD written = 0;
  // The size leaves out the terminating null of the literal: 14 bytes in the array, 13 delivered.
  // The file read back later must hold exactly these 13.
  ASSERT_TRUE(WritePort(mail, data, sizeof(data) - 1, &written));
  EXPECT_EQ(written, sizeof(data) - 1);
  EXPECT_EQ(mail->bytesSpooled, sizeof(data) - 1);
  // The RAW job's file has no name from the start: it lives in its handle only.
  EXPECT_NE(raw->spoolFile, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(Exists(SpoolPath(8)));

  EndDocPort(mail);
  EndDocPort(raw);
  EXPECT_EQ(mail->spoolFile, INVALID_HANDLE_VALUE);
  EXPECT_EQ(raw->spoolFile, INVALID_HANDLE_VALUE);
  // Read only after EndDocPort has closed the handle: the e-mail file must outlive it with its
  // contents whole.
  EXPECT_EQ(ReadAll(SpoolPath(7)), "a mailed page");
  EXPECT_FALSE(Exists(SpoolPath(8)));
  // The spooler heard of both jobs' end.
  EXPECT_EQ(spooler_.Commands(7), std::vector<DWORD>{JOB_CONTROL_SENT_TO_PRINTER});
  EXPECT_EQ(spooler_.Commands(8), std::vector<DWORD>{JOB_CONTROL_SENT_TO_PRINTER});
}

TEST_F(JobPipeline, PlantedSpoolFilesAreRefusedAndTheJobIsNotStarted) {
  IniPort* port = AddPort(u"LPR1", kProtocolLpr);
  spooler_.AddJob(1005, TestJob{});
  const std::string target = tmp_.file("victim");
  { std::ofstream(target) << "keep me"; }
  struct Case {
    const char* what;
    // Returns false when the obstacle could not be set up, which makes the loop skip the row
    // instead of failing it.
    bool (*plant)(const std::string& target, const std::string& path);
  } cases[] = {
      {"symbolic link", [](const std::string& t,
                           const std::string& p) { return symlink(t.c_str(), p.c_str()) == 0; }},
      {"file of another user",
       [](const std::string&, const std::string& p) {
         // The file is created before the check for root, so without root it is left behind under
         // the caller's own user and the loop has to remove it.
         std::ofstream(p) << "theirs";
         return geteuid() == 0 && chown(p.c_str(), 65534, 65534) == 0;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string planted = SpoolPath(1005);
    if (!c.plant(target, planted)) {
      unlink(planted.c_str());
      continue;  // planting a file of another user needs root
    }
    // A refused spool file must undo the whole start: no start or job-check bit, no file handle
    // and no printer left open.
    EXPECT_FALSE(StartDoc(port, 1005));
    EXPECT_FALSE(StatusOf(port) & (kPortStartDoc | kPortChkJobWant));
    EXPECT_EQ(port->spoolFile, INVALID_HANDLE_VALUE);
    EXPECT_EQ(port->printer, nullptr);
    EXPECT_EQ(spooler_.OpenPrinters(), 0);
    // Unchanged contents show that the link was not followed for writing. The planted entry itself
    // must also still be there, since a refusal does not delete it.
    EXPECT_EQ(ReadAll(target), "keep me");
    EXPECT_TRUE(Exists(planted));
    // Nothing was started, so ending it does nothing.
    EXPECT_TRUE(EndDocPort(port));
    EXPECT_TRUE(spooler_.Commands(1005).empty());
    // The next row plants under the same name, and the final start needs that name to be free.
    unlink(planted.c_str());
  }
  // With the name free again the job starts.
  EXPECT_TRUE(StartDoc(port, 1005));
  EndDocPort(port);
}

TEST_F(JobPipeline, EndWithoutStartAndASecondStartChangeNothing) {
  IniPort* port = AddPort(u"RAW1", kProtocolRaw);
  spooler_.AddJob(3, TestJob{});
  spooler_.AddJob(4, TestJob{});
  EXPECT_TRUE(EndDocPort(port));
  EXPECT_TRUE(spooler_.Commands(3).empty());

  ASSERT_TRUE(StartDoc(port, 3));
  // These handles are noted so that the second start can be shown to have replaced none of them; a
  // replaced handle would leave the first job's file, printer or thread without an owner.
  HANDLE file = port->spoolFile;
  HANDLE printer = port->printer;
  HANDLE thread = port->jobCheckThread;
  // The second start returns TRUE although it is ignored: the port stays with job 3, and job 4
  // gets no command from this port, not even when the port's job ends.
  EXPECT_TRUE(StartDoc(port, 4));
  EXPECT_EQ(port->jobId, 3u);
  EXPECT_EQ(port->spoolFile, file);
  EXPECT_EQ(port->printer, printer);
  EXPECT_EQ(port->jobCheckThread, thread);
  EXPECT_EQ(spooler_.OpenPrinters(), 1);
  EndDocPort(port);
  EXPECT_TRUE(spooler_.Commands(4).empty());
}

TEST_F(JobPipeline, AnUnknownPrinterIsTriedForAMinuteThenTheJobFails) {
  FastClock fast(2000);  // 120 tries of 500 ms pass in about 30 real ms
  IniPort* port = AddPort(u"RAW1", kProtocolRaw);
  // Held in a string that can be changed because StartDocPort takes a non-const name.
  std::u16string printer = u"No such printer";
  EXPECT_FALSE(StartDocPort(port, printer.data(), 9, 1, nullptr));
  EXPECT_FALSE(StatusOf(port) & kPortStartDoc);
  EXPECT_EQ(port->spoolFile, INVALID_HANDLE_VALUE);
}

TEST_F(JobPipeline, JobReadsAreTried120TimesAndSizingSucceedsOnlyWhenSizing) {
  FastClock fast(2000);
  spooler_.AddJob(5, TestJob{});
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(kPrinter, &printer, nullptr));

  DWORD size = 0;
  // Three failures are within the limit of 120 tries, so the fourth read gives the answer and the
  // call still succeeds.
  spooler_.FailJobReads(3);
  EXPECT_TRUE(GetJobInfoSub(printer, 5, nullptr, &size));
  EXPECT_EQ(spooler_.JobReads(), 4) << "three failures, then the sizing answer";
  EXPECT_GE(size, sizeof(JOB_INFO_2W));

  // Room for the structure alone is not enough, because the spooler puts the job's strings behind
  // it in the same buffer. As the size passed is not 0, this is a real read and not a sizing call;
  // it fails but still reports the size needed.
  std::vector<BYTE> small(sizeof(JOB_INFO_2W));
  DWORD smallSize = DWORD(small.size());
  EXPECT_FALSE(GetJobInfoSub(printer, 5, small.data(), &smallSize)) << "too small to read";
  EXPECT_EQ(smallSize, size);

  std::vector<BYTE> buffer(size);
  EXPECT_TRUE(GetJobInfoSub(printer, 5, buffer.data(), &size));
  EXPECT_EQ(reinterpret_cast<JOB_INFO_2W*>(buffer.data())->Status, JOB_STATUS_SPOOLING);

  int before = spooler_.JobReads();
  spooler_.FailJobReads(-1);
  // Back to 0 to make this a sizing call again. Even that must fail when no read ever succeeds,
  // after exactly 120 tries.
  size = 0;
  EXPECT_FALSE(GetJobInfoSub(printer, 5, nullptr, &size));
  EXPECT_EQ(spooler_.JobReads() - before, 120);
  ClosePrinter(printer);
}

TEST_F(JobPipeline, DeletionChecksReadThePolledAndTheCurrentStatus) {
  IniPort* port = AddPort(u"RAW1", kProtocolRaw);
  spooler_.AddJob(6, TestJob{});
  // The printer and job id are set by hand instead of through StartDocPort, so no job-check thread
  // runs and jobStatus changes only where the test writes it.
  ASSERT_TRUE(OpenPrinterW(kPrinter, &port->printer, nullptr));
  port->jobId = 6;

  DWORD status = 0xDEAD;
  EXPECT_TRUE(GetJobStatus(port, &status));
  EXPECT_EQ(status, JOB_STATUS_SPOOLING);
  EXPECT_FALSE(ChkJobStopEx(port));
  spooler_.SetStatus(6, JOB_STATUS_DELETING);
  EXPECT_TRUE(ChkJobStopEx(port));
  EXPECT_FALSE(ChkJobStop(port)) << "the polled status has not seen it yet";
  // The added printing bit shows that deletion is tested as a bit and not by comparing the whole
  // status word.
  port->jobStatus = JOB_STATUS_DELETING | JOB_STATUS_PRINTING;
  EXPECT_TRUE(ChkJobStop(port));

  // A job that can't be read counts as not being deleted, and its status is left alone.
  port->jobId = 999;
  status = 0xDEAD;
  EXPECT_FALSE(GetJobStatus(port, &status));
  EXPECT_EQ(status, 0xDEADu);
  EXPECT_FALSE(ChkJobStopEx(port));
  ClosePrinter(port->printer);
  // With no printer handle there is nothing to ask, so the status read has to report failure.
  port->printer = nullptr;
  EXPECT_FALSE(GetJobStatus(port, &status));
}

TEST_F(JobPipeline, APausedJobHoldsUntilResumedOrDeleted) {
  FastClock fast(300);  // a 15 s wait lasts 50 real ms
  IniPort* port = AddPort(u"RAW1", kProtocolRaw);
  ASSERT_TRUE(OpenPrinterW(kPrinter, &port->printer, nullptr));
  port->jobId = 6;

  EXPECT_TRUE(ChkJobStatus(port, 0));
  EXPECT_TRUE(ChkJobStatus(port, JOB_STATUS_PRINTING));
  // Deletion wins over pause: the call returns 0 at once instead of holding a job that is going
  // away.
  EXPECT_FALSE(ChkJobStatus(port, JOB_STATUS_DELETING | JOB_STATUS_PAUSED));

  // The two ways out of a pause: resumed, which gives 1, and deleted while the paused bit is still
  // set, which gives 0.
  for (DWORD end : {DWORD{JOB_STATUS_PRINTING}, DWORD{JOB_STATUS_DELETING | JOB_STATUS_PAUSED}}) {
    SCOPED_TRACE(end);
    spooler_.AddJob(6, TestJob{JOB_STATUS_PAUSED});
    int before = spooler_.JobReads();
    // ChkJobStatus blocks while the job is paused, so it runs on a thread of its own. The async
    // policy is required: a deferred call would not start until its result was asked for.
    auto held =
        std::async(std::launch::async, [&] { return ChkJobStatus(port, JOB_STATUS_PAUSED); });
    // It looks again after each wait and still holds.
    ASSERT_TRUE(spooler_.WaitFor([&] { return spooler_.JobReads() >= before + 2 * 2; }));
    // A wait of zero only looks at the state: timeout means that the call is still holding the job
    // after those reads.
    EXPECT_EQ(held.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    spooler_.SetStatus(6, end);
    // 20 s is a generous limit in real time; at this clock speed the next look at the status is
    // about 50 ms away.
    ASSERT_EQ(held.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(held.get(), (end & JOB_STATUS_DELETING) ? FALSE : TRUE);
  }
  ClosePrinter(port->printer);
  port->printer = nullptr;
}

TEST_F(JobPipeline, JobCheckThreadPollsWhileTheJobIsOpenAndStopsWhenAsked) {
  FastClock fast(1000);  // a 15 s slice lasts 15 real ms
  IniPort* port = AddPort(u"RAW1", kProtocolRaw);
  spooler_.AddJob(11, TestJob{JOB_STATUS_PRINTING});
  ASSERT_TRUE(OpenPrinterW(kPrinter, &port->printer, nullptr));
  port->jobId = 11;
  {
    SplSemLock lock;
    // Set before the thread is created, because the thread ends when it finds this bit clear. The
    // lock's block closes first, so the lock is not held while the thread starts.
    port->status |= kPortStartDoc;
  }
  ASSERT_TRUE(ChkJobCreateThread(port));
  // The run bit may appear some time after ChkJobCreateThread has returned, so it is waited for
  // and not tested once.
  ASSERT_TRUE(spooler_.WaitFor([&] {
    SplSemLock lock;
    return (port->status & kPortChkJobRun) != 0;
  }));
  EXPECT_TRUE(StatusOf(port) & kPortChkJobWant);

  // Before any transfer (connecting, waiting for an answer) the thread polls as well.
  ASSERT_TRUE(spooler_.WaitFor([&] {
    SplSemLock lock;
    return port->jobStatus == JOB_STATUS_PRINTING;
  }));
  spooler_.SetStatus(11, JOB_STATUS_DELETING);
  // ChkJobStop sees only the polled status, so the deletion shows up after the thread's next poll
  // and not at once.
  ASSERT_TRUE(spooler_.WaitFor([&] { return ChkJobStop(port) == TRUE; }));

  EXPECT_TRUE(ChkJobExitThread(port));
  EXPECT_FALSE(StatusOf(port) & (kPortChkJobWant | kPortChkJobRun));
  EXPECT_EQ(port->jobCheckThread, nullptr);
  EXPECT_EQ(port->jobCheckEvent, nullptr);
  int reads = spooler_.JobReads();
  // 60 s is four polling intervals, about 60 ms of real time here, so a thread still running would
  // have added reads.
  Sleep(60000);
  EXPECT_EQ(spooler_.JobReads(), reads) << "no polling after the thread was stopped";

  // The thread also ends by itself when the job is closed.
  ASSERT_TRUE(ChkJobCreateThread(port));
  ASSERT_TRUE(spooler_.WaitFor([&] {
    SplSemLock lock;
    return (port->status & kPortChkJobRun) != 0;
  }));
  {
    SplSemLock lock;
    // The bit is cleared before the event is signalled, so that the woken thread finds the job
    // closed. Without the signal it would notice only when its 15 s wait ran out.
    port->status &= ~kPortStartDoc;
    SetEvent(port->jobCheckEvent);
  }
  ASSERT_TRUE(spooler_.WaitFor([&] {
    SplSemLock lock;
    return (port->status & (kPortChkJobRun | kPortChkJobWant)) == 0;
  }));
  // Still needed after the thread has ended by itself: it must succeed on a finished thread, and
  // the event has to be gone from the port afterwards.
  EXPECT_TRUE(ChkJobExitThread(port));
  EXPECT_EQ(port->jobCheckEvent, nullptr);
  ClosePrinter(port->printer);
  port->printer = nullptr;
}

}  // namespace
