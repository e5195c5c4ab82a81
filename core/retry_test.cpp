// Tests of error recovery: the answer to every error code, with the messages and prompts the
// user sees, and the timing of the retry prompt.
#include "core/retry.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/dialog_test_support.h"
#include "core/port_list.h"
#include "ipp/ipp_port.h"

namespace {

// Runs ChkRetryFromError for a range of error codes on an IPP port and checks the window it shows,
// the answer it returns and what becomes of the bytes delivered. The call blocks while a window
// waits for its answer, so Check starts it in the background, the test plays the user through
// robot_, and Get collects the result. SetError must come before Check, since it stores the code
// and a non-zero byte count that tells a resumed job (777) from a restarted one (0). The prompt
// can outlive the call, so several tests go on to look at its thread, the spooler calls or the
// job's status text. The last plain tests call the credential and message-key helpers directly,
// without a port.
constexpr DWORD kBytesSoFar = 777;

class Retry : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    // A skip in the base SetUp only returns from that function, so it has to be asked for here;
    // port_ then stays null and TearDown leaves the prompt alone.
    if (IsSkipped()) return;
    IppPort ipp{};
    CopyWide(ipp.url, std::size(ipp.url), u"ipp://printer.test/ipp");
    // Held to the end of SetUp, so the entry is created and filled in under one lock.
    SplSemLock lock;
    port_ = CreatePortEntry(&ipp, u"IPP_P1", kProtocolIpp);
    ASSERT_NE(port_, nullptr);
    // A made-up handle: the tests only compare it with the one recorded in the spooler call.
    port_->printer = reinterpret_cast<HANDLE>(uintptr_t{0x5150});
    port_->jobId = 42;
  }
  void TearDown() override {
    // The prompt thread must be gone before the port list is cleared.
    if (port_) {
      // Dialogs are ended first, so that RetryDlgExit doesn't meet a prompt that still waits for
      // an answer.
      EndAllDialogs();
      RetryDlgExit(port_);
    }
    DialogTest::TearDown();
  }

  // The cast holds because SetUp creates the port with kProtocolIpp.
  IppPort* Ipp() const { return static_cast<IppPort*>(port_->settings); }
  // Sets the byte count anew as well, because an earlier case in the same loop may have brought it
  // to 0.
  void SetError(DWORD code) {
    SplSemLock lock;
    port_->errorCode = code;
    port_->bytesDelivered = kBytesSoFar;
  }
  // Takes the lock because the prompt runs on its own thread and may store its answer meanwhile.
  WORD Answer() const {
    SplSemLock lock;
    return port_->retryAnswer;
  }
  bool PromptOpen() const {
    SplSemLock lock;
    return port_->retryOpen != 0;
  }
  // The new call replaces the one in call_, so a pointer from an earlier Check is dead afterwards:
  // collect its result with Get first. The port is captured by value, so the call doesn't reach
  // back into the fixture.
  AsyncCall<BOOL>* Check() {
    call_ = std::make_unique<AsyncCall<BOOL>>([port = port_] { return ChkRetryFromError(port); });
    return call_.get();
  }

  IniPort* port_ = nullptr;
  std::unique_ptr<AsyncCall<BOOL>> call_;
};

