// Tests of the Qt view with dialogs of their own: every kind of control becomes its widget
// at the model's place, and real Qt input reaches the model (tabs, the keyboard hook of an
// address field, list views, message boxes, edits), with text measured by Qt's fonts.
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>
#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "platform/ui/image.h"
#include "view/qt/view_test_support.h"

namespace {

// The program's own warning icon in these tests: a pattern that no style draws, in the image
// table of the windowing model, which the view has to paint it from.
constexpr int kWarningIcon = 32515;
// The pixels and the ImageData are static because callers get a bare pointer to them. Ids other
// than the warning icon give null.
const ImageData* FindTestIcon(int resourceId) {
  static const std::array<uint32_t, 32 * 32> pixels = [] {
    std::array<uint32_t, 32 * 32> argb{};
    for (uint32_t y = 0; y < 32; ++y) {
      for (uint32_t x = 0; x < 32; ++x) {
        // Opaque ARGB with red growing to the right, green growing downwards and blue on every
        // second pixel. At x = 3, y = 2 that is red 24, green 16 and blue 255, so 0xFF1810FF; the
        // largest ramp value is 31 * 8 = 248 and stays within its byte.
        argb[y * 32 + x] = 0xFF000000u | (x * 8) << 16 | (y * 8) << 8 | ((x + y) % 2 ? 0xFF : 0);
      }
    }
    return argb;
  }();
  static const ImageData icon{32, 32, pixels.data()};
  return resourceId == kWarningIcon ? &icon : nullptr;
}
const UiImageTable kTestImages = {nullptr, FindTestIcon};

// WaitForShown finds a dialog by this number, so it has to differ from kOctetTemplate.
constexpr WORD kFixtureTemplate = 240;
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kPopup = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

enum : WORD {
  kLabel = 100,
  kPassword = 101,
  kLock = 102,
  kRadioA = 103,
  kRadioB = 104,
  kCombo = 105,
  kList = 106,
  kReport = 107,
  kTabs = 108,
  kSpin = 109,
  kGroup = 110,
  kIcon = 111,
  kPainted = 112,
};

// The order matters for the radio buttons: kRadioA opens a group with WS_GROUP and kRadioB follows
// without it, so the model unchecks one when the other is clicked. The icon's text "#32515" names
// its image by number and has to agree with kWarningIcon.
const ControlTemplate kControls[] = {
    {kGroup, kClassButton, u"Options", kChild | BS_GROUPBOX, 0, 8, 4, 300, 150},
    {kLabel, kClassStatic, u"&Name:", kChild | SS_LEFT, 0, 16, 24, 80, 16},
    {kPassword, kClassEdit, nullptr, kChild | WS_TABSTOP | WS_BORDER | ES_PASSWORD, 0, 100, 22, 120,
     21},
    {kLock, kClassButton, u"Lock the tab", kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 16, 52, 140,
     18},
    {kRadioA, kClassButton, u"A", kChild | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0, 16, 76,
     60, 18},
    {kRadioB, kClassButton, u"B", kChild | BS_AUTORADIOBUTTON, 0, 80, 76, 60, 18},
    {kCombo, kClassComboBox, nullptr, kChild | WS_TABSTOP | CBS_DROPDOWNLIST, 0, 16, 100, 120, 80},
    {kList, kClassListBox, nullptr, kChild | WS_TABSTOP | WS_BORDER | LBS_NOTIFY, 0, 160, 52, 120,
     60},
    {kReport, kClassListView, nullptr,
     kChild | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS, 0, 8, 160, 300, 90},
    {kTabs, kClassTabControl, nullptr, kChild | WS_TABSTOP, 0, 320, 4, 200, 120},
    {kSpin, kClassUpDown, nullptr, kChild | UDS_ARROWKEYS, 0, 240, 22, 16, 21},
    {kIcon, kClassStatic, u"#32515", kChild | SS_ICON, 0, 320, 140, 32, 32},
    {kPainted, kClassListView, nullptr,
     kChild | WS_BORDER | LVS_REPORT | LVS_OWNERDRAWFIXED | LVS_NOCOLUMNHEADER, 0, 320, 180, 200,
     70},
    {IDOK, kClassButton, u"OK", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 340, 260, 88, 21},
    {IDCANCEL, kClassButton, u"Cancel", kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 436, 260, 88, 21},
};
const DialogTemplate kControlsDialog = {
    kFixtureTemplate, kPopup, 0, u"Every control", 0, 0, 540, 320, kControls, std::size(kControls)};

// What the dialog's procedure saw of the user.
std::atomic<int> gColumnClicked{-1};
// Both are atomic because the dialog's thread writes them and the test's thread reads them; -1
// means that nothing was reported yet.
std::atomic<int> gRowActivated{-1};

void AddColumn(HWND dialog, int id, int index, const char16_t* title, int width) {
  LVCOLUMNW column{};
  column.mask = LVCF_TEXT | LVCF_WIDTH;
  column.cx = width;
  column.pszText = const_cast<LPWSTR>(title);
  SendDlgItemMessageW(dialog, id, LVM_INSERTCOLUMNW, WPARAM(index), LPARAM(&column));
}

// The row's parameter is 1000 plus its index, so that a test can tell it from the index: row 1
// carries 1001. The second column's text needs a message of its own after the row exists; a null
// `second` leaves it out for a list with one column.
void AddRow(HWND dialog, int id, int row, const char16_t* first, const char16_t* second) {
  LVITEMW item{};
  item.mask = LVIF_TEXT | LVIF_PARAM;
  item.iItem = row;
  item.pszText = const_cast<LPWSTR>(first);
  item.lParam = 1000 + row;
  SendDlgItemMessageW(dialog, id, LVM_INSERTITEMW, 0, LPARAM(&item));
  if (!second) return;
  LVITEMW sub{};
  sub.iSubItem = 1;
  sub.pszText = const_cast<LPWSTR>(second);
  SendDlgItemMessageW(dialog, id, LVM_SETITEMTEXTW, WPARAM(row), LPARAM(&sub));
}

// Runs on the thread that called DialogBoxIndirectParamW. It fills the controls with known
// contents, records header clicks and double-clicks for the tests, and refuses to leave a tab page
// while kLock is checked.
INT_PTR ControlsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      for (const char16_t* text : {u"one", u"two", u"three"}) {
        SendDlgItemMessageW(dialog, kCombo, CB_ADDSTRING, 0, LPARAM(text));
      }
      // Selections start at index 1, not 0, so that a view which merely shows the first item fails
      // the test.
      SendDlgItemMessageW(dialog, kCombo, CB_SETCURSEL, 1, 0);
      for (const char16_t* text : {u"alpha", u"beta"}) {
        SendDlgItemMessageW(dialog, kList, LB_ADDSTRING, 0, LPARAM(text));
      }
      SendDlgItemMessageW(dialog, kList, LB_SETCURSEL, 1, 0);
      AddColumn(dialog, kReport, 0, u"Printer", 140);
      AddColumn(dialog, kReport, 1, u"Address", 120);
      AddRow(dialog, kReport, 0, u"Office", u"10.0.0.5");
      AddRow(dialog, kReport, 1, u"Lab", u"10.0.0.6");
      AddColumn(dialog, kPainted, 0, u"", 190);
      AddRow(dialog, kPainted, 0, u"painted", nullptr);
      for (int i = 0; i < 3; ++i) {
        // The text is local to one pass of the loop; that is enough because the message is sent,
        // not posted, and has returned before the string goes.
        std::u16string text = u"Page " + std::u16string(1, char16_t(u'1' + i));
        TCITEMW tab{};
        tab.mask = TCIF_TEXT;
        tab.pszText = text.data();
        SendDlgItemMessageW(dialog, kTabs, TCM_INSERTITEMW, WPARAM(i), LPARAM(&tab));
      }
      // The range is set before the position, so that 10 lies inside it. The spin then stands at
      // its upper end, where the first test expects the up arrow to be disabled.
      SendDlgItemMessageW(dialog, kSpin, UDM_SETRANGE32, 0, 10);
      SendDlgItemMessageW(dialog, kSpin, UDM_SETPOS32, 0, 10);
      return TRUE;
    }
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      // The veto takes two steps: the answer goes into DWLP_MSGRESULT, and returning TRUE tells
      // the dialog manager to use it. The check box works as the switch, so one test can try an
      // allowed and a refused change.
      if (header->code == TCN_SELCHANGING && IsDlgButtonChecked(dialog, kLock)) {
        SetWindowLongPtrW(dialog, DWLP_MSGRESULT, TRUE);  // the page may not be left
        return TRUE;
      }
      if (header->code == LVN_COLUMNCLICK) {
        gColumnClicked = reinterpret_cast<const NMLISTVIEW*>(lParam)->iSubItem;
      }
      // The sender is checked as well, since kPainted is a list view too and could report a
      // double-click.
      if (header->code == NM_DBLCLK && header->idFrom == kReport) {
        gRowActivated = reinterpret_cast<const NMITEMACTIVATE*>(lParam)->iItem;
      }
      return FALSE;
    }
    // Fills the whole item rectangle with one plain colour, which the test then looks for inside
    // the row and must not find below it.
    case WM_DRAWITEM: {
      const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
      FillRect(draw->hDC, &draw->rcItem, red);
      DeleteObject(red);
      return TRUE;
    }
    // Any command is reported as handled, but Cancel alone ends the dialog; the OK button leaves
    // it open.
    case WM_COMMAND:
      if (LOWORD(wParam) == IDCANCEL) EndDialog(dialog, IDCANCEL);
      return TRUE;
    default:
      return FALSE;
  }
}

