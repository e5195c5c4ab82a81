// Tests of the add-port wizard in the Qt view: a whole wizard of each kind through real
// widgets and keys, every page in both languages with no text cut, and the pictures of every
// page that harbrane screenshot saves.
#include <QImage>
#include <filesystem>
#include <string>
#include <vector>

#include "core/port_dialogs.h"
#include "core/port_list.h"
#include "host/screenshot/clipped_texts.h"
#include "host/screenshot/dialog_view_test_support.h"
#include "host/screenshot/wizard_walks.h"
#include "platform/text.h"
#include "testing/ippeve_printer.h"
#include "testing/run_program.h"
#include "testing/scoped_env.h"
#include "wizard/field_checks.h"
#include "wizard/wizard.h"
#include "wizard/wizard_test_support.h"

namespace {

// Drives the add-port wizard through its Qt widgets and checks the model behind them step by step.
// The fixture puts its own spooler and socket tables in place, starts AddPortW as an asynchronous
// call and hands the test the wizard's frame window. A test then sends keys and clicks to the
// view, waits until view and model agree, and compares the visible page, the focus and the texts,
// and at the end AddPortW's result and the port list. The tests with a language parameter go
// through the pages by index instead, once on live widgets and once through the pictures that the
// harbrane program writes.
constexpr int IDC_RAD_LPR = 290;
constexpr int IDC_RAD_IPP = 291;
constexpr int IDC_RAD_SMTP = 293;
constexpr int IDC_RAD_LAN = 295;

class QtViewWizard : public QtDialogViewTest {
 protected:
  void SetUp() override {
    QtDialogViewTest::SetUp();
    // A skip or fatal failure in the base SetUp returns only from that function, so it has to be
    // asked for here before anything is installed.
    if (IsSkipped() || HasFatalFailure()) return;
    // The port-name checks ask the spooler which ports it knows; names stay on this machine.
    spooler_ = *RecordingSpooler::Functions();
    spooler_.enumPorts = EnumLocalAndOurPorts;
    // The table is handed over by address, so it is a member that outlives this function; the same
    // holds for calls_.
    SetSpooler(&spooler_);
    calls_ = GetSystemSocketCalls();
    calls_.getaddrinfo = GuardedGetaddrinfo;
    SetSocketCalls(&calls_);
  }
  // A test that stopped at a failed assertion can leave a wizard open with AddPortW still inside
  // it. So the dialogs are ended first, call_ is released after them, and the base class comes
  // last. The socket table is unhooked before the member it points to goes away.
  void TearDown() override {
    SetSocketCalls(nullptr);
    EndAllDialogs();
    call_.reset();
    QtDialogViewTest::TearDown();
  }

  // Opens the wizard through AddPortW and waits until the view shows it.
  HWND Open() {
    // AddPortW returns only when the wizard has ended, so it runs asynchronously while the test
    // drives the dialog. A second Open replaces call_, so the result of the first wizard has to be
    // taken before.
    call_ = std::make_unique<AsyncCall<BOOL>>([] {
      char16_t monitor[] = u"Harbrane Port";
      return AddPortW(nullptr, nullptr, monitor);
    });
    HWND frame = WaitForShown(IDD_ADDPORT);
    // ASSERT macros work only in functions that return void, so a frame that never showed comes
    // back as null for the test to assert on.
    if (frame) {
      EXPECT_TRUE(SyncViewWith(frame));
    }
    return frame;
  }
  // Without a call the answer is -1, which equals neither TRUE nor FALSE and so fails either
  // expectation.
  BOOL Result() { return call_ ? call_->Get() : -1; }

