// Geometry of every dialog the monitor shows, in the Qt view and in both languages: no text
// cut by its control's box, top-level windows placed on the screen and on their owners, and
// message boxes whose size follows from their text and buttons alone.
#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRawFont>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextLayout>
#include <QtMath>
#include <algorithm>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "core/resource_dialogs.h"
#include "core/retry.h"
#include "discovery/broadcast_dialog.h"
#include "discovery/browse_dialog.h"
#include "discovery/search_dialog.h"
#include "discovery/search_test_support.h"
#include "discovery/segment_dialog.h"
#include "email/smtp_port.h"
#include "host/screenshot/clipped_texts.h"
#include "host/screenshot/dialog_view_test_support.h"
#include "host/screenshot/sample_records.h"
#include "ipp/ipp_port.h"
#include "platform/text.h"
#include "testing/temp_dir.h"
#include "uitext/ini_text.h"

namespace {

constexpr UINT kRetryCancelStyle = MB_RETRYCANCEL | MB_ICONEXCLAMATION;
constexpr int kSenderField = 320;

// How far a window's centre may lie from where it belongs: the model centres the outer
// window, the view places its client area inside the frame.
constexpr int kCentreSlack = 16;

// GUI thread: the work area that stands for the model's screen.
QRect ScreenArea() {
  return QGuiApplication::primaryScreen()->availableGeometry();
}

QString Describe(QPoint point) {
  return QStringLiteral("(%1, %2)").arg(point.x()).arg(point.y());
}

// GUI thread: empty when `inner` is centred on `outer`, else what is wrong.
QString OffCentre(const QRect& inner, const QRect& outer) {
  QPoint offset = inner.center() - outer.center();
  if (std::abs(offset.x()) <= kCentreSlack && std::abs(offset.y()) <= kCentreSlack) return {};
  return QStringLiteral("centre %1, expected %2")
      .arg(Describe(inner.center()), Describe(outer.center()));
}

using Samples = SampleRecords;

// Every dialog that has a procedure of its own, and a message box of the monitor.
struct Opening {
  const char* name;
  WORD templateId;  // kMessageBoxTemplateId: a message box
  std::function<void(Samples*)> open;
};

void ShowRetryTop() {
  MessageBoxFromIni(nullptr, u"ZULMSG.INI", u"MESSAGE", u"LPR_RETRY_TOP", u"TITLE",
                    kRetryCancelStyle, nullptr);
}

const std::vector<Opening>& Openings() {
  static const std::vector<Opening> openings = {
      {"password prompt", IDD_PASSWORD, [](Samples* s) { ShowPassWordPrompt(s->Ipp()); }},
      {"retry prompt, LPR_RETRY", IDD_RETRY,
       [](Samples* s) { RetryThread(s->Retry(IDS_LPR_RETRY)); }},
      {"retry prompt, LPR_QUEUE_ERR", IDD_RETRY,
       [](Samples* s) { RetryThread(s->Retry(IDS_LPR_QUEUE_ERR)); }},
      {"retry prompt, IPP_RETRY", IDD_RETRY,
       [](Samples* s) { RetryThread(s->Retry(IDS_IPP_RETRY)); }},
      {"retry prompt, IPP_TIMEOUT", IDD_RETRY,
       [](Samples* s) { RetryThread(s->Retry(IDS_IPP_TIMEOUT)); }},
      {"bidirectional-support warning", IDD_BIDI, [](Samples* s) { ShowBidiWarning(s->name); }},
      {"cover page", IDD_COVERPAGE, [](Samples* s) { ShowCoverPage(s->Mail()); }},
      {"broadcast addresses", 202,
       [](Samples*) { DialogBoxParamW(hInst, 202, nullptr, BroadcastProc, 0); }},
      {"network segments", 229,
       [](Samples*) { DialogBoxParamW(hInst, 229, nullptr, SegmentProc, 0); }},
      {"LPR_RETRY_TOP message box", kMessageBoxTemplateId, [](Samples*) { ShowRetryTop(); }},
  };
  return openings;
}

// The dialogs that search as they open, each on a thread in a network namespace of its own so
// that the broadcasts stay there.
const std::vector<Opening>& SearchingOpenings() {
  static const std::vector<Opening> openings = {
      {"print-server search", 201,
       [](Samples*) {
         PrintServerInfo chosen{};
         if (searchtest::EnterThreadNetwork()) RunPrintServerSearch(nullptr, &chosen);
       }},
      {"mail-address browse", 228,
       [](Samples*) {
         char16_t chosen[kBrowseResultLength + 1] = {};
         if (searchtest::EnterThreadNetwork()) RunMailAddressBrowse(nullptr, chosen);
       }},
  };
  return openings;
}

class QtViewGeometry : public QtDialogViewTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    QtDialogViewTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // The system's own texts (message-box buttons) in the language of the dialogs.
    setenv("LC_ALL", std::string(GetParam()) == "ja" ? "ja_JP.UTF-8" : "en_US.UTF-8", 1);
    SetMonitorValue(u"InstallPath", WideFromUtf8(std::string(std::getenv("HARBRANE_BIN")) +
                                                 "/share/harbrane/" + GetParam()));
  }

  // Opens the dialog on a thread of its own and waits until the view shows it.
  HWND Open(const Opening& opening, Samples* samples) {
    threads_.emplace_back([&opening, samples] { opening.open(samples); });
    HWND window = opening.templateId == kMessageBoxTemplateId
                      ? robot_.WaitForMessageBox()
                      : robot_.WaitForDialog(opening.templateId);
    if (window) {
      EXPECT_TRUE(SyncViewWith(window));
    }
    return window;
  }

  // Ends the dialog (a message box with Cancel) and waits for its thread.
  void Close(HWND window) {
    UiSnapshot snapshot = robot_.Snapshot(window, 0);
    if (snapshot.info.isMessageBox) {
      EXPECT_TRUE(robot_.Answer(window, IDCANCEL));
    } else {
      EndDialog(window, 0);
    }
    JoinAll();
  }

  void JoinAll() {
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
  }

  void TearDown() override {
    EndAllDialogs();
    JoinAll();
    QtDialogViewTest::TearDown();
  }

  // GUI thread: the size of a message box and of the gap between its first two buttons.
  static std::pair<QSize, int> MessageBoxShape(QWidget* box) {
    std::vector<QRect> buttons;
    for (QPushButton* button : box->findChildren<QPushButton*>()) {
      buttons.push_back(button->geometry());
    }
    std::sort(buttons.begin(), buttons.end(),
              [](const QRect& a, const QRect& b) { return a.left() < b.left(); });
    int gap = buttons.size() >= 2 ? buttons[1].left() - buttons[0].right() - 1 : -1;
    return {box->size(), gap};
  }

  // Opens each dialog in turn and checks its texts and its place on the screen.
  void CheckEach(const std::vector<Opening>& openings) {
    for (const Opening& opening : openings) {
      SCOPED_TRACE(opening.name);
      Samples samples;
      HWND window = Open(opening, &samples);
      ASSERT_NE(window, nullptr);
      OnView([&] {
        QWidget* widget = FindViewWidget(window);
        ASSERT_NE(widget, nullptr);
        QStringList clipped = ClippedTexts(widget);
        EXPECT_TRUE(clipped.isEmpty()) << clipped.join(u"; ").toStdString();
        QString placement = OffCentre(widget->frameGeometry(), ScreenArea());
        EXPECT_TRUE(placement.isEmpty()) << placement.toStdString();
        EXPECT_TRUE(ScreenArea().contains(widget->frameGeometry()));
      });
      Close(window);
    }
  }

  std::vector<std::thread> threads_;
};