// Four octet boxes of an address; the message-filter hook moves the focus on "." and goes
// back with Backspace in an empty box, as the monitor's address fields do.
constexpr WORD kOctetTemplate = 241;
constexpr WORD kFirstOctet = 201;
// The ids run from 201 to 204 without a gap, since OctetHook finds the neighbour by adding or
// subtracting one. None of the boxes has WS_BORDER, which the test sees as a line edit without a
// frame.
const ControlTemplate kOctets[] = {
    {201, kClassEdit, nullptr, kChild | WS_TABSTOP | ES_NUMBER | ES_CENTER, 0, 10, 10, 35, 17},
    {202, kClassEdit, nullptr, kChild | WS_TABSTOP | ES_NUMBER | ES_CENTER, 0, 50, 10, 35, 17},
    {203, kClassEdit, nullptr, kChild | WS_TABSTOP | ES_NUMBER | ES_CENTER, 0, 90, 10, 35, 17},
    {204, kClassEdit, nullptr, kChild | WS_TABSTOP | ES_NUMBER | ES_CENTER, 0, 130, 10, 35, 17},
    {IDOK, kClassButton, u"OK", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 80, 40, 88, 21},
};
const DialogTemplate kOctetDialog = {
    kOctetTemplate, kPopup, 0, u"Address", 0, 0, 190, 100, kOctets, std::size(kOctets)};