  // The index of the first visible page, or -1 when none shows. A page whose window does not exist
  // has a null entry in ghPage and is passed over.
  static int Shown() {
    for (int i = 0; i < kWizardPages; ++i) {
      if (ghPage[i] && IsWindowVisible(ghPage[i])) return i;
    }
    return -1;
  }
  // Enter, as a person presses it on the field that has the focus, then the model's answer.
  void Enter(HWND frame) {
    PressInView(frame, Qt::Key_Return);
    // Enter on the last page closes the frame, and then there is nothing left to agree with, so a
    // hidden frame counts as success too.
    ASSERT_TRUE(SyncViewWith(frame) || !IsWindowVisible(frame));
  }
  void Tab(HWND frame) {
    PressInView(frame, Qt::Key_Tab);
    ASSERT_TRUE(SyncViewWith(frame));
  }
  // Clicks the field and types over its text.
  void TypeInto(HWND frame, int id, const QString& text) {
    ClickInView(frame, id);
    // The selection is made in the model, and the sync carries it to the view. Without that wait
    // the typed keys could land beside the old text instead of replacing it.
    SendMessageW(robot_.Control(frame, id), EM_SETSEL, 0, -1);
    ASSERT_TRUE(SyncViewWith(frame));
    TypeInView(frame, text);
  }
  // The widget that has the focus in the view is the control the model focuses.
  void ExpectFocus(HWND frame, int id) {
    EXPECT_EQ(robot_.Focus(frame), id);
    // Qt widgets belong to the GUI thread, so the widget is looked at inside OnView. The ASSERT in
    // the lambda leaves only the lambda.
    OnView([&] {
      QWidget* widget = ViewWidget(frame, id);
      ASSERT_NE(widget, nullptr);
      EXPECT_TRUE(widget->hasFocus()) << id;
    });
  }