// Codes answered by a message box: its text and style, the button the user presses, the result.
struct MessageCase {
  DWORD code;
  const char16_t* key;
  // Null for a text without an insert; otherwise the exact characters that must appear in the box.
  const char16_t* argument;
  UINT style;
  int answer;
  // 1 lets the delivery go on, 0 ends it.
  BOOL result;
  bool restartsJob;  // bytes delivered go back to 0
};
constexpr UINT kExclamation = MB_ICONEXCLAMATION | MB_OK;
constexpr UINT kStop = MB_ICONSTOP | MB_OK;
constexpr UINT kRetryCancel = MB_ICONEXCLAMATION | MB_RETRYCANCEL;
// Code 0 is listed with both buttons because Cancel also sets the bytes back to 0; only the result
// differs. The rows with an argument show the code as four hex digits: 1288 is 5 * 256 + 8, so the
// text carries "0508". Its neighbours 1025 and 1289 have answers of their own and show no number.
const MessageCase kMessageCases[] = {
    {0, u"LPR_RETRY_TOP", nullptr, kRetryCancel, IDRETRY, 1, true},
    {0, u"LPR_RETRY_TOP", nullptr, kRetryCancel, IDCANCEL, 0, true},
    {200, u"LPR_RETRY_TOP", nullptr, kRetryCancel, IDRETRY, 1, true},
    {203, u"LPR_RETRY_TOP", nullptr, kRetryCancel, IDCANCEL, 0, true},
    {300, u"LPR_RETRY_TOP", nullptr, kRetryCancel, IDRETRY, 1, true},
    {1023, u"LPR_RETRY_TOP", nullptr, kRetryCancel, IDRETRY, 1, true},
    {1289, u"LPR_RETRY_TOP", nullptr, kRetryCancel, IDRETRY, 1, true},
    {1, u"WINSOCK_ERROR", nullptr, kExclamation, IDOK, 0, false},
    {2, u"IPP_SEND_ERROR", nullptr, kStop, IDOK, 0, false},
    {102, u"IPP_SEND_ERROR", nullptr, kStop, IDOK, 0, false},
    {204, u"TOV95_ERROR", nullptr, kExclamation, IDOK, 0, false},
    {1025, u"IPP_FORBIDDEN", nullptr, kStop, IDOK, 0, false},
    {1024, u"IPP_SEND_ERR_CODE", u"0400", kStop, IDOK, 0, true},
    {1280, u"IPP_SEND_ERR_CODE", u"0500", kStop, IDOK, 0, true},
    {1288, u"IPP_SEND_ERR_CODE", u"0508", kStop, IDOK, 0, true},
};

TEST_F(Retry, CodesAnsweredByAMessageBox) {
  const std::u16string caption = Message(u"TITLE");
  for (const MessageCase& c : kMessageCases) {
    SCOPED_TRACE(testing::Message() << "code " << c.code << " answer " << c.answer);
    SetError(c.code);
    AsyncCall<BOOL>* call = Check();
    HWND box = robot_.WaitForMessageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(robot_.MessageBoxText(box), Message(c.key, c.argument));
    // The equality above would also hold if the insert were lost on both sides, so the number
    // itself is looked for.
    if (c.argument) {
      EXPECT_NE(robot_.MessageBoxText(box).find(c.argument), std::u16string::npos);
    }
    EXPECT_EQ(robot_.Caption(box), caption);
    UiSnapshot snapshot;
    ASSERT_TRUE(GetUiSnapshot(box, &snapshot));
    // MB_SETFOREGROUND is masked out, so a box passes with or without it; icon and buttons must
    // match exactly.
    EXPECT_EQ(snapshot.messageBoxStyle & ~MB_SETFOREGROUND, c.style);
    EXPECT_EQ(snapshot.info.parent, nullptr);
    ASSERT_TRUE(robot_.Answer(box, c.answer));
    // Get waits for the call to end, after which bytesDelivered can be read without the lock.
    EXPECT_EQ(call->Get(), c.result);
    EXPECT_EQ(port_->bytesDelivered, c.restartsJob ? 0u : kBytesSoFar);
    // The old box must be gone before the next case, or its wait for a message box could find this
    // one.
    EXPECT_TRUE(robot_.WaitForClosed(box));
  }
}

// Codes answered by the retry prompt, with the message it shows.
TEST_F(Retry, CodesAnsweredByTheRetryPrompt) {
  // The severity and the printer state decide only the two rows of code 103; the other rows leave
  // both at 0.
  struct Case {
    DWORD code;
    BYTE severity;
    DWORD printerState;
    DWORD messageId;
    const char16_t* key;
  } cases[] = {
      {3, 0, 0, IDS_LPR_RETRY, u"LPR_RETRY"},
      {101, 0, 0, IDS_IPP_TIMEOUT, u"IPP_TIMEOUT"},
      {105, 0, 0, IDS_IPP_TIMEOUT, u"IPP_TIMEOUT"},
      {104, 0, 0, IDS_IPP_RETRY, u"IPP_RETRY"},
      {201, 0, 0, IDS_LPR_QUEUE_ERR, u"LPR_QUEUE_ERR"},
      {103, 0x08, 0, IDS_IPP_RETRY, u"IPP_RETRY"},  // processing, but with an error reason
      {103, 0, 0x80, IDS_IPP_RETRY, u"IPP_RETRY"},  // processing, but offline
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << c.code);
    SetError(c.code);
    // Both fields are written for each case, zeros included: the severity 0x08 of the first 103
    // row would otherwise still be there in the second, which is to prove that the state 0x80
    // alone is enough.
    Ipp()->reasonSeverity = c.severity;
    port_->printerState = c.printerState;
    AsyncCall<BOOL>* call = Check();
    HWND prompt = robot_.WaitForDialog(IDD_RETRY);
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(port_->retryMessage, c.messageId);
    EXPECT_EQ(robot_.Text(prompt, 234), Message(c.key));
    EXPECT_TRUE(PromptOpen());
    // 284 is the Retry button, 234 above the label with the message.
    ASSERT_TRUE(robot_.Click(prompt, 284));
    EXPECT_EQ(call->Get(), TRUE);
    EXPECT_FALSE(PromptOpen());
    EXPECT_EQ(Answer(), kRetryAnswerRetry);
    // Unlike the restart question, Retry here keeps the 777 bytes, and the job resumes where it
    // stopped.
    EXPECT_EQ(port_->bytesDelivered, kBytesSoFar);
    EXPECT_TRUE(robot_.WaitForClosed(prompt));
  }
}

