// Tests of the spooler store: printers, jobs, the spooler calls on them, and other processes.
#include "host/spooler_store.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/text.h"
#include "testing/temp_dir.h"

namespace {

// The fixture's two printers. Tests look them up in other cases, such as "office" or "LAB", and
// expect exactly these spellings back.
const std::u16string kOffice = u"Office";
const std::u16string kOfficePort = u"IP_10.0.0.5";
const std::u16string kLab = u"Lab";

// A buffer that is pointer-aligned, as callers of the spooler give.
struct InfoBuffer {
  // Eight-byte words give the alignment that the pointers in the info structures need. It stays
  // empty when the size query fails, so callers check for that before they cast data().
  std::vector<uint64_t> storage;
  // The size the first call asked for. This, not the size of storage, marks where the packed data
  // must end, since storage is rounded up to whole words.
  DWORD needed = 0;
  // The pointers in a filled structure point back into this same block. Moving the buffer keeps
  // the block and so the pointers; a copy would leave them pointing into the original.
  BYTE* data() { return reinterpret_cast<BYTE*>(storage.data()); }
};

// Runs one spooler query the two-call way, checking on the way that a buffer one byte short
// is refused untouched. Fails the test when a step goes wrong.
template <typename Query>
InfoBuffer FetchInfo(Query query, size_t fixedSize) {
  InfoBuffer buffer;
  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(query(nullptr, 0, &buffer.needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // Strictly greater, because at least one text has to follow the structure. The expectation does
  // not stop the function, so the next line leaves before a senseless size is used.
  EXPECT_GT(buffer.needed, fixedSize);
  if (buffer.needed <= fixedSize) return buffer;

  // One word more than the whole words in needed, so there is always slack behind the data: 70
  // bytes give 70 / 8 + 1 = 9 words, or 72 bytes. The fill pattern makes a stray write visible.
  buffer.storage.assign(buffer.needed / 8 + 1, 0xABABABABABABABABull);
  DWORD needed = 0;
  // One byte short is the tightest case: a query that filled in the structure before it checked
  // the room for the texts would spoil the pattern here.
  EXPECT_FALSE(query(buffer.data(), buffer.needed - 1, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // The refused call has to report the same full size again, not the missing part.
  EXPECT_EQ(needed, buffer.needed);
  // Covers the slack words too, so a write past the stated size is caught as well.
  for (uint64_t word : buffer.storage) EXPECT_EQ(word, 0xABABABABABABABABull);

  EXPECT_TRUE(query(buffer.data(), buffer.needed, &needed));
  return buffer;
}

// A text packed in the buffer: after the structure, char16_t-aligned, ending inside.
::testing::AssertionResult PackedText(InfoBuffer& buffer, size_t fixedSize, const char16_t* text,
                                      const std::u16string& expected) {
  // The checks run from pointer to range to alignment to length, so that the text is read only
  // after its expected extent is known to lie inside the buffer.
  if (!text) return ::testing::AssertionFailure() << "null text";
  const BYTE* at = reinterpret_cast<const BYTE*>(text);
  const BYTE* end = buffer.data() + buffer.needed;
  // A start at the very end is refused too, since even an empty text needs room for its
  // terminator.
  if (at < buffer.data() + fixedSize || at >= end) {
    return ::testing::AssertionFailure() << "text outside the buffer";
  }
  if (reinterpret_cast<uintptr_t>(at) % alignof(char16_t) != 0) {
    return ::testing::AssertionFailure() << "misaligned text";
  }
  // Counts the terminator: "RAW" needs (3 + 1) * 2 = 8 bytes from its start.
  if (at + (expected.size() + 1) * sizeof(char16_t) > end) {
    return ::testing::AssertionFailure() << "text runs past the buffer";
  }
  std::u16string found(text, WideLength(text));
  // The text actually found becomes the failure message, as UTF-8 so that it can be printed.
  if (found != expected) return ::testing::AssertionFailure() << Utf8FromWide(found);
  return ::testing::AssertionSuccess();
}

// The machine name that jobs queued by this process are expected to carry.
std::u16string HostName() {
  char name[256] = {};
  // The last byte is kept out of the call and stays zero, so the name is terminated even if it was
  // cut short.
  gethostname(name, sizeof(name) - 1);
  return WideFromUtf8(name);
}

// Forks a child that is killed (SIGALRM) should it hang, so that no test waits for ever.
pid_t ForkBoundedChild() {
  // Returns as fork does: 0 in the child, its pid in the parent, negative on failure. Only the
  // child gets the alarm, and a child killed by it shows up as -1 in WaitForChild.
  pid_t child = fork();
  if (child == 0) alarm(60);
  return child;
}

// Waits for a child and gives its exit status, -1 when it did not exit normally.
int WaitForChild(pid_t child) {
  int status = 0;
  // A normal exit status lies between 0 and 255, so -1 cannot be mistaken for one.
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Gives each test a store with two printers and no jobs, plus the spooler calls on it. GoogleTest
// builds a new fixture object per test, so printers, jobs and the open handle do not carry over
// through its members. Tests that count printers or jobs rely on nothing else being queued or
// added here.
class SpoolerStoreTest : public RegistryTest {
 protected:
  SpoolerStoreTest() {
    // Expectations rather than assertions, because a fatal assertion returns from the function and
    // cannot be used in a constructor. Office starts with an attribute set so that a later
    // replacement by 0 can be noticed.
    EXPECT_TRUE(AddSpoolerPrinter(kOffice, kOfficePort, PRINTER_ATTRIBUTE_ENABLE_BIDI));
    EXPECT_TRUE(AddSpoolerPrinter(kLab, u"IP_10.0.0.9", 0));
  }

  ~SpoolerStoreTest() override {
    // Runs before the base class is torn down. The handle is null in tests that never called
    // OpenOffice.
    if (office_) spooler_.closePrinter(office_);
  }

  // Opens Office by a differently cased name and keeps the handle for FetchJob and the destructor.
  // Call it once per test: a second call would overwrite the first handle, which would then stay
  // open.
  HANDLE OpenOffice() {
    EXPECT_TRUE(spooler_.openPrinter(u"office", &office_));
    return office_;
  }

  // Fetches a job through the Office handle, with all the buffer checks of FetchInfo. OpenOffice
  // must have run first, or getJob is handed a null handle.
  InfoBuffer FetchJob(DWORD id, DWORD level, size_t fixedSize) {
    return FetchInfo(
        [&](BYTE* buffer, DWORD size, DWORD* needed) {
          return spooler_.getJob(office_, id, level, buffer, size, needed);
        },
        fixedSize);
  }

  // Reads the record from the store directly instead of through getJob, so it also works for jobs
  // on Lab, which the Office handle refuses.
  DWORD JobStatus(DWORD id) {
    SpoolerJob job;
    EXPECT_TRUE(GetSpoolerJob(id, &job));
    return job.status;
  }

  SpoolerFunctions spooler_ = MakeStoreSpoolerFunctions();
  HANDLE office_ = nullptr;
};

// The steps build on one another: the replacement, the added printer and the deletion decide the
// counts checked further down.
TEST_F(SpoolerStoreTest, PrintersAreFoundListedReplacedAndDeletedByAnyCase) {
  SpoolerPrinter printer;
  ASSERT_TRUE(FindSpoolerPrinter(u"OFFICE", &printer));
  EXPECT_EQ(printer.name, kOffice);
  EXPECT_EQ(printer.port, kOfficePort);
  EXPECT_EQ(printer.attributes, PRINTER_ATTRIBUTE_ENABLE_BIDI);

  // Adding again replaces the port and attributes; the first spelling stays.
  ASSERT_TRUE(AddSpoolerPrinter(u"oFFice", u"IP_10.0.0.6", 0));
  ASSERT_TRUE(FindSpoolerPrinter(kOffice, &printer));
  EXPECT_EQ(printer.name, kOffice);
  EXPECT_EQ(printer.port, u"IP_10.0.0.6");
  EXPECT_EQ(printer.attributes, 0u);

  // Case folding must reach beyond ASCII: the lookup below differs from this name in both umlauts
  // as well as in nothing else but their case.
  ASSERT_TRUE(AddSpoolerPrinter(u"Bür\u00f6", u"IP_1", 0));
  EXPECT_TRUE(FindSpoolerPrinter(u"BÜR\u00d6", &printer));
  EXPECT_EQ(printer.name, u"Bür\u00f6");

  std::vector<SpoolerPrinter> printers;
  ASSERT_TRUE(ListSpoolerPrinters(&printers));
  // Three and not four, because adding "oFFice" replaced Office. They come back by name, although
  // Office was the first one added.
  ASSERT_EQ(printers.size(), 3u);
  EXPECT_EQ(printers[0].name, u"Bür\u00f6");
  EXPECT_EQ(printers[1].name, kLab);
  EXPECT_EQ(printers[2].name, kOffice);

  EXPECT_TRUE(DeleteSpoolerPrinter(u"LAB"));
  // The same printer under its own spelling: the deletion by "LAB" has already removed it.
  EXPECT_FALSE(DeleteSpoolerPrinter(kLab));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
  EXPECT_FALSE(FindSpoolerPrinter(kLab, &printer));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
  ASSERT_TRUE(ListSpoolerPrinters(&printers));
  EXPECT_EQ(printers.size(), 2u);

  // An empty name and an empty port fail with different codes, so a caller can tell which argument
  // was wrong.
  EXPECT_FALSE(AddSpoolerPrinter(u"", kOfficePort, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
  EXPECT_FALSE(AddSpoolerPrinter(u"Empty port", u"", 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(SpoolerStoreTest, PrinterWithJobsCannotBeDeleted) {
  DWORD id = CreateSpoolerJob(kLab, u"ann", u"report", u"RAW");
  ASSERT_NE(id, 0u);
  // A single queued job is enough to block the deletion. Once the job's record is gone, the same
  // call succeeds.
  EXPECT_FALSE(DeleteSpoolerPrinter(kLab));
  EXPECT_EQ(GetLastError(), ERROR_BUSY);
  ASSERT_TRUE(DeleteSpoolerJob(id));
  EXPECT_TRUE(DeleteSpoolerPrinter(kLab));
}

TEST_F(SpoolerStoreTest, OpenPrinterKnowsOnlyStoredPrintersAndCloseRefusesStaleHandles) {
  HANDLE printer = nullptr;
  ASSERT_TRUE(spooler_.openPrinter(u"LAB", &printer));
  ASSERT_NE(printer, nullptr);
  EXPECT_TRUE(spooler_.closePrinter(printer));
  // A closed handle has to be recognised as such, so checking for null alone would not do.
  EXPECT_FALSE(spooler_.closePrinter(printer));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(spooler_.closePrinter(nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  // Unknown, empty and null names all count as unknown printers. The cast gives the null the same
  // pointer type as the literals, without which the list would have no single element type.
  for (const char16_t* name : {u"Nowhere", u"", static_cast<const char16_t*>(nullptr)}) {
    // A value that is not null, so that the last check in the loop proves openPrinter itself
    // clears the result on failure.
    printer = reinterpret_cast<HANDLE>(1);
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(spooler_.openPrinter(name, &printer));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
    EXPECT_EQ(printer, nullptr);
  }

  // Once the printer is gone, a handle still open cannot read it.
  ASSERT_TRUE(spooler_.openPrinter(kLab.c_str(), &printer));
  // An open handle does not hold the printer in place; only jobs do, and Lab has none here.
  ASSERT_TRUE(DeleteSpoolerPrinter(kLab));
  BYTE buffer[256];
  DWORD needed = 0;
  // The error names the printer, not the handle: the handle is still open and can be closed
  // normally below.
  EXPECT_FALSE(spooler_.getPrinter(printer, 5, buffer, sizeof(buffer), &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
  EXPECT_TRUE(spooler_.closePrinter(printer));
}

TEST_F(SpoolerStoreTest, GetPrinterLevel5PacksNamesAndReadsFresh) {
  HANDLE printer = OpenOffice();
  auto query = [&](BYTE* buffer, DWORD size, DWORD* needed) {
    return spooler_.getPrinter(printer, 5, buffer, size, needed);
  };
  InfoBuffer buffer = FetchInfo(query, sizeof(PRINTER_INFO_5W));
  // Exactly the structure and two terminated texts, with no padding: (6 + 11 + 2) * 2 = 38 bytes
  // after the structure.
  EXPECT_EQ(buffer.needed, sizeof(PRINTER_INFO_5W) + (kOffice.size() + kOfficePort.size() + 2) * 2);
  // FetchInfo reports failures without ending the test, so this stops it before a null pointer is
  // cast and read.
  ASSERT_FALSE(buffer.storage.empty());
  auto* info = reinterpret_cast<PRINTER_INFO_5W*>(buffer.data());
  EXPECT_TRUE(PackedText(buffer, sizeof(*info), info->pPrinterName, kOffice));
  EXPECT_TRUE(PackedText(buffer, sizeof(*info), info->pPortName, kOfficePort));
  EXPECT_EQ(info->Attributes, PRINTER_ATTRIBUTE_ENABLE_BIDI);
  // Both timeouts are constants of the call; a stored printer has no field for them.
  EXPECT_EQ(info->DeviceNotSelectedTimeout, 15000u);
  EXPECT_EQ(info->TransmissionRetryTimeout, 45000u);

  // A change made since the opening shows at the next call.
  ASSERT_TRUE(AddSpoolerPrinter(kOffice, u"IP_10.0.0.77", 0));
  // Uses the handle opened before the change. The assignment replaces the old block, so info has
  // to be taken from the buffer again before it is used.
  buffer = FetchInfo(query, sizeof(PRINTER_INFO_5W));
  ASSERT_FALSE(buffer.storage.empty());
  info = reinterpret_cast<PRINTER_INFO_5W*>(buffer.data());
  EXPECT_TRUE(PackedText(buffer, sizeof(*info), info->pPortName, u"IP_10.0.0.77"));
  EXPECT_EQ(info->Attributes, 0u);

  DWORD needed = 0;
  // The buffer is big enough for level 5 and the handle is valid, so the level alone can cause the
  // refusal.
  for (DWORD level : {1u, 2u, 4u, 6u}) {
    EXPECT_FALSE(spooler_.getPrinter(printer, level, buffer.data(), buffer.needed, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
  }
  EXPECT_FALSE(spooler_.getPrinter(nullptr, 5, buffer.data(), buffer.needed, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(SpoolerStoreTest, GetJobLevel1FillsTheJobAndItsQueuePosition) {
  OpenOffice();
  // Queued first and on the other printer, so a position counted over all jobs would come out as 3
  // instead of 2 below.
  ASSERT_NE(CreateSpoolerJob(kLab, u"bob", u"other queue", u"RAW"), 0u);
  DWORD first = CreateSpoolerJob(u"OFFICE", u"ann", u"first", u"RAW");
  DWORD second = CreateSpoolerJob(kOffice, u"zoë", u"Quarterly report.pdf", u"NT EMF 1.008");
  ASSERT_NE(first, 0u);
  ASSERT_GT(second, first);

  InfoBuffer buffer = FetchJob(second, 1, sizeof(JOB_INFO_1W));
  ASSERT_FALSE(buffer.storage.empty());
  auto* info = reinterpret_cast<JOB_INFO_1W*>(buffer.data());
  size_t fixed = sizeof(*info);
  EXPECT_EQ(info->JobId, second);
  EXPECT_TRUE(PackedText(buffer, fixed, info->pPrinterName, kOffice));
  EXPECT_TRUE(PackedText(buffer, fixed, info->pMachineName, HostName()));
  EXPECT_TRUE(PackedText(buffer, fixed, info->pUserName, u"zoë"));
  EXPECT_TRUE(PackedText(buffer, fixed, info->pDocument, u"Quarterly report.pdf"));
  EXPECT_TRUE(PackedText(buffer, fixed, info->pDatatype, u"NT EMF 1.008"));
  // Without a status text the pointer is null, not an empty text.
  EXPECT_EQ(info->pStatus, nullptr);
  EXPECT_EQ(info->Status, JOB_STATUS_SPOOLING);
  // Priority is the same for every job checked here; the job record has no field for it.
  EXPECT_EQ(info->Priority, 1u);
  EXPECT_EQ(info->Position, 2u);  // the Lab job does not count
  EXPECT_EQ(info->TotalPages, 0u);
  EXPECT_EQ(info->PagesPrinted, 0u);
}

TEST_F(SpoolerStoreTest, GetJobLevel2AddsSizeAndProcessor) {
  OpenOffice();
  DWORD id = CreateSpoolerJob(kOffice, u"ann", u"letter", u"RAW");
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(SetSpoolerJobSize(id, 123456));

  InfoBuffer buffer = FetchJob(id, 2, sizeof(JOB_INFO_2W));
  ASSERT_FALSE(buffer.storage.empty());
  auto* info = reinterpret_cast<JOB_INFO_2W*>(buffer.data());
  size_t fixed = sizeof(*info);
  EXPECT_EQ(info->JobId, id);
  EXPECT_TRUE(PackedText(buffer, fixed, info->pPrinterName, kOffice));
  EXPECT_TRUE(PackedText(buffer, fixed, info->pMachineName, HostName()));
  EXPECT_TRUE(PackedText(buffer, fixed, info->pUserName, u"ann"));
  EXPECT_TRUE(PackedText(buffer, fixed, info->pDocument, u"letter"));
  // The notify name repeats the user who queued the job.
  EXPECT_TRUE(PackedText(buffer, fixed, info->pNotifyName, u"ann"));
  EXPECT_TRUE(PackedText(buffer, fixed, info->pDatatype, u"RAW"));
  EXPECT_TRUE(PackedText(buffer, fixed, info->pPrintProcessor, u"harbrane"));
  // Parameters and driver name have nothing to report, yet they are packed as empty texts, while a
  // missing status text is null. A caller may read these two without a null check.
  EXPECT_TRUE(PackedText(buffer, fixed, info->pParameters, u""));
  EXPECT_TRUE(PackedText(buffer, fixed, info->pDriverName, u""));
  EXPECT_EQ(info->pStatus, nullptr);
  EXPECT_EQ(info->Status, JOB_STATUS_SPOOLING);
  EXPECT_EQ(info->Priority, 1u);
  EXPECT_EQ(info->Position, 1u);
  EXPECT_EQ(info->TotalPages, 0u);
  EXPECT_EQ(info->Size, 123456u);
  EXPECT_EQ(info->PagesPrinted, 0u);
}

TEST_F(SpoolerStoreTest, GetJobRefusesOtherPrintersJobsMissingJobsAndOtherLevels) {
  HANDLE printer = OpenOffice();
  DWORD labJob = CreateSpoolerJob(kLab, u"ann", u"lab", u"RAW");
  DWORD deleted = CreateSpoolerJob(kOffice, u"ann", u"gone", u"RAW");
  DWORD mine = CreateSpoolerJob(kOffice, u"ann", u"mine", u"RAW");
  ASSERT_TRUE(labJob && deleted && mine);
  ASSERT_TRUE(DeleteSpoolerJob(deleted));

  // Aligned by hand because the job structure, with its pointers, is written to the start of these
  // raw bytes.
  alignas(8) BYTE buffer[1024];
  DWORD needed = 0;
  // Each row breaks one condition. The Lab job does exist, but asked for through the Office handle
  // it must look just like a job that was never queued.
  struct Case {
    HANDLE printer;
    DWORD id;
    DWORD level;
    DWORD error;
  } cases[] = {
      {printer, labJob, 1, ERROR_INVALID_PARAMETER}, {printer, deleted, 2, ERROR_INVALID_PARAMETER},
      {printer, 999999, 1, ERROR_INVALID_PARAMETER}, {printer, mine, 3, ERROR_INVALID_LEVEL},
      {printer, mine, 0, ERROR_INVALID_LEVEL},       {nullptr, mine, 1, ERROR_INVALID_HANDLE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "job " << c.id << " level " << c.level);
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(spooler_.getJob(c.printer, c.id, c.level, buffer, sizeof(buffer), &needed));
    EXPECT_EQ(GetLastError(), c.error);
  }
  // The control case: the same handle, buffer and size succeed once the job and level are right.
  EXPECT_TRUE(spooler_.getJob(printer, mine, 1, buffer, sizeof(buffer), &needed));
}

TEST_F(SpoolerStoreTest, SetJobCommandsChangeOnlyTheirBit) {
  HANDLE printer = OpenOffice();
  // One row per command: the status set beforehand, the status expected afterwards, and whether
  // the command is accepted.
  struct Case {
    DWORD command;
    DWORD before;
    DWORD after;
    bool known;
  } cases[] = {
      {JOB_CONTROL_PAUSE, JOB_STATUS_SPOOLING, JOB_STATUS_SPOOLING | JOB_STATUS_PAUSED, true},
      {JOB_CONTROL_RESUME, JOB_STATUS_PRINTING | JOB_STATUS_PAUSED, JOB_STATUS_PRINTING, true},
      {JOB_CONTROL_RESUME, JOB_STATUS_PRINTING, JOB_STATUS_PRINTING, true},
      {JOB_CONTROL_CANCEL, JOB_STATUS_PRINTING | JOB_STATUS_PAUSED,
       JOB_STATUS_PRINTING | JOB_STATUS_PAUSED | JOB_STATUS_DELETING, true},
      {JOB_CONTROL_SENT_TO_PRINTER, JOB_STATUS_PRINTING, JOB_STATUS_PRINTING | JOB_STATUS_PRINTED,
       true},
      // Unknown commands change nothing.
      {0, JOB_STATUS_PRINTING, JOB_STATUS_PRINTING, false},
      {4, JOB_STATUS_PRINTING, JOB_STATUS_PRINTING, false},
      {99, JOB_STATUS_PAUSED, JOB_STATUS_PAUSED, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "command " << c.command);
    DWORD id = CreateSpoolerJob(kOffice, u"ann", u"doc", u"RAW");
    ASSERT_NE(id, 0u);
    DWORD status = 0;
    // Passing the complement as the bits to clear forces an exact status: (status & before) |
    // before is before, whatever the new job started with.
    ASSERT_TRUE(SetSpoolerJobStatus(id, c.before, ~c.before, &status));
    ASSERT_EQ(status, c.before);
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(spooler_.setJob(printer, id, 0, nullptr, c.command), c.known ? TRUE : FALSE);
    if (!c.known) {
      EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    // Reads the store again, for refused commands too, so that a call which fails but still writes
    // is caught.
    EXPECT_EQ(JobStatus(id), c.after);
  }

  DWORD labJob = CreateSpoolerJob(kLab, u"ann", u"lab", u"RAW");
  EXPECT_FALSE(spooler_.setJob(printer, labJob, 0, nullptr, JOB_CONTROL_CANCEL));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(JobStatus(labJob), JOB_STATUS_SPOOLING);
  // This call is wrong twice, by its job and by a command at level 1. The level error is the one
  // expected, so level and command have to be judged before the job is looked up.
  EXPECT_FALSE(spooler_.setJob(printer, labJob, 1, nullptr, JOB_CONTROL_CANCEL));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
}

TEST_F(SpoolerStoreTest, JobsKeepTheirFieldsAndIdsAreNeverReused) {
  // The two clock readings enclose the creation. The bounds checked below are inclusive because
  // times are whole seconds and all three may be equal.
  time_t before = time(nullptr);
  DWORD first = CreateSpoolerJob(u"lab", u"ann", u"one", u"RAW");
  DWORD second = CreateSpoolerJob(kLab, u"ann", u"two", u"RAW");
  time_t after = time(nullptr);
  ASSERT_NE(first, 0u);
  ASSERT_GT(second, first);

  SpoolerJob job;
  ASSERT_TRUE(GetSpoolerJob(first, &job));
  EXPECT_EQ(job.id, first);
  EXPECT_EQ(job.printer, kLab);
  EXPECT_EQ(job.machine, HostName());
  EXPECT_EQ(job.user, u"ann");
  EXPECT_EQ(job.document, u"one");
  EXPECT_EQ(job.datatype, u"RAW");
  EXPECT_EQ(job.status, JOB_STATUS_SPOOLING);
  EXPECT_EQ(job.size, 0u);
  EXPECT_GE(job.submitted, before);
  EXPECT_LE(job.submitted, after);
  EXPECT_EQ(job.ownerPid, getpid());
  EXPECT_FALSE(job.stale);

  // A size past 4 GiB is kept whole by the store.
  ASSERT_TRUE(SetSpoolerJobSize(first, 5'000'000'000ull));
  DWORD status = 0;
  // Sets one bit and clears another in a single call, so no other process can see the job with
  // neither or both.
  ASSERT_TRUE(SetSpoolerJobStatus(first, JOB_STATUS_PRINTING, JOB_STATUS_SPOOLING, &status));
  EXPECT_EQ(status, JOB_STATUS_PRINTING);
  ASSERT_TRUE(GetSpoolerJob(first, &job));
  // Cut to 32 bits, the size would read back as 705,032,704.
  EXPECT_EQ(job.size, 5'000'000'000ull);
  EXPECT_EQ(job.status, JOB_STATUS_PRINTING);

  // Removes the job with the highest id. An id worked out as the highest remaining one plus 1
  // would now repeat second, which the check on third rules out.
  ASSERT_TRUE(DeleteSpoolerJob(second));
  DWORD third = CreateSpoolerJob(kLab, u"ann", u"three", u"RAW");
  EXPECT_GT(third, second);
  std::vector<SpoolerJob> jobs;
  ASSERT_TRUE(ListSpoolerJobs(&jobs));
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[0].id, first);
  EXPECT_EQ(jobs[1].id, third);

  // Missing printers and jobs.
  EXPECT_EQ(CreateSpoolerJob(u"Nowhere", u"ann", u"doc", u"RAW"), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
  // From here on second stands for a job that once existed; each call on it must fail the same way
  // as for an unknown id.
  EXPECT_FALSE(GetSpoolerJob(second, &job));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(SetSpoolerJobSize(second, 1));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(SetSpoolerJobStatus(second, JOB_STATUS_PAUSED, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(DeleteSpoolerJob(second));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(SpoolerStoreTest, JobCancelledByAnotherProcessIsSeenAtTheNextGetJob) {
  HANDLE printer = OpenOffice();
  DWORD id = CreateSpoolerJob(kOffice, u"ann", u"doc", u"RAW");
  ASSERT_NE(id, 0u);
  alignas(8) BYTE buffer[1024];
  DWORD needed = 0;
  // Reading the job before the cancel matters: a status remembered from this call would make the
  // second reading fail.
  ASSERT_TRUE(spooler_.getJob(printer, id, 1, buffer, sizeof(buffer), &needed));
  ASSERT_EQ(reinterpret_cast<JOB_INFO_1W*>(buffer)->Status, JOB_STATUS_SPOOLING);

  pid_t child = ForkBoundedChild();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child opens its own handle, as a separate process would, and shares only the database
    // file with the parent.
    SpoolerFunctions spooler = MakeStoreSpoolerFunctions();
    HANDLE own = nullptr;
    bool ok = spooler.openPrinter(kOffice.c_str(), &own) &&
              spooler.setJob(own, id, 0, nullptr, JOB_CONTROL_CANCEL) && spooler.closePrinter(own);
    // Leaves without running destructors or exit handlers, so the forked copy of the fixture does
    // not tear down what the parent is still using.
    _exit(ok ? 0 : 1);
  }
  // Waiting for the child guarantees that the cancel is already stored when the parent reads
  // again.
  ASSERT_EQ(WaitForChild(child), 0);

  ASSERT_TRUE(spooler_.getJob(printer, id, 1, buffer, sizeof(buffer), &needed));
  EXPECT_EQ(reinterpret_cast<JOB_INFO_1W*>(buffer)->Status,
            JOB_STATUS_SPOOLING | JOB_STATUS_DELETING);
}

TEST_F(SpoolerStoreTest, JobsOfEndedProcessesAreStaleAndPruned) {
  DWORD mine = CreateSpoolerJob(kOffice, u"ann", u"mine", u"RAW");
  ASSERT_NE(mine, 0u);

  // The child queues a job, reports its id and runs until the parent closes the pipe.
  int toParent[2];
  int toChild[2];
  ASSERT_EQ(pipe(toParent), 0);
  ASSERT_EQ(pipe(toChild), 0);
  pid_t child = ForkBoundedChild();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(toParent[0]);
    // Without this the child would hold a write end of the pipe it reads from, and would never see
    // the end of input when the parent closes its own.
    close(toChild[1]);
    DWORD id = CreateSpoolerJob(kLab, u"bob", u"theirs", u"RAW");
    bool sent = write(toParent[1], &id, sizeof(id)) == sizeof(id);
    char byte;
    // Blocks until the parent closes the pipe, which keeps the job's owner alive for the first
    // staleness check.
    while (read(toChild[0], &byte, 1) > 0) {
    }
    _exit(sent && id != 0 ? 0 : 1);
  }
  // With its own write end closed, the parent's read returns 0 instead of hanging if the child
  // dies before it reports.
  close(toParent[1]);
  close(toChild[0]);
  DWORD theirs = 0;
  ssize_t got = read(toParent[0], &theirs, sizeof(theirs));
  close(toParent[0]);

  // Gives 1 for a stale job, 0 for one whose owner runs, and -1 when the job is not listed.
  auto staleness = [](DWORD id) {
    std::vector<SpoolerJob> jobs;
    EXPECT_TRUE(ListSpoolerJobs(&jobs));
    for (const SpoolerJob& job : jobs) {
      if (job.id == id) return job.stale ? 1 : 0;
    }
    return -1;
  };
  // Not a fatal assertion, so that a failure here still reaches the lines that release the child
  // and wait for it.
  EXPECT_EQ(got, static_cast<ssize_t>(sizeof(theirs)));
  EXPECT_EQ(staleness(theirs), 0);  // its process still runs

  close(toChild[1]);
  // The child must be collected before staleness is checked: an ended process keeps its pid until
  // its parent has waited for it.
  ASSERT_EQ(WaitForChild(child), 0);
  ASSERT_NE(theirs, 0u);
  EXPECT_EQ(staleness(theirs), 1);
  EXPECT_EQ(staleness(mine), 0);
  SpoolerJob job;
  ASSERT_TRUE(GetSpoolerJob(theirs, &job));
  EXPECT_TRUE(job.stale);
  EXPECT_EQ(job.ownerPid, child);

  size_t removed = 0;
  ASSERT_TRUE(PruneStaleJobs(&removed));
  // Only the child's job goes. The parent's own job survives because its owner is this running
  // process.
  EXPECT_EQ(removed, 1u);
  EXPECT_EQ(staleness(theirs), -1);
  EXPECT_EQ(staleness(mine), 0);
}

TEST_F(SpoolerStoreTest, SetJobLevel1SetsTheStatusTextThatGetJobGivesAsPStatus) {
  HANDLE printer = OpenOffice();
  DWORD id = CreateSpoolerJob(kOffice, u"ann", u"doc", u"RAW");
  DWORD other = CreateSpoolerJob(kOffice, u"bob", u"doc", u"RAW");
  DWORD labJob = CreateSpoolerJob(kLab, u"ann", u"lab", u"RAW");
  ASSERT_TRUE(id && other && labJob);
  const std::u16string text = u"The printer does not respond. \u30d7\u30ea\u30f3\u30bf";
  JOB_INFO_1W record = {};
  record.JobId = id;
  // The field is not const, hence the cast. The string outlives each call that reads the record.
  record.pStatus = const_cast<char16_t*>(text.c_str());
  ASSERT_TRUE(spooler_.setJob(printer, id, 1, reinterpret_cast<BYTE*>(&record), 0));

  InfoBuffer level1 = FetchJob(id, 1, sizeof(JOB_INFO_1W));
  EXPECT_TRUE(PackedText(level1, sizeof(JOB_INFO_1W),
                         reinterpret_cast<JOB_INFO_1W*>(level1.data())->pStatus, text));
  InfoBuffer level2 = FetchJob(id, 2, sizeof(JOB_INFO_2W));
  EXPECT_TRUE(PackedText(level2, sizeof(JOB_INFO_2W),
                         reinterpret_cast<JOB_INFO_2W*>(level2.data())->pStatus, text));
  SpoolerJob job;
  ASSERT_TRUE(GetSpoolerJob(other, &job));
  EXPECT_EQ(job.statusText, u"") << "only that job has it";
  // The status bits stay as they were.
  EXPECT_EQ(JobStatus(id), JOB_STATUS_SPOOLING);

  // A job of another printer is refused; an empty or null text clears.
  record.JobId = labJob;
  // The record's id agrees with the argument here, so the refusal comes from the job belonging to
  // Lab.
  EXPECT_FALSE(spooler_.setJob(printer, labJob, 1, reinterpret_cast<BYTE*>(&record), 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(spooler_.setJob(printer, id, 1, nullptr, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  record.JobId = id;
  // A null pointer in the record clears the text, whereas the null record just above is an error.
  record.pStatus = nullptr;
  ASSERT_TRUE(spooler_.setJob(printer, id, 1, reinterpret_cast<BYTE*>(&record), 0));
  alignas(8) BYTE buffer[1024];
  DWORD needed = 0;
  ASSERT_TRUE(spooler_.getJob(printer, id, 2, buffer, sizeof(buffer), &needed));
  EXPECT_EQ(reinterpret_cast<JOB_INFO_2W*>(buffer)->pStatus, nullptr);

  // The text goes with its job.
  ASSERT_TRUE(SetSpoolerJobStatusText(other, u"waiting"));
  ASSERT_TRUE(DeleteSpoolerJob(other));
  // Deleting the job leaves no place for its text, so setting one fails as for any unknown job.
  EXPECT_FALSE(SetSpoolerJobStatusText(other, u"waiting"));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(SpoolerStoreTest, AJobThisProcessDeletesIsKnownWithoutReadingTheFile) {
  HANDLE printer = OpenOffice();
  DWORD cancelled = CreateSpoolerJob(kOffice, u"ann", u"doc", u"RAW");
  DWORD marked = CreateSpoolerJob(kOffice, u"ann", u"doc", u"RAW");
  DWORD paused = CreateSpoolerJob(kOffice, u"ann", u"doc", u"RAW");
  ASSERT_TRUE(cancelled && marked && paused);
  EXPECT_FALSE(IsSpoolerJobDeletingHere(cancelled));
  // The next two lines take the two routes to the deleting bit, the spooler call and the store
  // function; both must be noticed by this process. The pause is the counterexample, a status
  // change that must not count.
  ASSERT_TRUE(spooler_.setJob(printer, cancelled, 0, nullptr, JOB_CONTROL_CANCEL));
  ASSERT_TRUE(SetSpoolerJobStatus(marked, JOB_STATUS_DELETING, 0));
  ASSERT_TRUE(spooler_.setJob(printer, paused, 0, nullptr, JOB_CONTROL_PAUSE));
  EXPECT_TRUE(IsSpoolerJobDeletingHere(cancelled));
  EXPECT_TRUE(IsSpoolerJobDeletingHere(marked));
  EXPECT_FALSE(IsSpoolerJobDeletingHere(paused));
  ASSERT_TRUE(DeleteSpoolerJob(cancelled));
  // Deleting the job also ends its entry in this process, so the answer returns to false.
  EXPECT_FALSE(IsSpoolerJobDeletingHere(cancelled));
}

}  // namespace