// The hook is set for the dialog's own thread, so its handle is kept per thread too. OctetProc
// sets it in WM_INITDIALOG and gives it back in WM_DESTROY.
thread_local HHOOK gOctetHook = nullptr;

// Sees the dialog's messages before the boxes do. Returning 1 swallows the message, so the "."
// that moves the focus is not typed anywhere; what the hook does not use goes on to the next hook.
LRESULT OctetHook(int code, WPARAM wParam, LPARAM lParam) {
  const MSG* msg = reinterpret_cast<const MSG*>(lParam);
  if (code == MSGF_DIALOGBOX && msg->hwnd) {
    int id = GetDlgCtrlID(msg->hwnd);
    HWND dialog = GetParent(msg->hwnd);
    // The last box is left out because it has no box to its right: a "." typed in 204 is passed on
    // like any other character.
    if (msg->message == WM_CHAR && msg->wParam == u'.' && id >= kFirstOctet && id < 204) {
      SetFocus(GetDlgItem(dialog, id + 1));
      return 1;
    }
    // The length is tested before the key takes effect. A box with one digit therefore loses the
    // digit and keeps the focus, and the next Backspace finds it empty and goes back. The first
    // box has nowhere to go back to.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_BACK && id > kFirstOctet && id <= 204 &&
        GetWindowTextLengthW(msg->hwnd) == 0) {
      SetFocus(GetDlgItem(dialog, id - 1));
      return 1;
    }
  }
  return CallNextHookEx(gOctetHook, code, wParam, lParam);
}