TEST_F(Retry, CodesThatGoOnWithoutAsking) {
  // 103 is a busy printer here: no error reason, not offline.
  for (DWORD code : {100u, 106u, 202u, 103u}) {
    SCOPED_TRACE(code);
    SetError(code);
    // Read before the call starts, so that its whole pause is counted.
    DWORD before = GetTickCount();
    AsyncCall<BOOL>* call = Check();
    // Nobody answers: a message or a prompt would keep the call from coming back.
    EXPECT_EQ(call->Get(5000), TRUE);
    EXPECT_EQ(ShownWindows(), 0u);
    EXPECT_EQ(port_->bytesDelivered, kBytesSoFar);
    // The codes of a server that can't be reached come back after a pause, never at once.
    if (code != 103) {
      // The unsigned difference stays right even when the tick count wraps around between the two
      // readings.
      EXPECT_GE(GetTickCount() - before, 1000u);
    }
  }
}

TEST_F(Retry, RetryPromptLooksAsItsTableSays) {
  // The outer height checked below includes the caption, so the caption's height is fixed before
  // the prompt is created.
  SetSystemMetric(SM_CYCAPTION, 23);
  SetError(3);
  AsyncCall<BOOL>* call = Check();
  HWND prompt = robot_.WaitForDialog(IDD_RETRY);
  ASSERT_NE(prompt, nullptr);
  // The expected texts are read from the dialog INI itself, so a reworded INI doesn't break the
  // test.
  EXPECT_EQ(robot_.Caption(prompt), IniText(u"ZULDLG.INI", u"TITLE", u"ERROR"));
  EXPECT_EQ(robot_.Text(prompt, 284), IniText(u"ZULDLG.INI", u"BUTTON", u"BTN_RETRY"));
  EXPECT_EQ(robot_.Text(prompt, IDCANCEL), IniText(u"ZULDLG.INI", u"BUTTON", u"CANCEL"));
  RECT window = robot_.WindowRect(prompt);
  EXPECT_EQ(window.right - window.left, 599);
  EXPECT_EQ(window.bottom - window.top, 124);
  RECT label = robot_.Rect(prompt, 234);
  EXPECT_EQ(label.left, 65);
  EXPECT_EQ(label.right - label.left, 508);
  EXPECT_EQ(robot_.Snapshot(prompt, 284).font.lfHeight, -12);  // "DEFAULT" of the dialog file
  EXPECT_TRUE(robot_.CloseRemoved(prompt));
  EXPECT_TRUE(robot_.IsTopmost(prompt));
  EXPECT_TRUE(robot_.IsForeground(prompt));
  // Close is gone from the system menu: the close box does nothing.
  robot_.CloseWindow(prompt);
  // The close request has to be dealt with before IsWindow says anything about it.
  EXPECT_TRUE(robot_.Sync(prompt));
  EXPECT_TRUE(IsWindow(prompt));
  ASSERT_TRUE(robot_.Click(prompt, 284));
  EXPECT_EQ(call->Get(), TRUE);
}