TEST_P(QtViewGeometry, NoTextIsCutAndEveryWindowIsCentredOnTheScreen) {
  CheckEach(Openings());
}

TEST_P(QtViewGeometry, SearchingDialogsToo) {
  ASSERT_EQ(geteuid(), 0u) << "run as root: network namespaces of its own need it";
  CheckEach(SearchingOpenings());
}

// A message box that belongs to a dialog is centred on the dialog, wherever that is.
TEST_P(QtViewGeometry, OwnedMessageBoxIsCentredOnItsOwner) {
  Samples samples;
  const Opening cover = {"cover page", IDD_COVERPAGE, [](Samples* s) { ShowCoverPage(s->Mail()); }};
  HWND dialog = Open(cover, &samples);
  ASSERT_NE(dialog, nullptr);
  // Its centre 89 pixels right of the screen's, with room for the box on either side.
  int left = GetSystemMetrics(SM_CXSCREEN) / 2 - 100;
  ASSERT_TRUE(MoveWindow(dialog, left, 20, 378, 388, TRUE));
  ASSERT_TRUE(robot_.Replace(dialog, kSenderField, u"not an address"));
  ASSERT_TRUE(robot_.Click(dialog, IDOK));  // refused: INVALID_FROMADDR, owned by the dialog
  HWND box = robot_.WaitForMessageBox();
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(SyncViewWith(box));
  ASSERT_TRUE(SyncViewWith(dialog));
  OnView([&] {
    QWidget* owner = FindViewWidget(dialog);
    QWidget* message = FindViewWidget(box);
    ASSERT_TRUE(owner && message);
    EXPECT_GT(owner->frameGeometry().center().x(), ScreenArea().center().x() + kCentreSlack);
    QString placement = OffCentre(message->frameGeometry(), owner->frameGeometry());
    EXPECT_TRUE(placement.isEmpty()) << placement.toStdString();
  });
  ASSERT_TRUE(robot_.Answer(box, IDOK));
  EndDialog(dialog, 0);
  JoinAll();
}