// Commands are reported as handled without any action, so neither OK nor Cancel closes this
// dialog; the test has to call EndDialog.
INT_PTR OctetProc(HWND, UINT message, WPARAM, LPARAM) {
  if (message == WM_INITDIALOG) {
    gOctetHook = SetWindowsHookExW(WH_MSGFILTER, OctetHook, nullptr, 0);
    return TRUE;
  }
  if (message == WM_DESTROY && gOctetHook) {
    UnhookWindowsHookEx(gOctetHook);
    gOctetHook = nullptr;
  }
  return message == WM_COMMAND;
}

// Puts the test's image table around the base fixture: it is installed before the base SetUp and
// removed after the base TearDown, so it is there for as long as the base fixture is in use.
class QtViewControls : public QtViewTest {
 protected:
  void SetUp() override {
    SetUiImageTable(&kTestImages);
    QtViewTest::SetUp();
  }
  void TearDown() override {
    QtViewTest::TearDown();
    SetUiImageTable(nullptr);
  }

  // The dialog is modal and its call does not return until the dialog ends, so it runs in an
  // AsyncCall while the test goes on. The records are reset before it starts, as they are shared
  // by all tests. A test that opens it has to see it ended and then collect call_ with Get.
  HWND OpenControls() {
    gColumnClicked = -1;
    gRowActivated = -1;
    call_ = std::make_unique<AsyncCall<INT_PTR>>(
        [] { return DialogBoxIndirectParamW(&kControlsDialog, nullptr, ControlsProc, 0); });
    return WaitForShown(kFixtureTemplate);
  }
  std::unique_ptr<AsyncCall<INT_PTR>> call_;
};

struct KindCase {
  int id;
  const char* widgetClass;
};

