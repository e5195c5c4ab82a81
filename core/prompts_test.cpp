// Tests of the prompts shown while printing (bidirectional-support warning, cover page) and
// of the answers the unattended policy gives when nobody is at the screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/dialog_test_support.h"
#include "core/mail_address.h"
#include "core/port_list.h"
#include "core/retry.h"
#include "email/smtp_port.h"
#include "ipp/ipp_port.h"
#include "transport/raw_port.h"

namespace {

DWORD ReadPortDword(const char16_t* name, const char16_t* value) {
  DWORD data = 0xFFFFFFFF;
  DWORD size = sizeof(data);
  DWORD type = 0;
  ReadRegistry(HKEY_LOCAL_MACHINE, PortKeyPath(name).c_str(), value, &data, &size, &type);
  return data;
}

std::u16string ReadPortString(const char16_t* name, const char16_t* value) {
  char16_t text[256] = {};
  DWORD size = sizeof(text) - sizeof(char16_t);
  DWORD type = 0;
  if (!ReadRegistry(HKEY_LOCAL_MACHINE, PortKeyPath(name).c_str(), value, text, &size, &type)) {
    return u"<missing>";
  }
  return std::u16string(text, size / sizeof(char16_t));
}

class Prompts : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    if (IsSkipped()) return;
    RawPort raw{};
    CopyWide(raw.hostName, std::size(raw.hostName), u"10.0.0.9");
    raw.portNumber = 9100;
    ASSERT_TRUE(CreateRegPortInfo(&raw, u"RAW_P1", kProtocolRaw));

    mail_ = AddMailPort();
    ASSERT_NE(mail_, nullptr);
    SplSemLock lock;
    CopyWide(Smtp()->body, std::size(Smtp()->body), u"Please print.");
  }

  SmtpPort* Smtp() const { return static_cast<SmtpPort*>(mail_->settings); }

  IniPort* mail_ = nullptr;
};

TEST_F(Prompts, BidiWarningRemembersTheCheckBoxWhateverTheAnswer) {
  struct Case {
    bool check;
    int button;  // IDYES, IDNO, or IDCANCEL for the Escape key
    INT_PTR result;
    DWORD stored;
  } cases[] = {
      {true, IDYES, 1, 1},
      {false, IDYES, 1, 0},
      {true, IDNO, 0, 1},
      {false, IDCANCEL, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "button " << c.button << " check " << c.check);
    AsyncCall<INT_PTR> call([] { return ShowBidiWarning(u"RAW_P1"); });
    HWND dialog = robot_.WaitForDialog(IDD_BIDI);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(robot_.Text(dialog, 242), u"RAW_P1");
    EXPECT_FALSE(robot_.IsVisible(dialog, 242));
    EXPECT_EQ(robot_.Text(dialog, 234), IniText(u"ZULDLG.INI", u"LABEL", u"STC_BIDI"));
    EXPECT_EQ(robot_.Text(dialog, 298), IniText(u"ZULDLG.INI", u"BUTTON", u"CHK_BIDI"));
    EXPECT_EQ(robot_.Caption(dialog), IniText(u"ZULDLG.INI", u"TITLE", u"ERROR"));
    EXPECT_TRUE(robot_.CloseRemoved(dialog));
    EXPECT_TRUE(robot_.IsForeground(dialog));
    if (c.check) {
      ASSERT_TRUE(robot_.Toggle(dialog, 298));
    }
    if (c.button == IDCANCEL) {
      ASSERT_TRUE(robot_.PressKey(dialog, 0, VK_ESCAPE));
    } else {
      ASSERT_TRUE(robot_.Click(dialog, c.button));
    }
    EXPECT_EQ(call.Get(), c.result);
    EXPECT_EQ(ReadPortDword(u"RAW_P1", u"ChkBIDIError"), c.stored);
  }
}

TEST_F(Prompts, ModalPromptEndedFromAnotherThread) {
  AsyncCall<INT_PTR> call([] { return ShowBidiWarning(u"RAW_P1"); });
  HWND dialog = robot_.WaitForDialog(IDD_BIDI);
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(EndDialog(dialog, 1));
  EXPECT_EQ(call.Get(), 1);
  EXPECT_TRUE(robot_.WaitForClosed(dialog));
}