// The same box comes up at the same size however the view catches up with the model: here
// once as usual, and once with the view held up until the model has shown the box, so that
// the view meets a shown box before any of its children.
TEST_P(QtViewGeometry, MessageBoxSizeFollowsFromItsTextAndButtonsAlone) {
  const Opening& retryTop = Openings().back();
  std::pair<QSize, int> shapes[2];
  for (int held = 0; held < 2; ++held) {
    SCOPED_TRACE(held ? "view held up" : "as usual");
    std::thread holder;
    if (held) {
      std::promise<void> entered;
      holder = std::thread([&] {
        RunOnViewThread([&] {
          entered.set_value();
          robot_.WaitUntil([] {
            for (HWND window : GetUiTopLevelWindows()) {
              UiSnapshot snapshot;
              if (GetUiSnapshot(window, &snapshot) && snapshot.info.isMessageBox &&
                  snapshot.visible) {
                return true;
              }
            }
            return false;
          });
        });
      });
      entered.get_future().wait();
    }
    Samples samples;
    HWND box = Open(retryTop, &samples);
    if (holder.joinable()) holder.join();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(SyncViewWith(box));
    OnView([&] {
      QWidget* widget = FindViewWidget(box);
      ASSERT_NE(widget, nullptr);
      shapes[held] = MessageBoxShape(widget);
      QStringList clipped = ClippedTexts(widget);
      EXPECT_TRUE(clipped.isEmpty()) << clipped.join(u"; ").toStdString();
    });
    EXPECT_GE(shapes[held].second, 6) << "Retry and Cancel touch";
    Close(box);
  }
  EXPECT_EQ(shapes[0].first, shapes[1].first);
}

// After Tab the style draws the focus on the control that took it, as in Qt's own windows.
TEST_P(QtViewGeometry, TabShowsWhereTheFocusIs) {
  Samples samples;
  const Opening& bidi = Openings()[5];
  ASSERT_EQ(bidi.templateId, IDD_BIDI);
  HWND dialog = Open(bidi, &samples);
  ASSERT_NE(dialog, nullptr);
  TempDir dir;
  std::string before = dir.file("before.png"), after = dir.file("after.png");
  ASSERT_EQ(SaveUiWindowScreenshot(dialog, before.c_str()), 0);
  int focused = robot_.Focus(dialog);
  PressInView(dialog, Qt::Key_Tab);
  int moved = robot_.Focus(dialog);
  ASSERT_NE(moved, focused);
  OnView([&] {
    QWidget* widget = ViewWidget(dialog, moved);
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE(widget->hasFocus());
  });
  ASSERT_EQ(SaveUiWindowScreenshot(dialog, after.c_str()), 0);
  QImage first(QString::fromStdString(before)), second(QString::fromStdString(after));
  ASSERT_EQ(first.size(), second.size());
  EXPECT_NE(first, second) << "the focus is not drawn";
  Close(dialog);
}

INSTANTIATE_TEST_SUITE_P(Languages, QtViewGeometry, ::testing::Values("en", "ja"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

}  // namespace
