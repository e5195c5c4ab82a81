// Tests of the configuration dialogs in the Qt view: edited with real Qt input, tabs switched
// with the keyboard, and every dialog and page saved as a screenshot in English and Japanese.
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <filesystem>
#include <string>

#include "config/config_fields.h"
#include "config/config_test_support.h"
#include "host/screenshot/clipped_texts.h"
#include "host/screenshot/dialog_view_test_support.h"
#include "testing/run_program.h"

namespace {

// Drives the port configuration dialogs through their Qt widgets and checks the result on the
// other side, in the model through robot_ and in the stored port values. A test adds a port,
// starts Configure, waits for the window, acts on it, and calls Get once the dialog has been told
// to close. The text suite opens each dialog in this process and measures each page, while the
// screenshot suite runs the harbrane program once per template and reads back the saved files.
// Both of these suites run once for "en" and once for "ja", with the language set before a dialog
// opens.
class QtViewConfig : public QtViewFixture<ConfigDialogTest> {
 protected:
  void SetUp() override {
    InstallUiImages();
    QtViewFixture<ConfigDialogTest>::SetUp();
  }
  bool ApplyEnabledInView(HWND dialog) {
    bool enabled = false;
    // The ASSERT leaves just the lambda, so with no such button the failure is recorded and the
    // method still returns false. A lone EXPECT_FALSE on the result would then hold, but the test
    // fails all the same.
    OnView([&] {
      auto* apply = qobject_cast<QPushButton*>(ViewWidget(dialog, IDC_APPLY));
      ASSERT_NE(apply, nullptr);
      enabled = apply->isEnabled();
    });
    return enabled;
  }
  // Empties the field, then clicks into it and types the text in the view.
  void TypeOver(HWND dialog, int id, const QString& text) {
    // Typing adds to what a field already holds, so the old value must go first. The last check
    // reads the model's text, which shows that the keys typed in the view arrived there.
    ASSERT_TRUE(Enter(dialog, id, u""));
    ClickInView(dialog, id);
    TypeInView(dialog, text);
    EXPECT_EQ(robot_.Text(dialog, id), text.toStdU16String());
  }
  // The tab control takes the focus, as after a click on its current tab.
  void FocusTabs(HWND dialog) {
    ASSERT_TRUE(robot_.SetFocus(dialog, IDC_TABS));
    ASSERT_TRUE(SyncViewWith(dialog));
  }
};

TEST_F(QtViewConfig, IppDialogEditedThroughItsWidgetsWithTabsSwitchedByTheKeyboard) {
  AddPort(u"IPP", kProtocolIpp);
  // The dialog stays open while the test works on it, so the result is fetched with Get after the
  // click on OK.
  auto call = Configure(u"IPP");
  HWND dialog = WaitForShown(IDD_IPP_CONFIG);
  ASSERT_NE(dialog, nullptr);
  ASSERT_NE(robot_.WaitForDialog(IDD_IPP_PAGE1), nullptr);
  EXPECT_FALSE(ApplyEnabledInView(dialog));
  TypeOver(dialog, 324, QStringLiteral("150"));
  // The first change enables Apply.
  EXPECT_TRUE(ApplyEnabledInView(dialog));
  ClickInView(dialog, IDC_APPLY);
  // The field takes seconds and the port keeps milliseconds: 150 is stored as 150 * 1000 = 150000.
  // Apply stores it with the dialog still open and is disabled again until the next change.
  EXPECT_EQ(Dword(u"IPP", u"Timeout"), 150000u);
  EXPECT_FALSE(ApplyEnabledInView(dialog));

  // The arrow keys move the focused tabs between the pages.
  FocusTabs(dialog);
  PressInView(dialog, Qt::Key_Right);
  // The page is a window of its own. Its fields 304, 311 and 312 are looked up in page2, while the
  // tabs, Apply and OK belong to dialog.
  HWND page2 = robot_.WaitForDialog(IDD_IPP_PAGE2);
  ASSERT_NE(page2, nullptr);
  EXPECT_EQ(robot_.SelectedIndex(dialog, IDC_TABS), 1);
  OnView([&] {
    QWidget* box = ViewWidget(page2, 304);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
  });
  ClickInView(page2, 304);
  TypeOver(page2, 311, QStringLiteral("alice"));
  TypeOver(page2, 312, QStringLiteral("s3cret"));
  OnView([&] {
    auto* password = qobject_cast<QLineEdit*>(ViewWidget(page2, 312));
    ASSERT_NE(password, nullptr);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  });
  FocusTabs(dialog);
  PressInView(dialog, Qt::Key_Left);
  // Going back opens no new page to wait for, so the wait is for the tab index itself.
  EXPECT_TRUE(robot_.WaitUntil([&] { return robot_.SelectedIndex(dialog, IDC_TABS) == 0; }));
  // OK is clicked with the first tab selected, yet the values entered on the second page are
  // expected in the port: OK stores both pages.
  ClickInView(dialog, IDOK);
  EXPECT_TRUE(call->Get());
  EXPECT_EQ(Dword(u"IPP", u"Base64"), 1u);
  EXPECT_EQ(Text(u"IPP", u"UserName"), u"alice");
}

TEST_F(QtViewConfig, MailAndRawDialogsTakeTypedValuesAndRefuseABadOneWithTheFieldFocused) {
  AddPort(u"MAIL", kProtocolSmtp);
  AddPort(u"RAW", kProtocolRaw);
  {
    auto call = Configure(u"MAIL");
    HWND dialog = WaitForShown(IDD_SMTP_CONFIG);
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(robot_.WaitForDialog(IDD_SMTP_PAGE1), nullptr);
    TypeOver(dialog, 321, QStringLiteral("smtp.example.org"));
    EXPECT_TRUE(ApplyEnabledInView(dialog));
    ClickInView(dialog, IDOK);
    EXPECT_TRUE(call->Get());
    EXPECT_EQ(Text(u"MAIL", u"ServerName"), u"smtp.example.org");
  }
  {
    // Taken before the dialog opens, so that the comparison after the refusal shows that the bad
    // value changed nothing in the registry.
    std::string before = DumpRegistry();
    auto call = Configure(u"RAW");
    HWND dialog = WaitForShown(IDD_RAW_CONFIG);
    ASSERT_NE(dialog, nullptr);
    // One above the highest value accepted below: 3601 is refused, 3600 is stored as 3600000.
    TypeOver(dialog, 324, QStringLiteral("3601"));
    ClickInView(dialog, IDOK);
    HWND box = robot_.WaitForMessageBox(Message(u"INVALID_TIMEOUT"));
    ASSERT_NE(box, nullptr);
    // The view must have caught up with the new box before its button can be clicked there.
    ASSERT_TRUE(SyncViewWith(box));
    ClickInView(box, IDOK);
    // The focus is read after the box has closed, when it is back in the dialog on the refused
    // field.
    ASSERT_TRUE(robot_.WaitForClosed(box));
    EXPECT_EQ(robot_.Focus(dialog), 324);
    EXPECT_EQ(DumpRegistry(), before);
    TypeOver(dialog, 324, QStringLiteral("3600"));
    ClickInView(dialog, IDOK);
    EXPECT_TRUE(call->Get());
    EXPECT_EQ(Dword(u"RAW", u"Timeout"), 3600000u);
  }
}

// No text of a configuration dialog, on any of its pages, is cut in the language's font.
class QtViewConfigTexts : public QtViewConfig, public ::testing::WithParamInterface<const char*> {};

TEST_P(QtViewConfigTexts, NoTextOfAnyDialogOrPageIsCut) {
  const std::string language = GetParam();
  const char* bin = std::getenv("HARBRANE_BIN");
  ASSERT_NE(bin, nullptr);
  // The last argument replaces a locale already set in the environment. This and the install path
  // come before the first Configure, so that the dialogs open in the tested language.
  setenv("LC_ALL", language == "ja" ? "ja_JP.UTF-8" : "en_US.UTF-8", 1);
  SetMonitorValue(u"InstallPath", WideFromUtf8(std::string(bin) + "/share/harbrane/" + language));
  struct Kind {
    const char16_t* name;
    DWORD protocol;
    int dialog;
    int pages;  // tabs, 0 for a dialog without
  };
  for (const Kind& kind : {Kind{u"LPR", kProtocolLpr, IDD_LPR_CONFIG, 0},
                           Kind{u"RAW", kProtocolRaw, IDD_RAW_CONFIG, 0},
                           Kind{u"IPP", kProtocolIpp, IDD_IPP_CONFIG, 2},
                           Kind{u"MAIL", kProtocolSmtp, IDD_SMTP_CONFIG, 2}}) {
    SCOPED_TRACE(kind.dialog);
    AddPort(kind.name, kind.protocol);
    auto call = Configure(kind.name);
    HWND dialog = WaitForShown(kind.dialog);
    ASSERT_NE(dialog, nullptr);
    // A dialog without tabs still gets one pass: 0 pages gives page 0, 2 pages give pages 0 and 1.
    for (int page = 0; page < std::max(kind.pages, 1); ++page) {
      SCOPED_TRACE(page);
      if (kind.pages) {
        ASSERT_TRUE(robot_.Select(dialog, IDC_TABS, page));
        ASSERT_TRUE(
            robot_.WaitUntil([&] { return robot_.SelectedIndex(dialog, IDC_TABS) == page; }));
      }
      if (kind.dialog == IDD_IPP_CONFIG && page == 1) {
        // Basic authentication over ipp:// also shows the note on the unencrypted password.
        HWND credentials = robot_.WaitForDialog(IDD_IPP_PAGE2);
        ASSERT_NE(credentials, nullptr);
        ASSERT_TRUE(robot_.Click(credentials, IDC_CFG_BASIC));
        ASSERT_TRUE(robot_.IsVisible(credentials, IDC_CFG_PLAIN_NOTE));
      }
      // The tab change and the click were made in the model, so the view has to follow before its
      // widgets are measured.
      ASSERT_TRUE(SyncViewWith(dialog));
      OnView([&] {
        QWidget* widget = FindViewWidget(dialog);
        ASSERT_NE(widget, nullptr);
        // ClippedTexts skips widgets that are hidden within the window, so a page is measured only
        // while its tab is selected. This is why the loop selects each one.
        QStringList clipped = ClippedTexts(widget);
        EXPECT_TRUE(clipped.isEmpty()) << clipped.join(u"; ").toStdString();
      });
    }
    // Cancel ends the dialog, and Get then waits for the call to finish before the next port is
    // added. Its result does not matter here.
    ClickInView(dialog, IDCANCEL);
    call->Get();
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, QtViewConfigTexts, ::testing::Values("en", "ja"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           // The language becomes the end of the test's name, as in
                           // NoTextOfAnyDialogOrPageIsCut/ja.
                           return std::string(info.param);
                         });

// Every configuration dialog and page, and the About box, in one language, each saved as
// config-<template>-<language>.png; harbrane screenshot makes the same pictures.
class QtViewConfigScreenshots : public QtViewConfig,
                                public ::testing::WithParamInterface<const char*> {};

TEST_P(QtViewConfigScreenshots, EveryConfigurationDialogAndPage) {
  const std::string language = GetParam();
  const char* bin = std::getenv("HARBRANE_BIN");
  setenv("LC_ALL", language == "ja" ? "ja_JP.UTF-8" : "en_US.UTF-8", 1);
  SetMonitorValue(u"InstallPath", WideFromUtf8(std::string(bin) + "/share/harbrane/" + language));
  std::string folder = ScreenshotFolder();
  std::filesystem::create_directories(folder);
  for (int id : {220, 221, 222, 223, 224, 225, 226, 230, 231, 232}) {
    SCOPED_TRACE(id);
    std::string path = folder + "/config-" + std::to_string(id) + "-" + language + ".png";
    // Each picture is made by a separate process, which is given this test's registry file and the
    // language as arguments.
    ProgramResult made = RunProgram(
        GetBuildBinFolder() + "/harbrane",
        {"--registry", registryPath_, "screenshot", std::to_string(id), "--lang", language, path});
    // Checked before the image is loaded, so that a failed run reports the program's own error
    // text.
    ASSERT_EQ(made.status, 0) << made.err;
    QImage image(QString::fromStdString(path));
    ASSERT_FALSE(image.isNull()) << path;
    EXPECT_GT(image.width(), 300);
    EXPECT_GT(image.height(), 100);
  }
  // The two pages of a dialog are different pictures.
  auto read = [&](int id) {
    return QImage(
        QString::fromStdString(folder + "/config-" + std::to_string(id) + "-" + language + ".png"));
  };
  // Equal pictures would mean that the second page's template was pictured with the first page
  // still showing.
  EXPECT_NE(read(223), read(224));
  EXPECT_NE(read(231), read(232));
}

INSTANTIATE_TEST_SUITE_P(Languages, QtViewConfigScreenshots, ::testing::Values("en", "ja"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

}  // namespace
