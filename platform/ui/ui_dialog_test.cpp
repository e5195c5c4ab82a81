// Tests of dialogs: modal loops, EndDialog across threads, default buttons and dialog keys,
// geometry, the dialog-shown handler and observers.
#include <algorithm>
#include <atomic>
#include <iterator>
#include <set>

#include "platform/ui/ui_test_support.h"

namespace {

using namespace uitest;

// The edit is the first tab stop in the table below, so it gets the initial focus, and most key
// presses in these tests start from it.
constexpr int kEditId = 100;
constexpr int kOtherId = 3;
constexpr int kStaticId = 101;

// Positions are relative to the client area: the edit at x 80 lands at screen x 40 + 3 + 80. Tab
// order follows the order of the entries, with OK as the only button that starts as the default.
// Changing the order, the ids or the five-letter text alters what the key, selection and observer
// tests expect.
const ControlTemplate kKeysControls[] = {
    {kStaticId, kClassStatic, u"Name:", kChild | SS_LEFT, 0, 10, 10, 60, 15},
    {kEditId, kClassEdit, u"hello", kEdit, 0, 80, 10, 100, 21},
    {IDOK, kClassButton, u"OK", kButton | BS_DEFPUSHBUTTON, 0, 10, 60, 80, 21},
    {IDCANCEL, kClassButton, u"Cancel", kButton, 0, 100, 60, 80, 21},
    {kOtherId, kClassButton, u"Other", kButton, 0, 190, 60, 80, 21},
};
// The 300 x 140 size is the outer one, caption and frame included. The number 300 in front is the
// template id that the robot waits for and that the shown handler and the observer get back.
const DialogTemplate kKeysDialog{300, kDialogStyle, 0,   u"Keys",       40,
                                 30,  300,          140, kKeysControls, std::size(kKeysControls)};

class Dialog : public UiTest {};

TEST_F(Dialog, ModalEndsByButtonAndDisablesItsOwner) {
  UiRobot robot(5000);
  Recorder recorder;
  // Written by the dialog thread and polled by the test thread, hence atomic.
  std::atomic<HWND> owner{nullptr};
  std::atomic<bool> ownerEnabledAfter{false};
  std::promise<INT_PTR> result;
  std::thread thread([&] {
    Recorder ownerRecorder;
    HWND frame =
        CreateDialogIndirectParamW(&kKeysDialog, nullptr, RecordingProc, LPARAM(&ownerRecorder));
    owner = frame;
    // Blocks this thread in the modal loop until the dialog ends, so all the clicks have to come
    // from the test thread.
    INT_PTR answer = DialogBoxIndirectParamW(&kKeysDialog, frame, RecordingProc, LPARAM(&recorder));
    // Read before the frame is destroyed, because afterwards there is no window left to ask.
    ownerEnabledAfter = IsWindowEnabled(frame) != FALSE;
    DestroyWindow(frame);
    result.set_value(answer);
  });
  HWND dialog = nullptr;
  ASSERT_TRUE(robot.WaitUntil([&] {
    // Owner and dialog are made from the same template, so the template id cannot tell them apart.
    // The search takes a visible top-level window that is not the owner.
    for (HWND w : GetUiTopLevelWindows())
      if (w != owner.load() && IsWindowVisible(w)) dialog = w;
    return dialog != nullptr;
  }));
  EXPECT_FALSE(robot.IsEnabled(owner, 0));
  EXPECT_EQ(GetParent(dialog), owner.load());
  EXPECT_EQ(robot.Caption(dialog), u"Keys");
  EXPECT_TRUE(robot.Click(dialog, kOtherId));  // does not end it
  EXPECT_TRUE(IsWindow(dialog));
  EXPECT_TRUE(robot.Click(dialog, IDOK));
  // The future may be taken after the dialog thread has set its value, since the promise keeps the
  // result until it is fetched.
  auto future = result.get_future();
  ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  thread.join();
  EXPECT_EQ(future.get(), IDOK);
  EXPECT_TRUE(ownerEnabledAfter);
  std::vector<std::pair<int, int>> clicks;
  // The edit sends notifications of its own, such as EN_KILLFOCUS, so they are left out to compare
  // just the button clicks and their order.
  for (auto command : recorder.Commands())
    if (command.first != kEditId) clicks.push_back(command);
  EXPECT_EQ(clicks, (std::vector<std::pair<int, int>>{{kOtherId, BN_CLICKED}, {IDOK, BN_CLICKED}}));
  // Once only: the first click takes the focus from the edit, and by the second the edit no longer
  // has it.
  EXPECT_EQ(recorder.CountCommand(kEditId, EN_KILLFOCUS), 1);
}

TEST_F(Dialog, EndDialogFromAnotherThreadEndsTheModalLoop) {
  UiRobot robot(5000);
  for (int round = 0; round < 3; ++round) {
    Recorder recorder;
    // With no ending commands left, the dialog can finish only through the EndDialog call below.
    recorder.endsWith.clear();
    // Declared after the recorder, so it is destroyed first, while the recorder it points to still
    // exists.
    ModalThread modal(&kKeysDialog, &recorder);
    HWND dialog = robot.WaitForDialog(300);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(GetWindowThreadProcessId(dialog, nullptr), modal.ThreadId());
    // The result differs in each round (40, 41, 42), so a value left over from an earlier round
    // would be noticed.
    EXPECT_TRUE(EndDialog(dialog, 40 + round));
    EXPECT_EQ(modal.Result(), 40 + round);
    EXPECT_FALSE(IsWindow(dialog));
  }
  EXPECT_FALSE(EndDialog(nullptr, 1));
}

TEST_F(Dialog, EnterEscapeAndTabFollowTheDialogManager) {
  UiRobot robot(5000);
  Recorder recorder;
  // Only Cancel ends this dialog, so OK and Other can be pressed and counted while it stays open.
  recorder.endsWith = {IDCANCEL};
  ModalThread modal(&kKeysDialog, &recorder);
  HWND dialog = robot.WaitForDialog(300);
  ASSERT_NE(dialog, nullptr);

  // WM_INITDIALOG answered TRUE: the first tab stop has the focus with its text selected.
  EXPECT_EQ(robot.Focus(dialog), kEditId);
  UiSnapshot edit = robot.Snapshot(dialog, kEditId);
  // The selection runs from 0 to 5, the whole length of "hello".
  EXPECT_EQ(edit.selectionStart, 0);
  EXPECT_EQ(edit.selectionEnd, 5);
  EXPECT_EQ(robot.DefaultButton(dialog), IDOK);

  // Enter in the edit presses the default button.
  EXPECT_TRUE(robot.PressKey(dialog, kEditId, VK_RETURN));
  EXPECT_EQ(recorder.CountCommand(IDOK, BN_CLICKED), 1);
  EXPECT_EQ(robot.Text(dialog, kEditId), u"hello");  // the Enter typed nothing

  // Another default button takes the look of it from the first.
  SendMessageW(dialog, DM_SETDEFID, kOtherId, 0);
  EXPECT_EQ(robot.DefaultButton(dialog), kOtherId);
  EXPECT_EQ(robot.Style(dialog, kOtherId) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
  EXPECT_EQ(robot.Style(dialog, IDOK) & BS_TYPEMASK, BS_PUSHBUTTON);
  EXPECT_TRUE(robot.PressKey(dialog, kEditId, VK_RETURN));
  EXPECT_EQ(recorder.CountCommand(kOtherId, BN_CLICKED), 1);

  // A disabled default button is not pressed.
  EnableWindow(GetDlgItem(dialog, kOtherId), FALSE);
  // The key press itself still succeeds; the proof that nothing was pressed is the click count
  // staying at 1.
  EXPECT_TRUE(robot.PressKey(dialog, kEditId, VK_RETURN));
  EXPECT_EQ(recorder.CountCommand(kOtherId, BN_CLICKED), 1);

  // Tab moves among enabled tab stops, wrapping, and Shift-Tab goes back.
  EXPECT_TRUE(robot.PressKey(dialog, kEditId, VK_TAB));
  EXPECT_EQ(robot.Focus(dialog), IDOK);
  // Id 0 names no control, so the key acts from wherever the focus is now.
  EXPECT_TRUE(robot.PressKey(dialog, 0, VK_TAB));
  EXPECT_EQ(robot.Focus(dialog), IDCANCEL);
  EXPECT_TRUE(robot.PressKey(dialog, 0, VK_TAB));  // Other is disabled
  EXPECT_EQ(robot.Focus(dialog), kEditId);
  // Going back from the edit wraps to the end of the table, passes the disabled Other and stops at
  // Cancel.
  EXPECT_TRUE(robot.PressKey(dialog, 0, VK_TAB, MK_SHIFT));
  EXPECT_EQ(robot.Focus(dialog), IDCANCEL);

  // Enter on a focused push button presses that button; Escape sends IDCANCEL.
  EXPECT_TRUE(robot.PressKey(dialog, 0, VK_RETURN));
  EXPECT_EQ(modal.Result(), IDCANCEL);
  EXPECT_EQ(recorder.CountCommand(IDCANCEL, BN_CLICKED), 1);

  // The first dialog has ended, so Escape needs a new one, with its own recorder to keep the
  // counts apart.
  Recorder second;
  second.endsWith = {IDCANCEL};
  ModalThread again(&kKeysDialog, &second);
  dialog = robot.WaitForDialog(300);
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(robot.PressKey(dialog, 0, VK_ESCAPE));
  EXPECT_EQ(again.Result(), IDCANCEL);
}

TEST_F(Dialog, CloseBoxSendsCancelUnlessCloseWasRemoved) {
  UiRobot robot(5000);
  Recorder recorder;
  recorder.handle = [](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
    // Done during WM_INITDIALOG, so Close is already gone when the robot finds the dialog.
    if (message == WM_INITDIALOG) RemoveMenu(GetSystemMenu(dialog, FALSE), SC_CLOSE, MF_BYCOMMAND);
    // A result of -1 leaves the message to the recorder's usual handling, so Cancel can still end
    // the dialog later.
    return -1;
  };
  ModalThread modal(&kKeysDialog, &recorder);
  HWND dialog = robot.WaitForDialog(300);
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(robot.CloseRemoved(dialog));
  // True here does not mean that the dialog closed; the visibility check on the next line shows
  // that it stayed.
  EXPECT_TRUE(robot.CloseWindow(dialog));
  EXPECT_TRUE(IsWindowVisible(dialog));
  GetSystemMenu(dialog, TRUE);  // puts Close back
  EXPECT_FALSE(robot.CloseRemoved(dialog));
  EXPECT_TRUE(robot.CloseWindow(dialog));
  EXPECT_EQ(modal.Result(), IDCANCEL);
}

TEST_F(Dialog, GeometryFollowsCaptionAndFrame) {
  struct Case {
    int caption;
    // The outer height less the caption and a 3 pixel frame at top and bottom: 140 - 19 - 6 = 115,
    // and 140 - 23 - 6 = 111.
    LONG clientHeight;
  } cases[] = {{19, 140 - 19 - 6}, {23, 140 - 23 - 6}};
  for (const Case& c : cases) {
    // Set before the dialog is created, so that its layout is computed with this caption height.
    SetSystemMetric(SM_CYCAPTION, c.caption);
    Recorder recorder;
    HWND dialog =
        CreateDialogIndirectParamW(&kKeysDialog, nullptr, RecordingProc, LPARAM(&recorder));
    ASSERT_NE(dialog, nullptr);
    RECT client{}, window{}, edit{};
    GetClientRect(dialog, &client);
    GetWindowRect(dialog, &window);
    GetWindowRect(GetDlgItem(dialog, kEditId), &edit);
    EXPECT_EQ(client.bottom, c.clientHeight);
    EXPECT_EQ(client.right, 300 - 6);
    EXPECT_EQ(window.left, 40);
    EXPECT_EQ(window.bottom - window.top, 140);
    EXPECT_EQ(edit.left, 40 + 3 + 80);
    // Window top, frame, caption, then the template's y: 30 + 3 + 19 + 10 = 62 in the first case,
    // 66 in the second.
    EXPECT_EQ(edit.top, 30 + 3 + c.caption + 10);
    // Converting back to client coordinates must give the template's own 80 and 10, whatever the
    // caption height.
    POINT point{edit.left, edit.top};
    ScreenToClient(dialog, &point);
    EXPECT_EQ(point.x, 80);
    EXPECT_EQ(point.y, 10);
    // MoveWindow takes outer sizes, so 124 comes back unchanged, with no caption or frame added.
    MoveWindow(dialog, 0, 0, 320, 124, TRUE);
    GetWindowRect(dialog, &window);
    EXPECT_EQ(window.bottom - window.top, 124);
    DestroyWindow(dialog);
  }
}

// DS_CENTER and message boxes: centred on the owner, else on the screen a view reported,
// and never pushed off that screen by an owner at its edge.
TEST_F(Dialog, CentredOnTheOwnerOrTheViewsScreen) {
  constexpr DialogTemplate kCentred{
      301,           kDialogStyle | DS_CENTER, 0, u"Centred", 0, 0, 300, 140,
      kKeysControls, std::size(kKeysControls)};
  // The destructor puts the screen size back even when a failed ASSERT leaves the test early.
  struct ViewScreen {
    ViewScreen() { SetUiScreenSize(1920, 1080); }
    ~ViewScreen() { SetUiScreenSize(0, 0); }
  } screen;
  ResetSystemMetrics();  // keeps the view's screen
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
  Recorder recorder;
  HWND alone = CreateDialogIndirectParamW(&kCentred, nullptr, RecordingProc, LPARAM(&recorder));
  ASSERT_NE(alone, nullptr);
  RECT rect{};
  GetWindowRect(alone, &rect);
  // Centred on the screen: left is (1920 - 300) / 2 = 810 and top is (1080 - 140) / 2 = 470.
  EXPECT_EQ(rect.left, (1920 - 300) / 2);
  EXPECT_EQ(rect.top, (1080 - 140) / 2);
  // Owned by a window in the screen's bottom right corner.
  MoveWindow(alone, 1700, 1000, 300, 140, TRUE);
  HWND owned = CreateDialogIndirectParamW(&kCentred, alone, RecordingProc, LPARAM(&recorder));
  ASSERT_NE(owned, nullptr);
  GetWindowRect(owned, &rect);
  // Centred on an owner of equal size, the dialog would start at 1700, 1000 and reach 2000, 1140.
  // It is moved back to 1620, 940 so that it fits the screen.
  EXPECT_EQ(rect.left, 1920 - 300);
  EXPECT_EQ(rect.top, 1080 - 140);
  // Now the owner lies well inside the screen. Both windows have the same size, so centring gives
  // the owner's own corner, 100, 200. The owned dialog is created anew because its place is worked
  // out at creation.
  MoveWindow(alone, 100, 200, 300, 140, TRUE);
  DestroyWindow(owned);
  owned = CreateDialogIndirectParamW(&kCentred, alone, RecordingProc, LPARAM(&recorder));
  GetWindowRect(owned, &rect);
  EXPECT_EQ(rect.left, 100);
  EXPECT_EQ(rect.top, 200);
  DestroyWindow(owned);
  DestroyWindow(alone);
}

TEST_F(Dialog, TextMeasureIsDeterministicWithoutAView) {
  // A negative height asks for a character height of 12 pixels, the line height expected below.
  HFONT font = CreateFontW(-12, 0, 0, 0, FW_BOLD, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, u"Tahoma");
  LOGFONTW info{};
  ASSERT_EQ(GetObjectW(font, sizeof(info), &info), int(sizeof(info)));
  EXPECT_EQ(info.lfWeight, FW_BOLD);
  EXPECT_EQ(info.lfCharSet, SHIFTJIS_CHARSET);
  EXPECT_EQ(std::u16string(info.lfFaceName), u"Tahoma");
  Recorder recorder;
  HWND dialog = CreateDialogIndirectParamW(&kKeysDialog, nullptr, RecordingProc, LPARAM(&recorder));
  HDC dc = GetDC(dialog);
  HGDIOBJ old = SelectObject(dc, font);
  struct Case {
    const char16_t* text;
    // Each Latin letter counts 7 and each Japanese character 12: "abc" is 21, two Japanese
    // characters are 24, and one of each is 19.
    LONG width;
  } cases[] = {{u"abc", 21}, {u"\u65E5\u672C", 24}, {u"a\u65E5", 19}, {u"", 0}};
  for (const Case& c : cases) {
    SIZE size{};
    EXPECT_TRUE(GetTextExtentPoint32W(dc, c.text, int(std::u16string(c.text).size()), &size));
    EXPECT_EQ(size.cx, c.width) << std::string(c.text, c.text + std::u16string(c.text).size());
    // The height does not depend on the text: even the empty string, with width 0, reports 12.
    EXPECT_EQ(size.cy, 12);
  }
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  EXPECT_EQ(metrics.tmHeight, 12);
  EXPECT_EQ(metrics.tmAveCharWidth, 7);
  // The font has to be out of the device context before it is deleted.
  SelectObject(dc, old);
  ReleaseDC(dialog, dc);
  DestroyWindow(dialog);
  EXPECT_TRUE(DeleteObject(font));
  // The handle died with the first call, so a second delete must fail.
  EXPECT_FALSE(DeleteObject(font));
}

TEST_F(Dialog, DlgItemIntReadsDecimalNumbersOnly) {
  Recorder recorder;
  HWND dialog = CreateDialogIndirectParamW(&kKeysDialog, nullptr, RecordingProc, LPARAM(&recorder));
  ASSERT_NE(dialog, nullptr);
  struct Case {
    const char16_t* text;
    BOOL isSigned;
    // A failed conversion also yields the value 0, so only this flag tells it from a real zero.
    // Spaces around the number are accepted, trailing letters are not, and a minus sign needs
    // isSigned. The limits are those of 32 bits: 4294967295 still fits unsigned, one more does
    // not, and 2147483648 is one too many for signed.
    BOOL translated;
    UINT value;
  } cases[] = {
      {u"515", FALSE, TRUE, 515},
      {u" 42 ", FALSE, TRUE, 42},
      {u"-5", TRUE, TRUE, UINT(-5)},
      {u"-5", FALSE, FALSE, 0},
      {u"", FALSE, FALSE, 0},
      {u"12a", FALSE, FALSE, 0},
      {u"4294967295", FALSE, TRUE, 0xFFFFFFFFu},
      {u"4294967296", FALSE, FALSE, 0},
      {u"2147483648", TRUE, FALSE, 0},
  };
  for (const Case& c : cases) {
    SetDlgItemTextW(dialog, kEditId, c.text);
    // Neither TRUE nor FALSE, so the comparison below fails if the call leaves the flag untouched.
    BOOL translated = -1;
    EXPECT_EQ(GetDlgItemInt(dialog, kEditId, &translated, c.isSigned), c.value);
    EXPECT_EQ(translated, c.translated);
  }
  // UINT(-60) is 4294967236; the signed flag makes it come out as "-60".
  EXPECT_TRUE(SetDlgItemInt(dialog, kEditId, UINT(-60), TRUE));
  char16_t text[16];
  GetDlgItemTextW(dialog, kEditId, text, 16);
  EXPECT_EQ(std::u16string(text), u"-60");
  DestroyWindow(dialog);
}

// Paints a bitmap at its own size, as the wizard's picture panel does.
INT_PTR PaintPicture(HWND dialog, UINT message, WPARAM, LPARAM) {
  // Everything but painting is passed on with -1, so the dialog still starts and ends as usual.
  if (message != WM_PAINT) return -1;
  static const uint32_t kPixels[4] = {0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000};
  // The 100 is the resource id that the test finds again in the display list.
  HBITMAP bitmap = CreateBitmapFromImage(ImageData{2, 2, kPixels}, 100);
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(dialog, &paint);
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BITMAP info{};
  GetObjectW(bitmap, sizeof(info), &info);
  BitBlt(dc, 4, 6, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
  // The bitmap must be deselected before the memory context and then the bitmap itself are
  // deleted.
  SelectObject(memory, old);
  DeleteDC(memory);
  EndPaint(dialog, &paint);
  DeleteObject(bitmap);
  return TRUE;
}

TEST_F(Dialog, PaintingRecordsTheDialogsDisplayListAndTheCursorIsObservable) {
  UiRobot robot(5000);
  Recorder recorder;
  recorder.handle = PaintPicture;
  ModalThread modal(&kKeysDialog, &recorder);
  HWND dialog = robot.WaitForDialog(300);
  ASSERT_NE(dialog, nullptr);
  // Wait for the dialog's thread to catch up, so that the painting is done before its list is
  // read.
  ASSERT_TRUE(robot.Sync(dialog));
  std::vector<UiDrawRecord> records = robot.DisplayList(dialog, 0);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].op, UiDrawOp::kBitmap);
  EXPECT_EQ(records[0].resourceId, 100);
  EXPECT_EQ(records[0].rect.left, 4);
  // Drawn at y 6 with a height of 2, so the bottom edge is 8.
  EXPECT_EQ(records[0].rect.bottom, 8);
  // A repaint replaces the list.
  InvalidateRect(dialog, nullptr, TRUE);
  ASSERT_TRUE(robot.Sync(dialog));
  EXPECT_EQ(robot.DisplayList(dialog, 0).size(), 1u);

  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  EXPECT_EQ(robot.CursorId(), 32514);
  // SetCursor returns the cursor it replaces, here the wait cursor set just before.
  HCURSOR wait = SetCursor(LoadCursor(nullptr, IDC_ARROW));
  EXPECT_EQ(GetCursorId(wait), 32514);
  EXPECT_EQ(robot.CursorId(), 32512);
  EXPECT_TRUE(robot.Click(dialog, IDOK));
  EXPECT_EQ(modal.Result(), IDOK);
}

// Global because the handler is a plain function that receives no pointer to test data.
std::atomic<int> giShown{0};
std::atomic<WORD> giShownTemplate{0};

void AnswerOk(WORD templateId, HWND dialog) {
  ++giShown;
  giShownTemplate = templateId;
  UiInput input;
  input.kind = UiInputKind::kClick;
  // The click is queued for the modal loop to carry out after this handler returns.
  PostUiInput(GetDlgItem(dialog, IDOK), input);
}

TEST_F(Dialog, ShownHandlerAnswersWithoutARobot) {
  // Cleared first, so a repeated run in the same process counts from zero again.
  giShown = 0;
  UiDialogShownHandler previous = SetDialogShownHandler(&AnswerOk);
  Recorder recorder;
  // The modal loop runs on the test's own thread, which is blocked here, so only the handler can
  // answer.
  EXPECT_EQ(DialogBoxIndirectParamW(&kKeysDialog, nullptr, RecordingProc, LPARAM(&recorder)), IDOK);
  EXPECT_EQ(giShown, 1);
  EXPECT_EQ(giShownTemplate, 300);
  // Puts the earlier handler back for later tests and checks that AnswerOk was the one installed.
  EXPECT_EQ(SetDialogShownHandler(previous), &AnswerOk);
}

// Records what observers hear, with the thread each callback ran on.
class RecordingObserver : public UiObserver {
 public:
  struct Event {
    char kind;  // c, h, d
    HWND window;
    // Meaningful for kind h only; the other two kinds fill in kText as a placeholder.
    UiProperty property;
    int id;
    WORD templateId;
    DWORD thread;
  };
  void OnWindowCreated(const UiWindowInfo& info) override {
    Add({'c', info.window, UiProperty::kText, info.id, info.templateId, GetCurrentThreadId()});
  }
  void OnWindowChanged(HWND window, UiProperty property) override {
    Add({'h', window, property, 0, 0, GetCurrentThreadId()});
  }
  void OnWindowDestroyed(HWND window) override {
    Add({'d', window, UiProperty::kText, 0, 0, GetCurrentThreadId()});
  }
  // Returns a copy made under the lock, so the caller can walk through it while callbacks keep
  // adding events.
  std::vector<Event> Events() {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }

 private:
  void Add(Event event) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(event);
  }
  std::mutex mutex_;
  std::vector<Event> events_;
};

TEST_F(Dialog, ObserverHearsCreationChangesAndDestructionOnTheWindowsThread) {
  RecordingObserver view;
  // The second argument attaches the observer as a view, which is what IsUiViewAttached reports;
  // with false, below, it only listens.
  AttachUiObserver(&view, true);
  EXPECT_TRUE(IsUiViewAttached());
  DetachUiObserver(&view);
  EXPECT_FALSE(IsUiViewAttached());
  RecordingObserver observer;
  // Attached before the modal thread starts, so that no window creation is missed.
  AttachUiObserver(&observer, false);
  EXPECT_FALSE(IsUiViewAttached());
  UiRobot robot(5000);
  Recorder recorder;
  ModalThread modal(&kKeysDialog, &recorder);
  HWND dialog = robot.WaitForDialog(300);
  ASSERT_NE(dialog, nullptr);
  HWND edit = GetDlgItem(dialog, kEditId);
  HWND other = GetDlgItem(dialog, kOtherId);
  SetWindowTextW(edit, u"changed");  // from this thread: carried out on the dialog's
  EnableWindow(other, FALSE);
  EXPECT_EQ(robot.Text(dialog, kEditId), u"changed");
  EXPECT_TRUE(robot.Click(dialog, IDOK));
  EXPECT_EQ(modal.Result(), IDOK);
  // Detached after the dialog has ended, so the destructions are recorded, and before the local
  // observer goes out of scope.
  DetachUiObserver(&observer);

  std::vector<RecordingObserver::Event> events = observer.Events();
  // Sets count windows rather than events, so several events for one window do not matter.
  std::set<HWND> created, destroyed;
  bool textChanged = false, disabled = false, shown = false;
  for (auto& e : events) {
    // Holds also for the text and enable changes that the test thread asked for.
    EXPECT_EQ(e.thread, modal.ThreadId()) << e.kind;
    if (e.kind == 'c') {
      created.insert(e.window);
      if (e.window == dialog) {
        EXPECT_EQ(e.templateId, 300);
      }
      if (e.window == edit) {
        EXPECT_EQ(e.id, kEditId);
      }
    }
    if (e.kind == 'd') destroyed.insert(e.window);
    if (e.kind == 'h' && e.window == edit && e.property == UiProperty::kText) textChanged = true;
    if (e.kind == 'h' && e.window == other && e.property == UiProperty::kEnabled) disabled = true;
    if (e.kind == 'h' && e.window == dialog && e.property == UiProperty::kDialogShown) shown = true;
  }
  // The dialog and its five controls make 6 windows, and the next check wants exactly the same
  // ones destroyed.
  EXPECT_EQ(created.size(), 1 + std::size(kKeysControls));
  EXPECT_EQ(created, destroyed);
  EXPECT_TRUE(textChanged);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(disabled);
}

}  // namespace
