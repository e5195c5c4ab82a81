// Tests of the job's status text: what the prompts that make a job wait put into the spooler.
#include "core/job_status_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/dialog_test_support.h"
#include "core/port_list.h"
#include "core/retry.h"
#include "transport/raw_port.h"

namespace {

// Runs ChkRetryFromError through AsyncCall, so that the test body can meet the prompt while the
// call is under way, and compares the status texts that RecordingSpooler received. The port's
// error code picks the prompt: 3 brings up the retry dialog, 0 the restart question in a message
// box. Either way one text is expected while the job waits and an empty one once the wait is over.
class JobStatusText : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    if (IsSkipped()) return;
    RawPort raw{};
    CopyWide(raw.hostName, std::size(raw.hostName), u"printer.test");
    // Held to the end of SetUp, so the entry is created and its printer and job are filled in
    // under one lock.
    SplSemLock lock;
    port_ = CreatePortEntry(&raw, u"RAW_P1", PROTOCOL_RAW);
    ASSERT_NE(port_, nullptr);
    // Never opened; it only has to be non-null, because SetJobStatusText does nothing for a port
    // without a printer handle.
    port_->printer = reinterpret_cast<HANDLE>(uintptr_t{0x5150});
    port_->jobId = 42;
  }
  void TearDown() override {
    // Null when SetUp skipped or stopped before it had a port; otherwise the prompt is closed
    // before the base fixture is torn down.
    if (port_) {
      EndAllDialogs();
      RetryDlgExit(port_);
    }
    DialogTest::TearDown();
  }
  void SetError(DWORD code) {
    SplSemLock lock;
    port_->errorCode = code;
  }
  // The message on one line, as the status text carries it.
  static std::u16string OneLine(const char16_t* key) {
    std::u16string text = Message(key);
    std::u16string line;
    for (size_t i = 0; i < text.size(); ++i) {
      // Dropping the return and turning the line feed into a space makes "A\r\nB" into "A B". Two
      // breaks in a row would give two spaces here but one in SetJobStatusText, so the messages
      // compared need single breaks between their lines.
      if (text[i] == u'\r') continue;
      line.push_back(text[i] == u'\n' ? u' ' : text[i]);
    }
    return line;
  }

  IniPort* port_ = nullptr;
};

TEST_F(JobStatusText, TheRetryPromptSaysWhyTheJobWaitsUntilItCloses) {
  SetClockScale(5);
  SetError(3);
  AsyncCall<BOOL> call([port = port_] { return ChkRetryFromError(port); });
  HWND prompt = robot_.WaitForDialog(IDD_RETRY);
  ASSERT_NE(prompt, nullptr);
  ASSERT_EQ(call.Get(), TRUE);
  const std::u16string expected = OneLine(u"LPR_RETRY");
  // A message that failed to load would be empty and could still equal an empty status text; the
  // space shows that there is real text to compare.
  ASSERT_NE(expected.find(u' '), std::u16string::npos);
  EXPECT_EQ(RecordingSpooler::StatusTexts(), std::vector<std::u16string>{expected});

  // A success closes the prompt, and the job no longer waits.
  EXPECT_EQ(RetryDlgExit(port_), TRUE);
  EXPECT_EQ(RecordingSpooler::StatusTexts(), (std::vector<std::u16string>{expected, u""}));
  EXPECT_TRUE(RecordingSpooler::Calls().empty()) << "no job command came with the texts";
}

TEST_F(JobStatusText, TheRestartQuestionSaysWhyTheJobWaitsUntilItIsAnswered) {
  for (int answer : {IDRETRY, IDCANCEL}) {
    SCOPED_TRACE(answer);
    // Drops the texts of the previous answer, since the wait below counts from zero.
    RecordingSpooler::Clear();
    SetError(0);
    AsyncCall<BOOL> call([port = port_] { return ChkRetryFromError(port); });
    HWND box = robot_.WaitForMessageBox();
    ASSERT_NE(box, nullptr);
    // The box may be found before its text is recorded, hence a wait instead of a direct
    // comparison.
    EXPECT_TRUE(robot_.WaitUntil([] { return RecordingSpooler::StatusTexts().size() == 1; }));
    EXPECT_EQ(RecordingSpooler::StatusTexts(),
              std::vector<std::u16string>{OneLine(u"LPR_RETRY_TOP")});
    ASSERT_TRUE(robot_.Answer(box, answer));
    EXPECT_EQ(call.Get(), answer == IDRETRY ? TRUE : FALSE);
    EXPECT_EQ(RecordingSpooler::StatusTexts(),
              (std::vector<std::u16string>{OneLine(u"LPR_RETRY_TOP"), u""}));
  }
}

}  // namespace