TEST_F(Prompts, CoverPageShowsTheStoredValuesAndSavesTheAddresses) {
  AsyncCall<INT_PTR> call([port = mail_] { return ShowCoverPage(port); });
  HWND dialog = robot_.WaitForDialog(IDD_COVERPAGE);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(robot_.Text(dialog, 320), u"office@example.test");
  EXPECT_EQ(robot_.Text(dialog, 322), u"printer@example.test");
  EXPECT_EQ(robot_.Text(dialog, 327), u"Weekly report");
  EXPECT_EQ(robot_.Text(dialog, 328), u"Please print.");
  EXPECT_TRUE(robot_.IsChecked(dialog, 306));
  EXPECT_EQ(robot_.Snapshot(dialog, 320).textLimit, 64);
  EXPECT_EQ(robot_.Snapshot(dialog, 322).textLimit, 200);
  EXPECT_EQ(robot_.Snapshot(dialog, 327).textLimit, 65);
  EXPECT_EQ(robot_.Snapshot(dialog, 328).textLimit, 998);
  EXPECT_EQ(robot_.Caption(dialog), IniText(u"ZULDLG.INI", u"TITLE", u"COVERPAGE"));
  EXPECT_EQ(robot_.Text(dialog, 306), IniText(u"ZULDLG.INI", u"BUTTON", u"CHK_SAVE"));

  ASSERT_TRUE(robot_.Replace(dialog, 322, u"a@example.test;b@example.test"));
  ASSERT_TRUE(robot_.Replace(dialog, 327, u"Only this job"));
  ASSERT_TRUE(robot_.Click(dialog, IDOK));
  EXPECT_EQ(call.Get(), 1);
  EXPECT_EQ(std::u16string(Smtp()->destAddr), u"a@example.test;b@example.test");
  EXPECT_EQ(std::u16string(Smtp()->subject), u"Only this job");
  EXPECT_EQ(ReadPortString(u"MAIL_P1", u"DestAddr"), u"a@example.test;b@example.test");
  EXPECT_EQ(ReadPortString(u"MAIL_P1", u"SenderAddr"), u"office@example.test");
}

TEST_F(Prompts, CoverPageWithoutTheSaveBoxKeepsTheAddressesForThisJobOnly) {
  AsyncCall<INT_PTR> call([port = mail_] { return ShowCoverPage(port); });
  HWND dialog = robot_.WaitForDialog(IDD_COVERPAGE);
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(robot_.Toggle(dialog, 306));
  ASSERT_TRUE(robot_.Replace(dialog, 320, u"night@example.test"));
  ASSERT_TRUE(robot_.Click(dialog, IDOK));
  EXPECT_EQ(call.Get(), 1);
  EXPECT_EQ(std::u16string(Smtp()->senderAddr), u"night@example.test");
  EXPECT_EQ(ReadPortString(u"MAIL_P1", u"SenderAddr"), u"office@example.test");
}

TEST_F(Prompts, CoverPageRefusesABadAddressAndPointsAtIt) {
  AsyncCall<INT_PTR> call([port = mail_] { return ShowCoverPage(port); });
  HWND dialog = robot_.WaitForDialog(IDD_COVERPAGE);
  ASSERT_NE(dialog, nullptr);
  struct Step {
    int field;
    const char16_t* text;
    const char16_t* key;
  } steps[] = {
      {320, u"office example.test", u"INVALID_FROMADDR"},
      {320, u"office@example.test", nullptr},
      {322, u"a@x.test;<b@x.test>", u"INVALIDTOADDR"},
      {322, u"", u"INVALIDTOADDR"},
  };
  for (const Step& step : steps) {
    ASSERT_TRUE(robot_.Replace(dialog, step.field, step.text));
    if (!*step.text) {
      ASSERT_TRUE(robot_.PressKey(dialog, step.field, VK_DELETE));  // clears the selection
    }
    ASSERT_EQ(robot_.Text(dialog, step.field), step.text);
    if (!step.key) continue;
    ASSERT_TRUE(robot_.Click(dialog, IDOK));
    HWND box = robot_.WaitForMessageBox(Message(step.key));
    ASSERT_NE(box, nullptr) << Utf8FromWide(step.text);
    UiSnapshot snapshot;
    ASSERT_TRUE(GetUiSnapshot(box, &snapshot));
    EXPECT_EQ(snapshot.info.parent, dialog);
    robot_.Answer(box, IDOK);
    ASSERT_TRUE(robot_.WaitForClosed(box));
    ASSERT_TRUE(robot_.Sync(dialog));
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_EQ(robot_.Focus(dialog), step.field);
    UiSnapshot field = robot_.Snapshot(dialog, step.field);
    EXPECT_EQ(field.selectionStart, 0);
    EXPECT_EQ(field.selectionEnd, int(std::u16string(step.text).size()));
  }
  EXPECT_EQ(std::u16string(Smtp()->destAddr), u"printer@example.test");  // nothing stored yet
  ASSERT_TRUE(robot_.Click(dialog, IDCANCEL));
  EXPECT_EQ(call.Get(), 0);
  EXPECT_EQ(std::u16string(Smtp()->destAddr), u"printer@example.test");
}