TEST_F(QtViewControls, EveryKindOfControlBecomesItsWidgetAtTheModelsPlace) {
  HWND dialog = OpenControls();
  ASSERT_NE(dialog, nullptr);
  const KindCase cases[] = {
      {kGroup, "QGroupBox"},     {kLabel, "QLabel"},        {kPassword, "QLineEdit"},
      {kLock, "QCheckBox"},      {kRadioA, "QRadioButton"}, {kCombo, "QComboBox"},
      {kList, "QListWidget"},    {kIcon, "QLabel"},         {IDOK, "QPushButton"},
      {IDCANCEL, "QPushButton"},
  };
  RECT client{};
  GetClientRect(dialog, &client);
  // The body runs on the GUI thread, where widgets may be touched. A failing ASSERT in it leaves
  // the lambda only, so the dialog is still ended below.
  OnView([&] {
    QWidget* window = ViewWidget(dialog, 0);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isWindow());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Every control"));
    EXPECT_EQ(window->size(), QSize(client.right, client.bottom));
    for (const KindCase& c : cases) {
      SCOPED_TRACE(c.id);
      QWidget* widget = ViewWidget(dialog, c.id);
      ASSERT_NE(widget, nullptr);
      // className names the nearest class with Q_OBJECT. The view's own push button subclass has
      // no Q_OBJECT and so still reports QPushButton.
      EXPECT_STREQ(widget->metaObject()->className(), c.widgetClass);
      RECT rect = robot_.Rect(dialog, c.id);
      // The right and bottom edges of a RECT lie just outside it, so plain differences give the
      // size: from 16 to 156 is a width of 140.
      QRect expected(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
      if (c.id == kCombo) {
        EXPECT_EQ(widget->pos(), expected.topLeft());  // the list part is not shown
      } else {
        EXPECT_EQ(widget->geometry(), expected);
      }
      // Controls inside the group box's frame are children of the window as well, not of the group
      // box; their positions would be off by its origin otherwise.
      EXPECT_EQ(widget->parentWidget(), window);
    }
    EXPECT_EQ(static_cast<QLabel*>(ViewWidget(dialog, kLabel))->text(), QStringLiteral("Name:"));
    // The icon is the program's own, from the image table of the windowing model.
    const ImageData* warning = FindTestIcon(kWarningIcon);
    ASSERT_NE(warning, nullptr);
    // This QImage only borrows the icon's pixels, with 32 * 4 = 128 bytes to a row; copy() makes
    // one that owns its data. It then goes through a QPixmap like the label's picture, so that
    // both sides have been through the same conversion.
    QImage own(reinterpret_cast<const uchar*>(warning->argb), warning->width, warning->height,
               warning->width * 4, QImage::Format_ARGB32);
    EXPECT_EQ(static_cast<QLabel*>(ViewWidget(dialog, kIcon))->pixmap().toImage(),
              QPixmap::fromImage(own.copy()).toImage());
    EXPECT_EQ(static_cast<QLineEdit*>(ViewWidget(dialog, kPassword))->echoMode(),
              QLineEdit::Password);
    EXPECT_TRUE(static_cast<QPushButton*>(ViewWidget(dialog, IDOK))->isDefault());
    EXPECT_FALSE(static_cast<QPushButton*>(ViewWidget(dialog, IDCANCEL))->isDefault());
    auto* combo = static_cast<QComboBox*>(ViewWidget(dialog, kCombo));
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->currentText(), QStringLiteral("two"));
    auto* list = static_cast<QListWidget*>(ViewWidget(dialog, kList));
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->currentRow(), 1);
    // The list view is checked with a dynamic_cast rather than by class name, so a subclass of
    // QTreeWidget passes too.
    auto* report = dynamic_cast<QTreeWidget*>(ViewWidget(dialog, kReport));
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->headerItem()->text(1), QStringLiteral("Address"));
    EXPECT_EQ(report->columnWidth(0), 140);
    ASSERT_EQ(report->topLevelItemCount(), 2);
    EXPECT_EQ(report->topLevelItem(1)->text(1), QStringLiteral("10.0.0.6"));
    // The parameter that AddRow gave the row, 1000 + 1, travels with the item.
    EXPECT_EQ(report->topLevelItem(1)->data(0, Qt::UserRole).toLongLong(), 1001);
    QTabBar* bar = ViewWidget(dialog, kTabs)->findChild<QTabBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->count(), 3);
    EXPECT_EQ(bar->tabText(2), QStringLiteral("Page 3"));
    // At the top of its range only the down arrow can be used.
    QList<QToolButton*> arrows = ViewWidget(dialog, kSpin)->findChildren<QToolButton*>();
    ASSERT_EQ(arrows.size(), 2);
    for (QToolButton* arrow : arrows) {
      // True for the down arrow when it is enabled and for the other one when it is disabled, so
      // one comparison checks both.
      EXPECT_EQ(arrow->isEnabled(), arrow->arrowType() == Qt::DownArrow);
    }
  });
  // EndDialog is called from the test's thread; Get then waits until the modal call has returned,
  // so that no dialog outlives the test.
  EndDialog(dialog, 0);
  call_->Get();
}

TEST_F(QtViewControls, ChecksAndRadiosAreChangedByTheModelOnly) {
  HWND dialog = OpenControls();
  ASSERT_NE(dialog, nullptr);
  ClickInView(dialog, kLock);
  ClickInView(dialog, kRadioB);
  EXPECT_TRUE(robot_.IsChecked(dialog, kLock));
  EXPECT_TRUE(robot_.IsChecked(dialog, kRadioB));
  EXPECT_FALSE(robot_.IsChecked(dialog, kRadioA));
  // The model unchecks A when B is clicked; the view follows.
  ClickInView(dialog, kRadioA);
  OnView([&] {
    EXPECT_TRUE(static_cast<QCheckBox*>(ViewWidget(dialog, kLock))->isChecked());
    EXPECT_TRUE(static_cast<QRadioButton*>(ViewWidget(dialog, kRadioA))->isChecked());
    EXPECT_FALSE(static_cast<QRadioButton*>(ViewWidget(dialog, kRadioB))->isChecked());
  });
  // A disabled check box does not change, whatever Qt does with the click.
  EnableWindow(robot_.Control(dialog, kLock), FALSE);
  // The disabled state has to reach the widget before the click, or the click would land on an
  // enabled box.
  ASSERT_TRUE(SyncViewWith(dialog));
  OnView([&] {
    QWidget* box = ViewWidget(dialog, kLock);
    // Clicks near the left edge at half height, where the check mark is drawn.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
  });
  // Without this wait the checks below could pass merely because a wrongly posted click had not
  // been carried out yet.
  ASSERT_TRUE(SyncViewWith(dialog));
  EXPECT_TRUE(robot_.IsChecked(dialog, kLock));
  OnView([&] { EXPECT_TRUE(static_cast<QCheckBox*>(ViewWidget(dialog, kLock))->isChecked()); });
  EndDialog(dialog, 0);
  call_->Get();
}