TEST_F(Retry, SecondFailureWaitsItsTurnAndTheAnswerGoesToTheBackgroundAfterTenSeconds) {
  SetClockScale(5);
  SetError(3);
  uint64_t start = GetTickCount64();
  AsyncCall<BOOL>* call = Check();
  HWND prompt = robot_.WaitForDialog(IDD_RETRY);
  ASSERT_NE(prompt, nullptr);
  // No button was pressed: the call comes back by itself with TRUE, and the prompt stays open. The
  // rest of the test needs that state, hence the assert.
  ASSERT_EQ(call->Get(), TRUE);
  uint64_t waited = GetTickCount64() - start;
  EXPECT_GE(waited, 10000u);
  EXPECT_LT(waited, 30000u);  // the answer, not the 300 steps, ended the wait
  EXPECT_EQ(Answer(), kRetryAnswerBackground);
  EXPECT_TRUE(IsWindowVisible(prompt));

  // The engine fails again: under the same prompt it waits its turn, the retry pause.
  uint64_t again = GetTickCount64();
  // Called directly on the test's thread, since no window needs an answer this time.
  EXPECT_EQ(ChkRetryFromError(port_), TRUE);
  EXPECT_GE(GetTickCount64() - again, 10000u);
  EXPECT_LT(GetTickCount64() - again, 20000u);
  // One window in all: the second failure shares the open prompt and doesn't bring up another.
  EXPECT_EQ(GetUiTopLevelWindows().size(), 1u);

  // In the background the prompt flashes every second.
  EXPECT_TRUE(robot_.WaitUntil([&] { return robot_.FlashCount(prompt) >= 2; }));

  // A success closes it within about a second.
  uint64_t success = GetTickCount64();
  // Stands for a delivery that succeeded: it ends the prompt and its thread, and so no window,
  // flag or thread may be left after it.
  EXPECT_EQ(RetryDlgExit(port_), TRUE);
  EXPECT_LT(GetTickCount64() - success, 6000u);
  EXPECT_EQ(CountLiveWindows(), 0);
  EXPECT_FALSE(PromptOpen());
  EXPECT_EQ(port_->retryThread, nullptr);
  // The prompt closed by a success must not send the spooler a job command.
  EXPECT_TRUE(RecordingSpooler::Calls().empty());
}

// Once the call has returned TRUE, the engine no longer waits for the answer, so a later Cancel
// has to reach the job through the spooler. Exactly one command may be sent, with the printer
// handle and job id 42 from SetUp.
TEST_F(Retry, CancelInTheBackgroundCancelsTheJobInTheSpooler) {
  SetClockScale(5);
  SetError(105);
  AsyncCall<BOOL>* call = Check();
  HWND prompt = robot_.WaitForDialog(IDD_RETRY);
  ASSERT_NE(prompt, nullptr);
  ASSERT_EQ(call->Get(), TRUE);
  ASSERT_EQ(Answer(), kRetryAnswerBackground);

  ASSERT_TRUE(robot_.Click(prompt, IDCANCEL));
  EXPECT_TRUE(robot_.WaitForClosed(prompt));
  // Polled rather than read once, because the flag is cleared on the prompt's side and may follow
  // the closing of the window.
  EXPECT_TRUE(robot_.WaitUntil([&] { return !PromptOpen(); }));
  EXPECT_EQ(Answer(), kRetryAnswerCancel);
  std::vector<RecordedSetJob> calls = RecordingSpooler::Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].printer, port_->printer);
  EXPECT_EQ(calls[0].jobId, 42u);
  EXPECT_EQ(calls[0].command, JOB_CONTROL_CANCEL);
}

// The counterpart of the test above: the call still waits here, so it hands the Cancel back as
// FALSE and no spooler command is needed.
TEST_F(Retry, CancelWithinTenSecondsLeavesTheJobToTheEngine) {
  SetError(104);
  uint64_t start = GetTickCount64();
  AsyncCall<BOOL>* call = Check();
  HWND prompt = robot_.WaitForDialog(IDD_RETRY);
  ASSERT_NE(prompt, nullptr);
  ASSERT_TRUE(robot_.Click(prompt, IDCANCEL));
  EXPECT_EQ(call->Get(), FALSE);
  // Shows that the click ended the wait, not the change to the background at ten seconds.
  EXPECT_LT(GetTickCount64() - start, 10000u);
  EXPECT_EQ(Answer(), kRetryAnswerCancel);
  EXPECT_TRUE(RecordingSpooler::Calls().empty());
}