TEST(CoverPageValues, AddressesAreCheckedAsThePortKeepsThem) {
  for (char16_t c : std::u16string(kSenderAddrChars)) {
    std::u16string address = std::u16string(u"a") + c + u"b@x.test";
    EXPECT_EQ(CheckCoverPageValues({address, u"p@x.test", u"", u"", false}),
              CoverPageRefusal::kSender)
        << int(c);
    EXPECT_EQ(CheckCoverPageValues({u"me@x.test", address, u"", u"", false}),
              c == u';' ? CoverPageRefusal::kNone : CoverPageRefusal::kDestination)
        << int(c);
  }
  struct Case {
    const char16_t* sender;
    const char16_t* dest;
    CoverPageRefusal refusal;
  } cases[] = {
      {u"me@x.test", u"p1@x.test;p2@x.test", CoverPageRefusal::kNone},
      {u"", u"p@x.test", CoverPageRefusal::kSender},
      // A line break would begin a header line of its own.
      {u"me@x.test\r\nall@x.test", u"p@x.test", CoverPageRefusal::kSender},
      {u"me@x.test", u"p@x.test\nall@x.test", CoverPageRefusal::kDestination},
      {u"me@x.test", u";;", CoverPageRefusal::kDestination},
      {u"me@x.test", u"", CoverPageRefusal::kDestination},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckCoverPageValues({c.sender, c.dest, u"", u"", false}), c.refusal)
        << Utf8FromWide(c.sender) << " / " << Utf8FromWide(c.dest);
  }
}

// The policy answers; the robot only watches.
class Unattended : public Prompts {
 protected:
  void SetUp() override {
    Prompts::SetUp();
    if (IsSkipped()) return;
    InstallUnattendedPolicy();
    SetUnattendedPolicyEnabled(true);
    IppPort ipp{};
    CopyWide(ipp.url, std::size(ipp.url), u"ipp://printer.test/ipp");
    ASSERT_TRUE(CreateRegPortInfo(&ipp, u"IPP_P1", kProtocolIpp));
    SplSemLock lock;
    ipp_ = CreatePortEntry(&ipp, u"IPP_P1", kProtocolIpp);
    ASSERT_NE(ipp_, nullptr);
  }
  void TearDown() override {
    if (ipp_) RetryDlgExit(ipp_);
    Prompts::TearDown();
  }
  void SetError(DWORD code) {
    SplSemLock lock;
    ipp_->errorCode = code;
  }
  IppPort* Ipp() const { return static_cast<IppPort*>(ipp_->settings); }

  IniPort* ipp_ = nullptr;
};

TEST_F(Unattended, MessageBoxWithRetryIsAnsweredRetryOnlyAfterTenSeconds) {
  SetClockScale(10);
  SetError(0);
  uint64_t start = GetTickCount64();
  AsyncCall<BOOL> call([port = ipp_] { return ChkRetryFromError(port); });
  EXPECT_EQ(call.Get(), TRUE);
  EXPECT_GE(GetTickCount64() - start, 10000u);

  // A longer pause from the registry is kept; a shorter one is not taken.
  SetMonitorDword(kUnattendedRetryDelay, 15000);
  start = GetTickCount64();
  AsyncCall<BOOL> longer([port = ipp_] { return ChkRetryFromError(port); });
  EXPECT_EQ(longer.Get(), TRUE);
  EXPECT_GE(GetTickCount64() - start, 15000u);
  SetMonitorDword(kUnattendedRetryDelay, 10);
  start = GetTickCount64();
  AsyncCall<BOOL> shorter([port = ipp_] { return ChkRetryFromError(port); });
  EXPECT_EQ(shorter.Get(), TRUE);
  EXPECT_GE(GetTickCount64() - start, 10000u);
}

TEST_F(Unattended, MessageAnswersAndTheirOverrides) {
  // Other boxes get OK; a Retry box is cancelled at once when the registry says so.
  SetError(1);
  AsyncCall<BOOL> winsock([port = ipp_] { return ChkRetryFromError(port); });
  EXPECT_EQ(winsock.Get(), FALSE);

  SetMonitorDword(kUnattendedRetryMessage, 0);
  SetError(0);
  uint64_t start = GetTickCount64();
  AsyncCall<BOOL> cancelled([port = ipp_] { return ChkRetryFromError(port); });
  EXPECT_EQ(cancelled.Get(), FALSE);
  EXPECT_LT(GetTickCount64() - start, 10000u);
}