TEST_F(QtViewControls, VetoedTabChangeSnapsBack) {
  HWND dialog = OpenControls();
  ASSERT_NE(dialog, nullptr);
  // The wait stands outside OnView because the GUI thread has to be free to apply the model's
  // answer to the click.
  auto clickTab = [&](int index) {
    OnView([&] {
      QTabBar* bar = ViewWidget(dialog, kTabs)->findChild<QTabBar*>();
      QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    });
    ASSERT_TRUE(SyncViewWith(dialog));
  };
  auto shownTab = [&] {
    int index = -1;
    OnView([&] { index = ViewWidget(dialog, kTabs)->findChild<QTabBar*>()->currentIndex(); });
    return index;
  };
  // An allowed change comes first. It shows that a click on a tab does reach the model, so that
  // the refused one below proves the veto and not a click that missed.
  clickTab(1);
  EXPECT_EQ(robot_.SelectedIndex(dialog, kTabs), 1);
  EXPECT_EQ(shownTab(), 1);
  ClickInView(dialog, kLock);  // from now on the procedure refuses to leave the page
  ASSERT_TRUE(robot_.IsChecked(dialog, kLock));
  clickTab(2);
  // Qt's bar was asked for page 2, the procedure answered TCN_SELCHANGING with TRUE, and so both
  // the model and the bar have to be at page 1.
  EXPECT_EQ(robot_.SelectedIndex(dialog, kTabs), 1);
  EXPECT_EQ(shownTab(), 1);
  EndDialog(dialog, 0);
  call_->Get();
}

TEST_F(QtViewControls, ListViewHeaderRowsAndOwnerDrawnRows) {
  HWND dialog = OpenControls();
  ASSERT_NE(dialog, nullptr);
  OnView([&] {
    auto* report = static_cast<QTreeWidget*>(ViewWidget(dialog, kReport));
    QHeaderView* header = report->header();
    // Ten pixels into the second section, away from its edge, where a press would start a resize
    // instead of a click.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionPosition(1) + 10, header->height() / 2));
  });
  ASSERT_TRUE(SyncViewWith(dialog));
  EXPECT_EQ(gColumnClicked.load(), 1);

  // visualItemRect is in coordinates of the viewport, so the clicks have to go to
  // report->viewport() and not to the tree itself.
  auto rowPoint = [](QTreeWidget* report, int row) {
    return report->visualItemRect(report->topLevelItem(row)).center();
  };
  OnView([&] {
    auto* report = static_cast<QTreeWidget*>(ViewWidget(dialog, kReport));
    QTest::mouseClick(report->viewport(), Qt::LeftButton, {}, rowPoint(report, 1));
  });
  ASSERT_TRUE(SyncViewWith(dialog));
  EXPECT_EQ(robot_.SelectedRows(dialog, kReport), std::vector<int>{1});
  OnView([&] {
    auto* report = static_cast<QTreeWidget*>(ViewWidget(dialog, kReport));
    EXPECT_TRUE(report->topLevelItem(1)->isSelected());
    EXPECT_FALSE(report->topLevelItem(0)->isSelected());
    // Row 0 is neither the selected row nor the -1 that stands for no report, so the 0 expected
    // below can come from this double-click alone.
    QTest::mouseDClick(report->viewport(), Qt::LeftButton, {}, rowPoint(report, 0));
  });
  ASSERT_TRUE(SyncViewWith(dialog));
  EXPECT_EQ(gRowActivated.load(), 0);

  // The owner-drawn row is painted from what WM_DRAWITEM recorded.
  ASSERT_FALSE(robot_.DisplayList(dialog, kPainted).empty());
  ASSERT_TRUE(SyncViewWith(dialog));
  OnView([&] {
    auto* painted = static_cast<QTreeWidget*>(ViewWidget(dialog, kPainted));
    QRect row = painted->visualItemRect(painted->topLevelItem(0));
    QImage image = painted->viewport()->grab().toImage();
    EXPECT_EQ(image.pixelColor(row.center()), QColor(255, 0, 0));
    // Six pixels below the row the red must have ended: the recorded drawing belongs to the row,
    // not to the whole viewport.
    EXPECT_NE(image.pixelColor(QPoint(row.center().x(), row.bottom() + 6)), QColor(255, 0, 0));
  });
  EndDialog(dialog, 0);
  call_->Get();
}

