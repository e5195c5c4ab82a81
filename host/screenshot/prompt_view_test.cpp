// Tests of the monitor's prompts in the Qt view: answered with real Qt events, and saved as
// screenshots in English and in Japanese.
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <filesystem>
#include <string>

#include "core/port_list.h"
#include "core/retry.h"
#include "host/screenshot/dialog_view_test_support.h"
#include "ipp/ipp_port.h"
#include "platform/text.h"

namespace {

// Ids of controls within the dialog templates, as ViewWidget and ClickInView take them. The
// screenshot tests also pass 234 as a bare number for the text of the password prompt and the
// bidirectional warning.
constexpr int kRetryButton = 284;
constexpr int kMessageLabel = 234;
constexpr int kUserNameField = 311;
constexpr int kPassWordField = 312;

// Holds one mail port and one IPP port for the tests. A test sets an error code on the IPP port,
// starts the retry check on another thread, and answers the prompt that this code brings up.
class QtViewPrompts : public QtDialogViewTest {
 protected:
  void SetUp() override {
    QtDialogViewTest::SetUp();
    // A skip or a fatal failure in the base SetUp returns only from that function, so it has to be
    // checked here before any port is made.
    if (IsSkipped() || HasFatalFailure()) return;
    mail_ = AddMailPort();
    ASSERT_NE(mail_, nullptr);
    IppPort ipp{};
    CopyWide(ipp.url, std::size(ipp.url), u"ipp://printer.test/ipp");
    SplSemLock lock;
    ipp_ = CreatePortEntry(&ipp, u"IPP_P1", kProtocolIpp);
    ASSERT_NE(ipp_, nullptr);
  }
  void TearDown() override {
    // ipp_ stays null when SetUp stopped early. Otherwise a test that ended at a failed assertion
    // can leave its prompt open, so the dialogs are ended before the prompt thread is.
    if (ipp_) {
      EndAllDialogs();
      RetryDlgExit(ipp_);  // the prompt thread goes before the port list is cleared
    }
    QtDialogViewTest::TearDown();
  }

  void SetError(DWORD code) {
    SplSemLock lock;
    ipp_->errorCode = code;
    // Any count other than 0 would do: the last screenshot block checks that Retry sets it back to
    // 0.
    ipp_->bytesDelivered = 777;
  }
  std::unique_ptr<AsyncCall<BOOL>> CheckRetry() {
    // The check returns only once its prompt is answered, so it runs beside the test, which finds
    // the prompt, answers it and then collects the result with Get.
    return std::make_unique<AsyncCall<BOOL>>([port = ipp_] { return ChkRetryFromError(port); });
  }
  // The cast holds because SetUp creates ipp_ with kProtocolIpp.
  IppPort* Ipp() const { return static_cast<IppPort*>(ipp_->settings); }