TEST_F(Retry, CodesThatCloseAnOpenPromptFirst) {
  // A prompt in the background, then a busy printer (103) and a send error (2): each closes it.
  SetClockScale(5);
  for (DWORD code : {103u, 2u}) {
    SCOPED_TRACE(code);
    SetError(3);
    AsyncCall<BOOL>* call = Check();
    HWND prompt = robot_.WaitForDialog(IDD_RETRY);
    ASSERT_NE(prompt, nullptr);
    // Returns with the prompt still open in the background, which is the starting point for the
    // second error.
    ASSERT_EQ(call->Get(), TRUE);
    SetError(code);
    AsyncCall<BOOL>* next = Check();
    // Only the send error shows a box to answer; 103 comes back without one.
    if (code == 2) {
      HWND box = robot_.WaitForMessageBox(Message(u"IPP_SEND_ERROR"));
      ASSERT_NE(box, nullptr);
      // Closed before the message: the box is the only window (it may reuse the prompt's
      // address, so IsWindow can't tell).
      EXPECT_FALSE(PromptOpen());
      EXPECT_EQ(GetUiTopLevelWindows(), std::vector<HWND>{box});
      robot_.Answer(box, IDOK);
    }
    EXPECT_EQ(next->Get(), code == 103 ? TRUE : FALSE);
    EXPECT_TRUE(robot_.WaitUntil([] { return CountLiveWindows() == 0; }));
    EXPECT_FALSE(PromptOpen());
  }
}

TEST_F(Retry, PassWordPromptEntersCredentialsInMemoryOnly) {
  IppPort stored{};
  // Writes the port's key first, so that the registry check at the end has a stored Base64 value
  // to read.
  ASSERT_TRUE(CreateRegPortInfo(&stored, port_->name, kProtocolIpp));
  for (DWORD code : {1026u, 1027u}) {
    SCOPED_TRACE(code);
    // Cleared for each code, or the 1 left by the first round would satisfy the check in the
    // second.
    Ipp()->base64 = 0;
    SetError(code);
    AsyncCall<BOOL>* call = Check();
    HWND prompt = robot_.WaitForDialog(IDD_PASSWORD);
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(robot_.Caption(prompt), IniText(u"ZULDLG.INI", u"TITLE", u"PASSWORD"));
    EXPECT_EQ(robot_.Text(prompt, 238), IniText(u"ZULDLG.INI", u"LABEL", u"STC_USER"));
    // 64 is also the length ApplyPassWord cuts each credential to, so what can be typed is kept
    // whole.
    EXPECT_EQ(robot_.Snapshot(prompt, 311).textLimit, 64);
    EXPECT_EQ(robot_.Snapshot(prompt, 312).textLimit, 64);
    // Any non-zero character means the password is masked; which one is left open.
    EXPECT_NE(robot_.Snapshot(prompt, 312).passwordChar, 0);
    ASSERT_TRUE(robot_.Type(prompt, 311, u"alice"));
    ASSERT_TRUE(robot_.Type(prompt, 312, u"s3cret"));
    ASSERT_TRUE(robot_.Click(prompt, IDOK));
    EXPECT_EQ(call->Get(), TRUE);
    EXPECT_EQ(Ipp()->base64, 1u);
    EXPECT_EQ(std::u16string(Ipp()->userName), u"alice");
    EXPECT_EQ(std::u16string(Ipp()->password), u"s3cret");
  }
  // Nothing reached the port's key.
  DWORD base64 = 7;
  DWORD size = sizeof(base64);
  DWORD type = 0;
  std::u16string key = PortKeyPath(u"IPP_P1");
  // The variable starts at 7, which is neither flag value, so the 0 expected below can only have
  // come from the registry.
  ASSERT_TRUE(ReadRegistry(HKEY_LOCAL_MACHINE, key.c_str(), u"Base64", &base64, &size, &type));
  EXPECT_EQ(base64, 0u);
}

// Cancel drops the name already typed, shows the refusal in a box of its own, and only then does
// the call return FALSE. Base64 and the user name must be as they were before the prompt.
TEST_F(Retry, CancelledPassWordPromptIsReportedAndGivesUp) {
  SetError(1027);
  AsyncCall<BOOL>* call = Check();
  HWND prompt = robot_.WaitForDialog(IDD_PASSWORD);
  ASSERT_NE(prompt, nullptr);
  ASSERT_TRUE(robot_.Type(prompt, 311, u"bob"));
  ASSERT_TRUE(robot_.Click(prompt, IDCANCEL));
  HWND box = robot_.WaitForMessageBox(Message(u"IPP_NOT_AUTHORIZED"));
  ASSERT_NE(box, nullptr);
  UiSnapshot snapshot;
  ASSERT_TRUE(GetUiSnapshot(box, &snapshot));
  EXPECT_EQ(snapshot.messageBoxStyle & MB_ICONMASK, MB_ICONSTOP);
  robot_.Answer(box, IDOK);
  EXPECT_EQ(call->Get(), FALSE);
  EXPECT_EQ(Ipp()->base64, 0u);
  EXPECT_EQ(std::u16string(Ipp()->userName), u"");
}