TEST_F(QtViewControls, KeyboardHookOfOctetBoxesMovesTheFocus) {
  AsyncCall<INT_PTR> call(
      [] { return DialogBoxIndirectParamW(&kOctetDialog, nullptr, OctetProc, 0); });
  HWND dialog = WaitForShown(kOctetTemplate);
  ASSERT_NE(dialog, nullptr);
  ClickInView(dialog, 201);
  ASSERT_EQ(robot_.Focus(dialog), 201);
  // "10" stays in box 201, and each "." moves on: "0" goes to 202, "0" to 203 and "7" to 204,
  // where the focus remains.
  TypeInView(dialog, QStringLiteral("10.0.0.7"));
  EXPECT_EQ(robot_.Text(dialog, 201), u"10");
  EXPECT_EQ(robot_.Text(dialog, 202), u"0");
  EXPECT_EQ(robot_.Text(dialog, 203), u"0");
  EXPECT_EQ(robot_.Text(dialog, 204), u"7");
  EXPECT_EQ(robot_.Focus(dialog), 204);
  // Backspace empties the last box, a second one goes back to the third.
  PressInView(dialog, Qt::Key_Backspace);
  PressInView(dialog, Qt::Key_Backspace);
  EXPECT_EQ(robot_.Text(dialog, 204), u"");
  EXPECT_EQ(robot_.Focus(dialog), 203);
  OnView([&] {
    QWidget* window = ViewWidget(dialog, 0);
    // focusWidget tells which child the window would give the focus to, so the check does not
    // depend on the window being the active one.
    EXPECT_EQ(window->focusWidget(), ViewWidget(dialog, 203));
    const char* shown[] = {"10", "0", "0", ""};
    for (int i = 0; i < 4; ++i) {
      auto* octet = static_cast<QLineEdit*>(ViewWidget(dialog, 201 + i));
      EXPECT_EQ(octet->text(), QString::fromLatin1(shown[i]));
      // The mask leaves out the vertical part of the alignment, which is not under test.
      EXPECT_EQ(octet->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
      EXPECT_FALSE(octet->hasFrame());
    }
  });
  // Letters never reach a digits-only box.
  TypeInView(dialog, QStringLiteral("x"));
  // Box 203 has the focus after the Backspaces, so its unchanged "0" shows that the letter was
  // refused.
  EXPECT_EQ(robot_.Text(dialog, 203), u"0");
  EndDialog(dialog, 0);
  call.Get();
}

TEST_F(QtViewControls, EditSelectionGoesBothWays) {
  HWND dialog = OpenControls();
  ASSERT_NE(dialog, nullptr);
  SetDlgItemTextW(dialog, kPassword, u"secret");
  // From the model to the view: start 1 and end 4 are positions between characters, so Qt has to
  // show a start of 1 and a length of 3.
  SendDlgItemMessageW(dialog, kPassword, EM_SETSEL, 1, 4);
  ASSERT_TRUE(SyncViewWith(dialog));
  OnView([&] {
    auto* edit = static_cast<QLineEdit*>(ViewWidget(dialog, kPassword));
    EXPECT_EQ(edit->text(), QStringLiteral("secret"));
    EXPECT_EQ(edit->selectionStart(), 1);
    EXPECT_EQ(edit->selectionLength(), 3);
    // A click at the right end puts the caret after the text.
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 4, edit->height() / 2));
  });
  ASSERT_TRUE(SyncViewWith(dialog));
  UiSnapshot field = robot_.Snapshot(dialog, kPassword);
  // From the view to the model: "secret" has six characters, so a caret behind the last one is at
  // 6, and equal ends mean that nothing is selected. The same click gave the field the focus.
  EXPECT_EQ(field.selectionStart, 6);
  EXPECT_EQ(field.selectionEnd, 6);
  EXPECT_TRUE(field.focused);
  EndDialog(dialog, 0);
  call_->Get();
}

