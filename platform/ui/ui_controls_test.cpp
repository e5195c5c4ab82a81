// Tests of tab controls (a vetoed change), up-down controls with their buddy, and message boxes.
#include <atomic>
#include <iterator>

#include "platform/ui/ui_test_support.h"

namespace {

using namespace uitest;

// Drives real dialogs of the windowing model through the robot and checks what tab controls,
// up-down controls and message boxes do. A dialog or box runs on another thread while the test
// body finds it, operates it and closes it, and then compares the result. The recorder's handler
// answers the dialog's messages; flags that it shares with the test body are atomic, since both
// threads touch them. A test sets such a flag before the robot action that it is meant to affect.
constexpr int kTabs = 338;
const ControlTemplate kTabControls[] = {
    {kTabs, kClassTabControl, nullptr, kChild | WS_TABSTOP, 0, 10, 10, 300, 200},
    {IDOK, kClassButton, u"OK", kButton | BS_DEFPUSHBUTTON, 0, 10, 220, 80, 21},
};
const DialogTemplate kTabDialog{380, kDialogStyle, 0,   u"Tabs",      0,
                                0,   330,          280, kTabControls, std::size(kTabControls)};

class Controls : public UiTest {};

// Selects a tab freely, then with the veto on, and at last by message. Comparing the counts of the
// two notices shows which of them each way of changing sends.
TEST_F(Controls, TabChangeCanBeVetoedWhileChanging) {
  UiRobot robot(5000);
  Recorder recorder;
  std::atomic<bool> locked{false};
  std::atomic<int> changedTo{-1};
  std::atomic<int> changing{0};
  recorder.handle = [&](HWND dialog, UINT message, WPARAM, LPARAM lParam) -> INT_PTR {
    if (message == WM_INITDIALOG) {
      for (const char16_t* name : {u"Connection", u"Authentication", u"Advanced"}) {
        // The index 99 lies past the end, so the tab is appended, and the three keep the order of
        // the list. The item's lParam carries the first letter of the name, which the test reads
        // back for tab 1 as u'A'.
        TCITEMW item{TCIF_TEXT | TCIF_PARAM, 0, 0, const_cast<LPWSTR>(name), 0, -1,
                     LPARAM(name[0])};
        SendDlgItemMessageW(dialog, kTabs, TCM_INSERTITEMW, 99, LPARAM(&item));
      }
    }
    if (message == WM_NOTIFY) {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      if (header->code == TCN_SELCHANGING) ++changing;
      if (header->code == TCN_SELCHANGING && locked) {
        // A dialog procedure answers a notice in two parts: the value goes into DWLP_MSGRESULT,
        // and a non-zero return makes DialogWindowProc hand that value on. TRUE to TCN_SELCHANGING
        // refuses the change.
        SetWindowLongPtrW(dialog, DWLP_MSGRESULT, TRUE);  // the page's fields are not accepted
        return TRUE;
      }
      if (header->code == TCN_SELCHANGE)
        changedTo = int(SendMessageW(header->hwndFrom, TCM_GETCURSEL, 0, 0));
    }
    return -1;
  };
  ModalThread modal(&kTabDialog, &recorder);
  HWND dialog = robot.WaitForDialog(380);
  ASSERT_NE(dialog, nullptr);
  HWND tabs = GetDlgItem(dialog, kTabs);
  EXPECT_EQ(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0), 3);
  EXPECT_EQ(robot.SelectedIndex(dialog, kTabs), 0);  // the first tab is current once there is one
  EXPECT_EQ(robot.Items(dialog, kTabs),
            (std::vector<std::u16string>{u"Connection", u"Authentication", u"Advanced"}));
  TCITEMW item{TCIF_PARAM, 0, 0, nullptr, 0, 0, 0};
  SendMessageW(tabs, TCM_GETITEMW, 1, LPARAM(&item));
  EXPECT_EQ(item.lParam, LPARAM(u'A'));