// 70 characters go in and 64 come out. Comparing as a string also proves the terminator, since a
// missing one would make the name run on.
TEST(ApplyPassWord, CutsEachCredentialToSixtyFourCharacters) {
  IppPort settings{};
  std::u16string longName(70, u'n');
  ApplyPassWord(&settings, longName.c_str(), u"pw");
  EXPECT_EQ(settings.base64, 1u);
  EXPECT_EQ(std::u16string(settings.userName), std::u16string(64, u'n'));
  EXPECT_EQ(std::u16string(settings.password), u"pw");
}

// The ids are written as plain numbers, so a renumbered constant shows up here. An id without a
// message gives null, even one that lies between known ids, such as 409.
TEST(RetryMessages, EveryIdHasItsKey) {
  EXPECT_EQ(std::u16string(FindRetryMessageKey(411)), u"LPR_QUEUE_ERR");
  EXPECT_EQ(std::u16string(FindRetryMessageKey(408)), u"LPR_RETRY");
  EXPECT_EQ(std::u16string(FindRetryMessageKey(412)), u"IPP_RETRY");
  EXPECT_EQ(std::u16string(FindRetryMessageKey(415)), u"IPP_TIMEOUT");
  EXPECT_EQ(FindRetryMessageKey(0), nullptr);
  EXPECT_EQ(FindRetryMessageKey(409), nullptr);
}

// A message on one line, as a job's status text carries it.
std::u16string OneLine(const std::u16string& text) {
  std::u16string line;
  for (char16_t c : text) {
    // Dropping the carriage return leaves one space for each line break: "a\r\nb" becomes "a b",
    // not "a  b".
    if (c == u'\r') continue;
    line.push_back(c == u'\n' ? u' ' : c);
  }
  return line;
}

TEST_F(Retry, TheRetryPromptSaysWhyTheJobWaitsUntilItCloses) {
  SetClockScale(5);
  SetError(3);
  AsyncCall<BOOL>* call = Check();
  HWND prompt = robot_.WaitForDialog(IDD_RETRY);
  ASSERT_NE(prompt, nullptr);
  ASSERT_EQ(call->Get(), TRUE);
  const std::u16string expected = OneLine(Message(u"LPR_RETRY"));
  // Guards against an empty or missing message, with which the comparison below would prove
  // little.
  ASSERT_NE(expected.find(u' '), std::u16string::npos);
  EXPECT_EQ(RecordingSpooler::StatusTexts(), std::vector<std::u16string>{expected});

  // A success closes the prompt, and the job no longer waits.
  EXPECT_EQ(RetryDlgExit(port_), TRUE);
  // The empty text is what takes the reason off the job again; it must come last and only once.
  EXPECT_EQ(RecordingSpooler::StatusTexts(), (std::vector<std::u16string>{expected, u""}));
  EXPECT_TRUE(RecordingSpooler::Calls().empty()) << "no job command came with the texts";
}

TEST_F(Retry, TheRestartQuestionSaysWhyTheJobWaitsUntilItIsAnswered) {
  for (int answer : {IDRETRY, IDCANCEL}) {
    SCOPED_TRACE(answer);
    // Starts each round with no recorded texts, so that the count of 1 below belongs to this box.
    RecordingSpooler::Clear();
    SetError(0);
    AsyncCall<BOOL>* call = Check();
    HWND box = robot_.WaitForMessageBox();
    ASSERT_NE(box, nullptr);
    // Polled, because the box being visible doesn't mean the status text has been recorded yet.
    EXPECT_TRUE(robot_.WaitUntil([] { return RecordingSpooler::StatusTexts().size() == 1; }));
    EXPECT_EQ(RecordingSpooler::StatusTexts(),
              std::vector<std::u16string>{OneLine(Message(u"LPR_RETRY_TOP"))});
    ASSERT_TRUE(robot_.Answer(box, answer));
    // Either button clears the status text; only the returned value tells them apart.
    EXPECT_EQ(call->Get(), answer == IDRETRY ? TRUE : FALSE);
    EXPECT_EQ(RecordingSpooler::StatusTexts(),
              (std::vector<std::u16string>{OneLine(Message(u"LPR_RETRY_TOP")), u""}));
  }
}

}  // namespace