  IniPort* ipp_ = nullptr;
  IniPort* mail_ = nullptr;
};

TEST_F(QtViewPrompts, ClickOnRetryEndsTheRetryPromptWithOne) {
  SetError(3);  // the port's time-out passed
  auto call = CheckRetry();
  HWND prompt = WaitForShown(IDD_RETRY);
  ASSERT_NE(prompt, nullptr);
  // Qt widgets may be used only on the GUI thread, so checks on them go through OnView. An ASSERT
  // inside the lambda leaves only the lambda, not the test.
  OnView([&] {
    auto* label = qobject_cast<QLabel*>(ViewWidget(prompt, kMessageLabel));
    ASSERT_NE(label, nullptr);
    QString modelText = QString::fromStdU16String(robot_.Text(prompt, kMessageLabel));
    // The model's text may hold carriage returns that the label does not: "a\r\nb" is compared as
    // "a\nb".
    EXPECT_EQ(label->text(), modelText.remove(u'\r'));
    EXPECT_FALSE(ViewWidget(prompt, 0)->windowFlags() & Qt::WindowCloseButtonHint);
  });
  ClickInView(prompt, kRetryButton);
  EXPECT_EQ(call->Get(), TRUE);
  // The call can return before the prompt is marked closed, so the flag is polled. The lock is
  // taken anew for each look, which lets other threads have it in between.
  EXPECT_TRUE(robot_.WaitUntil([&] {
    SplSemLock lock;
    return ipp_->retryOpen == 0;
  }));
  SplSemLock lock;
  EXPECT_EQ(ipp_->retryAnswer, kRetryAnswerRetry);
}

TEST_F(QtViewPrompts, CredentialsTypedInThePasswordPromptTurnOnBasicAuthentication) {
  SetError(1026);  // not authenticated
  auto call = CheckRetry();
  HWND prompt = WaitForShown(IDD_PASSWORD);
  ASSERT_NE(prompt, nullptr);
  // TypeInView names no field: the click gives the field the focus, and the keys go there.
  ClickInView(prompt, kUserNameField);
  TypeInView(prompt, QStringLiteral("alice"));
  ClickInView(prompt, kPassWordField);
  TypeInView(prompt, QStringLiteral("s3cret"));
  OnView([&] {
    auto* password = static_cast<QLineEdit*>(ViewWidget(prompt, kPassWordField));
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(password->text(), QStringLiteral("s3cret"));
    // displayText is what the field draws, so it must differ from the password that text still
    // holds.
    EXPECT_NE(password->displayText(), password->text());
    EXPECT_EQ(static_cast<QLineEdit*>(ViewWidget(prompt, kUserNameField))->text(),
              QStringLiteral("alice"));
  });
  ClickInView(prompt, IDOK);
  // Get waits for the check to finish, so the settings below are read after the prompt has stored
  // them.
  EXPECT_EQ(call->Get(), TRUE);
  EXPECT_EQ(Ipp()->base64, 1u);
  EXPECT_EQ(std::u16string(Ipp()->userName), u"alice");
  EXPECT_EQ(std::u16string(Ipp()->password), u"s3cret");
}

// The prompts in one language, each saved as <name>-<language>.png.
class QtViewScreenshots : public QtViewPrompts, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    QtViewPrompts::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    const char* bin = std::getenv("HARBRANE_BIN");
    // The system's own texts (message-box buttons) in the language of the pictures.
    setenv("LC_ALL", std::string(GetParam()) == "ja" ? "ja_JP.UTF-8" : "en_US.UTF-8", 1);
    // The dialogs take their texts from the INI files of this folder, so it is set before a test
    // opens one.
    SetMonitorValue(u"InstallPath",
                    WideFromUtf8(std::string(bin) + "/share/harbrane/" + GetParam()));
    folder_ = ScreenshotFolder();
    std::filesystem::create_directories(folder_);
  }

  // Saves the shown window, and checks the picture and, in Japanese, the font it is drawn in.
  void Save(HWND window, const std::string& name, int textId) {
    std::string path = folder_ + "/" + name + "-" + GetParam() + ".png";
    // A failed ASSERT returns from Save alone, so the calling test still goes on to answer its
    // dialog.
    ASSERT_EQ(SaveUiWindowScreenshot(window, path.c_str()), 0) << path;
    QImage image(QString::fromStdString(path));
    ASSERT_FALSE(image.isNull()) << path;
    RECT client{};
    GetClientRect(window, &client);
    if (!robot_.Snapshot(window, 0).info.isMessageBox) {
      EXPECT_GE(image.width(), client.right);
      EXPECT_GT(image.height(), client.bottom);  // the caption is drawn above
    }
    if (std::string(GetParam()) != "ja") return;
    // Japanese text is drawn with glyphs of its own, not boxes: dialogs in the font the INI
    // file names, message boxes in a font that Qt falls back on.
    OnView([&] {
      auto* text = qobject_cast<QLabel*>(ViewWidget(window, textId));
      ASSERT_NE(text, nullptr) << name;
      QFontMetrics metrics(text->font());
      for (QChar c : text->text()) {
        // Spaces and line breaks need no glyph, so a font without them is no failure.
        if (c.isSpace()) continue;
        EXPECT_TRUE(metrics.inFont(c)) << name << ": U+" << std::hex << int(c.unicode());
      }
      if (!robot_.Snapshot(window, 0).info.isMessageBox) {
        EXPECT_TRUE(QFontInfo(text->font()).family().contains(QStringLiteral("CJK")))
            << name << ": " << QFontInfo(text->font()).family().toStdString();
      }
    });
    std::u16string caption = robot_.Caption(window);
    // One character above U+3000, the ideographic space, is enough: kana such as U+3042 and kanji
    // pass, while Latin letters such as U+0052 do not.
    EXPECT_TRUE(std::any_of(caption.begin(), caption.end(), [](char16_t c) { return c > 0x3000; }))
        << "the caption is not the Japanese one";
  }

  std::string folder_;
};