  EXPECT_TRUE(robot.Select(dialog, kTabs, 2));
  EXPECT_EQ(robot.SelectedIndex(dialog, kTabs), 2);
  EXPECT_EQ(changedTo, 2);
  EXPECT_EQ(robot.Focus(dialog), kTabs);
  locked = true;
  // The robot reports that it acted even though the tab is refused, so the index has to be checked
  // separately. The control asked twice in all but changed once, hence 2 and 1 below.
  EXPECT_TRUE(robot.Select(dialog, kTabs, 1));
  EXPECT_EQ(robot.SelectedIndex(dialog, kTabs), 2);
  EXPECT_EQ(recorder.CountNotification(TCN_SELCHANGE), 1);
  EXPECT_EQ(changing, 2);
  // The program itself changes the tab without notices.
  EXPECT_EQ(SendMessageW(tabs, TCM_SETCURSEL, 0, 0), 2);
  // TCM_SETCURSEL answered the former index 2 and asked nobody, so the count stays as it was.
  EXPECT_EQ(changing, 2);

  // The display area and the window area are each other's inverse.
  RECT area{0, 0, 300, 200};
  // FALSE turns a window rectangle into the display area below the tabs, TRUE turns it back; the
  // round trip must give the same four numbers.
  SendMessageW(tabs, TCM_ADJUSTRECT, FALSE, LPARAM(&area));
  EXPECT_GT(area.top, 0);
  EXPECT_LT(area.right, 300);
  SendMessageW(tabs, TCM_ADJUSTRECT, TRUE, LPARAM(&area));
  EXPECT_EQ(area.left, 0);
  EXPECT_EQ(area.top, 0);
  EXPECT_EQ(area.right, 300);
  EXPECT_EQ(area.bottom, 200);
  EXPECT_TRUE(robot.Click(dialog, IDOK));
  EXPECT_EQ(modal.Result(), IDOK);
}

constexpr int kTimeField = 324;
constexpr int kSpin = 337;
constexpr int kChunkField = 325;
constexpr int kChunkSpin = 336;
// The order matters: kSpin has UDS_AUTOBUDDY and takes the control before it, kTimeField, as its
// buddy. kChunkSpin has neither that style nor an alignment, so it gets its buddy by message and
// stays where the table puts it.
const ControlTemplate kSpinControls[] = {
    {kTimeField, kClassEdit, nullptr, kEdit | ES_NUMBER, 0, 10, 10, 60, 21},
    {kSpin, kClassUpDown, nullptr,
     kChild | UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS, 0,
     0, 0, 16, 21},
    {kChunkField, kClassEdit, nullptr, kEdit | ES_NUMBER, 0, 10, 40, 60, 21},
    {kChunkSpin, kClassUpDown, nullptr, kChild | UDS_SETBUDDYINT, 0, 80, 40, 16, 21},
    {IDOK, kClassButton, u"OK", kButton | BS_DEFPUSHBUTTON, 0, 10, 80, 80, 21},
};
const DialogTemplate kSpinDialog{390, kDialogStyle, 0,   u"Time-out",   0,
                                 0,   200,          150, kSpinControls, std::size(kSpinControls)};