  std::unique_ptr<AsyncCall<BOOL>> call_;
  SpoolerFunctions spooler_{};
  SocketCalls calls_{};
};

TEST_F(QtViewWizard, RawWizardByKeyboardTabEnterAndEscape) {
  HWND frame = Open();
  ASSERT_NE(frame, nullptr);
  ExpectFocus(frame, IDC_WIZ_NEXT);
  Enter(frame);  // Next on the protocol page, RAW chosen
  EXPECT_EQ(Shown(), kPageRawAddress);
  ExpectFocus(frame, IDC_ADDRESS);
  TypeInView(frame, QStringLiteral("127.0.0.1"));
  // Tab goes to Search, passes the hidden queue, to the TCP port and the buttons.
  Tab(frame);
  ExpectFocus(frame, IDC_SEARCH);
  Tab(frame);
  ExpectFocus(frame, IDC_TCP_PORT);
  Tab(frame);
  ExpectFocus(frame, IDC_WIZ_BACK);
  Tab(frame);
  ExpectFocus(frame, IDC_WIZ_NEXT);
  Tab(frame);
  ExpectFocus(frame, IDCANCEL);
  // The last Tab left the focus on Cancel, where Enter would end the wizard; a click into an edit
  // field makes Enter mean Next again.
  ClickInView(frame, IDC_TCP_PORT);
  Enter(frame);
  EXPECT_EQ(Shown(), kPagePortName);
  ExpectFocus(frame, IDC_PORT_NAME);
  // The suggested name is address, underscore and TCP port. The port field was never typed in, so
  // 9100 is the page's own default.
  EXPECT_EQ(robot_.Text(frame, IDC_PORT_NAME), u"127.0.0.1_9100");
  Enter(frame);
  EXPECT_EQ(Shown(), kPageRawFinish);
  Enter(frame);  // Finish
  EXPECT_EQ(Result(), TRUE);
  EXPECT_EQ(ListNames(), std::vector<std::u16string>{u"127.0.0.1_9100"});

  // Escape cancels a second wizard from its first page.
  frame = Open();
  ASSERT_NE(frame, nullptr);
  PressInView(frame, Qt::Key_Escape);
  EXPECT_EQ(Result(), FALSE);
  EXPECT_EQ(ListNames(), std::vector<std::u16string>{u"127.0.0.1_9100"});
}

TEST_F(QtViewWizard, LprWizardByClicksAndTyping) {
  HWND frame = Open();
  ASSERT_NE(frame, nullptr);
  ClickInView(frame, IDC_RAD_LPR);
  ClickInView(frame, IDC_WIZ_NEXT);
  EXPECT_EQ(Shown(), kPageLprAddress);
  TypeInto(frame, IDC_ADDRESS, QStringLiteral("localhost"));
  Tab(frame);
  ExpectFocus(frame, IDC_SEARCH);
  Tab(frame);
  ExpectFocus(frame, IDC_QUEUE);
  ClickInView(frame, IDC_WIZ_NEXT);
  // Here the name is made of the address and the queue; "lp" is what the queue field held
  // untouched.
  EXPECT_EQ(robot_.Text(frame, IDC_PORT_NAME), u"localhost_lp");
  ClickInView(frame, IDC_WIZ_NEXT);
  EXPECT_EQ(Shown(), kPageLprFinish);
  ClickInView(frame, IDC_WIZ_NEXT);
  EXPECT_EQ(Result(), TRUE);
  EXPECT_EQ(ListNames(), std::vector<std::u16string>{u"localhost_lp"});
}

TEST_F(QtViewWizard, IppWizardChecksARealPrinter) {
  IppEvePrinter printer("Harbrane", "View 1");
  ASSERT_TRUE(printer.ok()) << printer.Log();
  // A proxy set on the machine running the test must not come between the wizard and the local
  // printer, so both spellings are unset for this test.
  ScopedEnv lower("http_proxy", nullptr);
  ScopedEnv upper("HTTP_PROXY", nullptr);
  HWND frame = Open();
  ASSERT_NE(frame, nullptr);
  ClickInView(frame, IDC_RAD_IPP);
  Enter(frame);
  EXPECT_EQ(Shown(), kPageIppSelect);
  ClickInView(frame, IDC_RAD_LAN);
  Enter(frame);
  EXPECT_EQ(Shown(), kPageProxy);
  Enter(frame);
  EXPECT_EQ(Shown(), kPagePrinterUrl);
  TypeInto(frame, IDC_PRINTER_URL, QString::fromStdString(printer.uri()));
  Enter(frame);
  // Next asks the printer over the network, so the page changes some time after the key was
  // handled. The view is synced again once it has.
  ASSERT_TRUE(robot_.WaitUntil([] { return Shown() == kPagePortName; }, 30000));
  ASSERT_TRUE(SyncViewWith(frame));
  Enter(frame);
  EXPECT_EQ(Shown(), kPageIppFinish);
  // The summary joins the two strings the printer was started with, "Harbrane" and "View 1".
  EXPECT_EQ(robot_.Text(frame, 319), u"Harbrane View 1");
  Enter(frame);
  EXPECT_EQ(Result(), TRUE);
  EXPECT_EQ(ListNames().size(), 1u);
}

TEST_F(QtViewWizard, EmailWizardByClicksAndTyping) {
  HWND frame = Open();
  ASSERT_NE(frame, nullptr);
  ClickInView(frame, IDC_RAD_SMTP);
  Enter(frame);
  EXPECT_EQ(Shown(), kPageSmtpWelcome);
  Enter(frame);
  EXPECT_EQ(Shown(), kPageSmtpAccount);
  ExpectFocus(frame, IDC_SENDER_NAME);
  TypeInView(frame, QStringLiteral("Print room"));
  Tab(frame);
  ExpectFocus(frame, IDC_SENDER_ADDR);
  TypeInView(frame, QStringLiteral("office@example.test"));
  Tab(frame);
  ExpectFocus(frame, IDC_SMTP_SERVER);
  TypeInView(frame, QStringLiteral("localhost"));
  Enter(frame);
  EXPECT_EQ(Shown(), kPageSmtpToAddr);
  ExpectFocus(frame, IDC_PRINTER_ADDR);
  TypeInView(frame, QStringLiteral("printer@example.test"));
  // The port name stands on the same page and follows the recipient address as it is typed.
  EXPECT_EQ(robot_.Text(frame, IDC_PORT_NAME), u"printer@example.test");
  Enter(frame);
  EXPECT_EQ(Shown(), kPageSmtpOption);
  ClickInView(frame, IDC_WIZ_NEXT);
  // The e-mail wizard ends with a message box instead of a summary page, and AddPortW does not
  // return until the box is answered.
  HWND box = robot_.WaitForMessageBox(Message(u"ADD_PORT_FINISH", u"printer@example.test"));
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(SyncViewWith(box));
  ClickInView(box, IDOK);
  EXPECT_EQ(Result(), TRUE);
  EXPECT_EQ(ListNames(), std::vector<std::u16string>{u"printer@example.test"});
}

// Every page in one language: no text cut, and the picture harbrane screenshot saves.
class QtViewWizardPages : public QtViewWizard, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    QtViewWizard::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    setenv("LC_ALL", std::string(GetParam()) == "ja" ? "ja_JP.UTF-8" : "en_US.UTF-8", 1);
    // For "ja" the path ends in /share/harbrane/ja, the folder the texts of that language are read
    // from. It is set before a wizard opens.
    SetMonitorValue(u"InstallPath", WideFromUtf8(std::string(std::getenv("HARBRANE_BIN")) +
                                                 "/share/harbrane/" + GetParam()));
  }
};