TEST_F(QtViewControls, MessageBoxIsAnsweredWithItsQtButtons) {
  // MessageBoxW returns only when it has been answered, so it needs a thread of its own as the
  // dialogs do.
  AsyncCall<int> call([] {
    return MessageBoxW(nullptr, u"The printer is busy.", u"Harbrane Port",
                       MB_RETRYCANCEL | MB_ICONEXCLAMATION);
  });
  HWND box = robot_.WaitForMessageBox(u"busy");
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(SyncViewWith(box));
  OnView([&] {
    QWidget* window = FindViewWidget(box);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Harbrane Port"));
    QStringList buttons;
    QPushButton* retry = nullptr;
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
      buttons << QString(button->text()).remove(u'&');
      // The retry button is found through its model window and not by its caption, which may carry
      // a mnemonic or be translated.
      if (FindViewWidget(GetDlgItem(box, IDRETRY)) == button) retry = button;
    }
    // Exactly two: MB_RETRYCANCEL asks for no more, and Qt must not add a button. The captions are
    // collected for the failure message.
    EXPECT_EQ(buttons.size(), 2) << buttons.join(u", ").toStdString();
    ASSERT_NE(retry, nullptr);
    bool textShown = false;
    for (QLabel* label : window->findChildren<QLabel*>()) {
      textShown = textShown || label->text() == QStringLiteral("The printer is busy.");
    }
    EXPECT_TRUE(textShown);
    QTest::mouseClick(retry, Qt::LeftButton);
  });
  // No EndDialog here: the call can return only through the click, and its value tells which
  // button the model took it for.
  EXPECT_EQ(call.Get(), IDRETRY);
}

TEST_F(QtViewControls, ClosingTheWindowInQtAsksTheModel) {
  HWND dialog = OpenControls();
  ASSERT_NE(dialog, nullptr);
  OnView([&] {
    QWidget* window = ViewWidget(dialog, 0);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(window->close());  // the model decides, and ends the dialog with Cancel
  });
  // The test does not end the dialog itself. This returns because the close request reached
  // ControlsProc as a Cancel command.
  EXPECT_EQ(call_->Get(), IDCANCEL);
}

TEST_F(QtViewControls, WaitCursorFollowsTheModel) {
  auto shape = [] {
    int shown = -1;
    // There is no window to pass to SyncViewWith. RunOnViewThread is enough, since whatever the
    // observer queued before it has been applied by the time the work runs.
    EXPECT_TRUE(RunOnViewThread([&] {
      shown = QApplication::overrideCursor() ? int(QApplication::overrideCursor()->shape()) : -1;
    }));
    return shown;
  };
  HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  EXPECT_EQ(shape(), int(Qt::WaitCursor));
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  // The arrow has to take the override away, not replace it with an arrow: an override would hide
  // the cursors that widgets set for themselves.
  EXPECT_EQ(shape(), -1);
  SetCursor(previous);
}

TEST_F(QtViewControls, TextIsMeasuredWithQtFonts) {
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  // A negative height asks for the size of the characters without the internal leading, which is
  // what setPixelSize(16) means below; +16 would give a smaller font.
  HFONT font =
      CreateFontW(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, u"DejaVu Sans");
  HGDIOBJ previous = SelectObject(dc, font);
  SIZE narrow{}, wide{};
  ASSERT_TRUE(GetTextExtentPoint32W(dc, u"iiii", 4, &narrow));
  ASSERT_TRUE(GetTextExtentPoint32W(dc, u"WWWW", 4, &wide));
  // The font is selected out of the device context before it is deleted.
  SelectObject(dc, previous);
  DeleteObject(font);
  DeleteDC(dc);
  // The deterministic measure gives every Latin character the same width.
  EXPECT_LT(narrow.cx * 2, wide.cx);
  // The same font is built directly in Qt, as an independent source for the expected width and
  // line height.
  QFont qtFont(QStringLiteral("DejaVu Sans"));
  qtFont.setPixelSize(16);
  QFontMetrics metrics(qtFont);
  EXPECT_EQ(narrow.cx, metrics.horizontalAdvance(QStringLiteral("iiii")));
  EXPECT_EQ(wide.cy, metrics.height());
}

}  // namespace