TEST_F(Unattended, PassWordPromptIsCancelledUnlessTheRegistrySaysOtherwise) {
  SetError(1027);
  AsyncCall<BOOL> cancelled([port = ipp_] { return ChkRetryFromError(port); });
  EXPECT_EQ(cancelled.Get(), FALSE);
  EXPECT_EQ(Ipp()->base64, 0u);

  // With UnattendedPassword 1 the port's stored credentials are entered.
  SetMonitorDword(kUnattendedPassword, 1);
  CopyWide(Ipp()->userName, std::size(Ipp()->userName), u"spool");
  CopyWide(Ipp()->password, std::size(Ipp()->password), u"stored-pw");
  SetError(1026);
  AsyncCall<BOOL> entered([port = ipp_] { return ChkRetryFromError(port); });
  EXPECT_EQ(entered.Get(), TRUE);
  EXPECT_EQ(Ipp()->base64, 1u);
  EXPECT_EQ(std::u16string(Ipp()->userName), u"spool");
  EXPECT_EQ(std::u16string(Ipp()->password), u"stored-pw");
}

TEST_F(Unattended, BidiWarningIsAnsweredYesUnlessTheRegistrySaysNo) {
  AsyncCall<INT_PTR> yes([] { return ShowBidiWarning(u"RAW_P1"); });
  EXPECT_EQ(yes.Get(), 1);
  EXPECT_EQ(ReadPortDword(u"RAW_P1", u"ChkBIDIError"), 0u);
  SetMonitorDword(kUnattendedBidi, 0);
  AsyncCall<INT_PTR> no([] { return ShowBidiWarning(u"RAW_P1"); });
  EXPECT_EQ(no.Get(), 0);
}

TEST_F(Unattended, CoverPageIsSentWithTheStoredValuesWithoutSavingThem) {
  // The settings in memory differ from the key: the key must stay as it was.
  CopyWide(Smtp()->senderAddr, std::size(Smtp()->senderAddr), u"memory@example.test");
  AsyncCall<INT_PTR> sent([port = mail_] { return ShowCoverPage(port); });
  EXPECT_EQ(sent.Get(), 1);
  EXPECT_EQ(std::u16string(Smtp()->senderAddr), u"memory@example.test");
  EXPECT_EQ(std::u16string(Smtp()->subject), u"Weekly report");
  EXPECT_EQ(ReadPortString(u"MAIL_P1", u"SenderAddr"), u"office@example.test");

  // Values that would be refused: nobody can correct them, so the job is not sent.
  CopyWide(Smtp()->destAddr, std::size(Smtp()->destAddr), u"");
  AsyncCall<INT_PTR> refused([port = mail_] { return ShowCoverPage(port); });
  EXPECT_EQ(refused.Get(), 0);

  SetMonitorDword(kUnattendedCoverPage, 0);
  CopyWide(Smtp()->destAddr, std::size(Smtp()->destAddr), u"printer@example.test");
  AsyncCall<INT_PTR> cancelled([port = mail_] { return ShowCoverPage(port); });
  EXPECT_EQ(cancelled.Get(), 0);
}

TEST_F(Unattended, RetryPromptStaysOpenWhileTheJobRetriesInTheBackground) {
  SetClockScale(5);
  SetError(3);
  AsyncCall<BOOL> call([port = ipp_] { return ChkRetryFromError(port); });
  EXPECT_EQ(call.Get(), TRUE);
  HWND prompt = robot_.WaitForDialog(IDD_RETRY, 1000);
  ASSERT_NE(prompt, nullptr);
  {
    SplSemLock lock;
    EXPECT_EQ(ipp_->retryAnswer, kRetryAnswerBackground);
    EXPECT_EQ(ipp_->retryOpen, 1u);
  }
  EXPECT_EQ(RetryDlgExit(ipp_), TRUE);
  EXPECT_EQ(CountLiveWindows(), 0);
}

TEST_F(Unattended, NothingIsAnsweredWhileTheRobotDrives) {
  SetUnattendedPolicyEnabled(false);
  AsyncCall<INT_PTR> call([] { return ShowBidiWarning(u"RAW_P1"); });
  HWND dialog = robot_.WaitForDialog(IDD_BIDI);
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(call.IsDone(200));
  ASSERT_TRUE(robot_.Click(dialog, IDNO));
  EXPECT_EQ(call.Get(), 0);
}

}  // namespace