// One up-down control has an automatic buddy and plain digits, the other a buddy set by message
// and digits with separators. The steps are then made by robot, by arrow key and against a
// refusing parent.
TEST_F(Controls, UpDownKeepsItsRangeShowsItsBuddyAndAsksBeforeEachStep) {
  UiRobot robot(5000);
  Recorder recorder;
  std::atomic<bool> refuse{false};
  std::atomic<int> lastDelta{0};
  recorder.handle = [&](HWND dialog, UINT message, WPARAM, LPARAM lParam) -> INT_PTR {
    if (message == WM_INITDIALOG) {
      // UDM_SETRANGE packs the upper limit in the low word and the lower one in the high word: 60
      // to 3600. UDM_SETRANGE32 below takes the lower limit first.
      SendDlgItemMessageW(dialog, kSpin, UDM_SETRANGE, 0, MAKELPARAM(3600, 60));
      SendDlgItemMessageW(dialog, kSpin, UDM_SETPOS, 0, MAKELPARAM(3599, 0));
      HWND chunk = GetDlgItem(dialog, kChunkSpin);
      // The buddy and the range are set before the position, so that the number has a field to
      // appear in and lies within the limits.
      SendMessageW(chunk, UDM_SETBUDDY, WPARAM(GetDlgItem(dialog, kChunkField)), 0);
      SendMessageW(chunk, UDM_SETRANGE32, 1024, 16384);
      SendMessageW(chunk, UDM_SETPOS32, 0, 16384);
    }
    if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == UDN_DELTAPOS) {
      // Noted before the refusal, so a refused step also leaves its delta here.
      lastDelta = reinterpret_cast<NMUPDOWN*>(lParam)->iDelta;
      if (refuse) {
        SetWindowLongPtrW(dialog, DWLP_MSGRESULT, TRUE);
        return TRUE;
      }
    }
    return -1;
  };
  ModalThread modal(&kSpinDialog, &recorder);
  HWND dialog = robot.WaitForDialog(390);
  ASSERT_NE(dialog, nullptr);
  HWND spin = GetDlgItem(dialog, kSpin);

  // The automatic buddy is the field before it; the control sits at its right edge.
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(spin, UDM_GETBUDDY, 0, 0)),
            GetDlgItem(dialog, kTimeField));
  // The field spans 10 to 70. The control is 16 wide and takes the right end, so it starts at 54
  // and the field now ends there.
  EXPECT_EQ(robot.Rect(dialog, kSpin).left, 10 + 60 - 16);
  EXPECT_EQ(robot.Rect(dialog, kTimeField).right, 10 + 60 - 16);
  EXPECT_EQ(SendMessageW(spin, UDM_GETRANGE, 0, 0), LRESULT(MAKELONG(3600, 60)));
  EXPECT_EQ(robot.Text(dialog, kTimeField), u"3599");
  EXPECT_EQ(robot.Text(dialog, kChunkField), u"16,384");  // thousands unless UDS_NOTHOUSANDS

  EXPECT_TRUE(robot.Spin(dialog, kSpin, 1));
  EXPECT_EQ(robot.UpDownPosition(dialog, kSpin), 3600);
  EXPECT_EQ(lastDelta, 1);
  // The robot's step succeeds as an action, but the position stays at 3600.
  EXPECT_TRUE(robot.Spin(dialog, kSpin, 1));  // at the top already
  EXPECT_EQ(robot.Text(dialog, kTimeField), u"3600");
  EXPECT_TRUE(robot.PressKey(dialog, kTimeField, VK_DOWN));  // arrow keys in the buddy
  EXPECT_EQ(robot.Text(dialog, kTimeField), u"3599");
  EXPECT_EQ(lastDelta, -1);
  refuse = true;
  // The parent refuses the step, so the text stays at 3599 and does not go to 3598.
  EXPECT_TRUE(robot.Spin(dialog, kSpin, -1));
  EXPECT_EQ(robot.Text(dialog, kTimeField), u"3599");

  // The position follows what is typed in the buddy; a field without a number is an error.
  SetDlgItemTextW(dialog, kTimeField, u"100");
  // The low word is the position, and a high word of 0 says that the buddy's text was a valid
  // number.
  EXPECT_EQ(SendMessageW(spin, UDM_GETPOS, 0, 0), LRESULT(MAKELONG(100, 0)));
  SetDlgItemTextW(dialog, kTimeField, u"");
  EXPECT_NE(HIWORD(SendMessageW(spin, UDM_GETPOS, 0, 0)), 0);
  SetDlgItemTextW(dialog, kTimeField, u"9999");
  EXPECT_EQ(LOWORD(SendMessageW(spin, UDM_GETPOS, 0, 0)), 3600);  // kept within the range
  // Starts as TRUE so that the check below shows the control really wrote FALSE.
  BOOL error = TRUE;
  EXPECT_EQ(SendDlgItemMessageW(dialog, kChunkSpin, UDM_GETPOS32, 0, LPARAM(&error)), 16384);
  EXPECT_FALSE(error);
  int lower = 0, upper = 0;
  SendDlgItemMessageW(dialog, kChunkSpin, UDM_GETRANGE32, WPARAM(&lower), LPARAM(&upper));
  EXPECT_EQ(lower, 1024);
  EXPECT_EQ(upper, 16384);
  EXPECT_TRUE(robot.Click(dialog, IDOK));
  EXPECT_EQ(modal.Result(), IDOK);
}