TEST_P(QtViewWizardPages, EveryPageShowsItsTextsWhole) {
  ScopedEnv lower("http_proxy", nullptr);
  ScopedEnv upper("HTTP_PROXY", nullptr);
  for (int page = 0; page < kWizardPages; ++page) {
    SCOPED_TRACE(page);
    // Each page gets a fresh wizard, because WalkWizardToPage counts on starting from the protocol
    // page.
    HWND frame = Open();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(WalkWizardToPage(frame, page));
    ASSERT_EQ(Shown(), page);
    ASSERT_TRUE(SyncViewWith(frame));
    OnView([&] {
      QWidget* widget = FindViewWidget(frame);
      ASSERT_NE(widget, nullptr);
      QStringList clipped = ClippedTexts(widget);
      EXPECT_TRUE(clipped.isEmpty()) << clipped.join(u"; ").toStdString();
    });
    // Ending the frame with 0 acts as a cancel. Taking the result also makes sure this wizard is
    // over before the next one opens.
    EndDialog(frame, 0);
    EXPECT_EQ(Result(), FALSE);
  }
}

TEST_P(QtViewWizardPages, HarbraneScreenshotSavesEveryPage) {
  std::string folder = ScreenshotFolder();
  std::filesystem::create_directories(folder);
  for (int page = 0; page < kWizardPages; ++page) {
    // Page 3 in Japanese is asked for as "wizard-3" and saved as wizard-3-ja.png.
    std::string name = "wizard-" + std::to_string(page);
    std::string path = folder + "/" + name + "-" + GetParam() + ".png";
    ProgramResult result = RunProgram(GetBuildBinFolder() + "/harbrane",
                                      {"screenshot", name, "--lang", GetParam(), path});
    ASSERT_EQ(result.status, 0) << name << ": " << result.err;
    QImage image(QString::fromStdString(path));
    ASSERT_FALSE(image.isNull()) << path;
    // These are lower bounds only, so wider fonts pass while an empty or cropped picture fails.
    EXPECT_GE(image.width(), 530) << path;
    EXPECT_GE(image.height(), 300) << path;
  }
}

// The language becomes the suffix of the test's name; googletest takes only letters, digits and
// underscores there.
INSTANTIATE_TEST_SUITE_P(Languages, QtViewWizardPages, ::testing::Values("en", "ja"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

}  // namespace