// Each block opens one dialog, saves it, answers it and collects the result before the next
// begins, since the blocks share ipp_ and its error code. The code picks the prompt: 3 the retry
// prompt, 1026 the password prompt, 0 the message box.
TEST_P(QtViewScreenshots, PromptsAndTheRetryMessage) {
  {
    SetError(3);
    auto call = CheckRetry();
    HWND prompt = WaitForShown(IDD_RETRY);
    ASSERT_NE(prompt, nullptr);
    Save(prompt, "retry-prompt", kMessageLabel);
    ClickInView(prompt, IDCANCEL);
    EXPECT_EQ(call->Get(), FALSE);
  }
  {
    SetError(1026);
    auto call = CheckRetry();
    HWND prompt = WaitForShown(IDD_PASSWORD);
    ASSERT_NE(prompt, nullptr);
    Save(prompt, "password-prompt", 234);
    // Ending the prompt with 0 counts as a cancel. The check then shows the refusal box and
    // returns only after that is answered, so Get comes last.
    EndDialog(prompt, 0);
    HWND refused = robot_.WaitForMessageBox();  // IPP_NOT_AUTHORIZED after a cancel
    ASSERT_NE(refused, nullptr);
    ASSERT_TRUE(robot_.Answer(refused, IDOK));
    EXPECT_EQ(call->Get(), FALSE);
  }
  {
    AsyncCall<INT_PTR> call([] { return ShowBidiWarning(u"MAIL_P1"); });
    HWND warning = WaitForShown(IDD_BIDI);
    ASSERT_NE(warning, nullptr);
    Save(warning, "bidi-warning", 234);
    ClickInView(warning, IDYES);
    EXPECT_EQ(call.Get(), 1);
  }
  {
    AsyncCall<INT_PTR> call([port = mail_] { return ShowCoverPage(port); });
    HWND cover = WaitForShown(IDD_COVERPAGE);
    ASSERT_NE(cover, nullptr);
    Save(cover, "cover-page", 254);
    ClickInView(cover, IDCANCEL);
    EXPECT_EQ(call.Get(), 0);
  }
  {
    SetError(0);  // no more precise code: ask whether to send the job again
    auto call = CheckRetry();
    HWND box = robot_.WaitForMessageBox(Message(u"LPR_RETRY_TOP").substr(0, 8));
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(SyncViewWith(box));
    Save(box, "lpr-retry-top", kMessageBoxTextId);
    ClickInView(box, IDRETRY);
    EXPECT_EQ(call->Get(), TRUE);
    SplSemLock lock;
    // SetError left 777 here; choosing Retry in this box makes the job count from the start again.
    EXPECT_EQ(ipp_->bytesDelivered, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, QtViewScreenshots, ::testing::Values("en", "ja"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           // Names the runs by language, ending in /en and /ja instead of the
                           // default /0 and /1.
                           return std::string(info.param);
                         });

}  // namespace