// Goes through several button sets, answers each box by robot, and then checks how Escape works on
// a box with a single button.
TEST_F(Controls, MessageBoxIsAModelDialogThatTheRobotAnswers) {
  UiRobot robot(5000);
  // One message box to show: its style, what the robot must find on it, and the button that it
  // presses.
  struct Case {
    UINT style;
    std::vector<int> buttons;
    int iconId;
    bool closeRemoved;
    int answer;
  } cases[] = {
      {MB_RETRYCANCEL | MB_ICONEXCLAMATION, {IDRETRY, IDCANCEL}, 32515, false, IDRETRY},
      {MB_YESNO | MB_ICONINFORMATION, {IDYES, IDNO}, 32516, true, IDNO},
      {MB_OK | MB_ICONSTOP, {IDOK}, 32513, false, IDOK},
  };
  for (const Case& c : cases) {
    std::promise<int> answer;
    // MessageBoxW returns only when the box is answered, so it runs on a thread of its own and
    // passes its result through the promise.
    std::thread thread([&] {
      answer.set_value(MessageBoxW(nullptr, u"Paper out\non port 1", u"Harbrane", c.style));
    });
    // Part of the text is enough to find the box; the whole text with its second line is compared
    // afterwards.
    HWND box = robot.WaitForMessageBox(u"Paper out", u"Harbrane");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(robot.MessageBoxText(box), u"Paper out\non port 1");
    EXPECT_EQ(robot.Caption(box), u"Harbrane");
    EXPECT_EQ(robot.MessageBoxButtons(box), c.buttons);
    EXPECT_EQ(robot.ImageResourceId(box, kMessageBoxIconId), c.iconId);
    EXPECT_EQ(robot.CloseRemoved(box), c.closeRemoved);
    // No default button is asked for in these styles, so the first button has the focus.
    EXPECT_EQ(robot.Focus(box), c.buttons.front());
    if (c.closeRemoved) {
      // Neither Escape nor the close box answers a question without Cancel.
      EXPECT_TRUE(robot.PressKey(box, 0, VK_ESCAPE));
      EXPECT_TRUE(robot.CloseWindow(box));
      EXPECT_TRUE(IsWindowVisible(box));
    }
    EXPECT_TRUE(robot.Answer(box, c.answer));
    // The future may be taken after the box has been answered, since the promise keeps its value.
    auto future = answer.get_future();
    ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    thread.join();
    EXPECT_EQ(future.get(), c.answer);
  }
  // A one-button box closes with its button on Escape; MB_SETFOREGROUND brings it forward.
  std::promise<int> answer;
  std::thread thread(
      [&] { answer.set_value(MessageBoxW(nullptr, u"Done", nullptr, MB_OK | MB_SETFOREGROUND)); });
  HWND box = robot.WaitForMessageBox(u"Done");
  ASSERT_NE(box, nullptr);
  // A null caption is shown as "Error".
  EXPECT_EQ(robot.Caption(box), u"Error");
  EXPECT_TRUE(robot.IsForeground(box));
  EXPECT_TRUE(robot.PressKey(box, 0, VK_ESCAPE));
  auto future = answer.get_future();
  ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  thread.join();
  EXPECT_EQ(future.get(), IDOK);
}

TEST_F(Controls, MessageBoxWithNobodyToAnswerFallsBackToThePreviousHandler) {
  // The model's handler is installed; nobody (no robot, view or policy) is there to answer.
  InitializeWindowingModel();
  testing::internal::CaptureStderr();
  // With nobody to answer, the call must return by itself: it gives IDCANCEL, writes caption and
  // text to the standard error stream, and leaves no window behind.
  EXPECT_EQ(MessageBoxW(nullptr, u"Paper out", u"Port", MB_RETRYCANCEL), IDCANCEL);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Port: Paper out\n");
  EXPECT_EQ(CountLiveWindows(), 0);
}

}  // namespace
