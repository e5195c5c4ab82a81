// Tests of keyboard and mouse input: the message-filter hook, a replaced edit procedure, edit
// styles, check boxes and radio groups.
#include <atomic>
#include <iterator>

#include "platform/ui/ui_test_support.h"

namespace {

using namespace uitest;

// Four octet boxes of an address, as the broadcast settings dialog has them.
constexpr int kOctet1 = 401;
// ES_NUMBER makes the box drop the dot's character, so the hook has only the focus to move.
constexpr DWORD kOctet = kEdit | ES_NUMBER | ES_CENTER;
// The ids are consecutive, which lets OctetHook find the next box as id + 1.
const ControlTemplate kOctetControls[] = {
    {kOctet1, kClassEdit, nullptr, kOctet, 0, 10, 10, 30, 21},
    {kOctet1 + 1, kClassEdit, nullptr, kOctet, 0, 45, 10, 30, 21},
    {kOctet1 + 2, kClassEdit, nullptr, kOctet, 0, 80, 10, 30, 21},
    {kOctet1 + 3, kClassEdit, nullptr, kOctet, 0, 115, 10, 30, 21},
    {IDOK, kClassButton, u"OK", kButton | BS_DEFPUSHBUTTON, 0, 10, 60, 80, 21},
};
const DialogTemplate kOctetDialog{
    320, kDialogStyle, 0, u"Address", 0, 0, 200, 120, kOctetControls, std::size(kOctetControls)};

// Set and used on the dialog's thread: WM_INITDIALOG installs the hook there for that same thread,
// and WM_DESTROY removes it there.
thread_local HHOOK tHook = nullptr;
// Atomic because the dialog's thread counts while the test's thread resets and reads.
std::atomic<int> giHookCalls{0};

// Moves on to the next octet on "." when the caret is past the start and nothing is selected,
// and eats the key 5; everything else passes on.
LRESULT OctetHook(int code, WPARAM wParam, LPARAM lParam) {
  MSG* message = reinterpret_cast<MSG*>(lParam);
  if (code == MSGF_DIALOGBOX && message->message == WM_KEYDOWN) {
    // Counted before any key is eaten, so a 5 counts too; releases and characters do not.
    ++giHookCalls;
    int id = GetDlgCtrlID(message->hwnd);
    // A nonzero result tells the dialog's message loop that the message is dealt with, so it goes
    // no further.
    if (message->wParam == '5') return 1;
    // GetKeyState is negative while a key is down, so this asks for Shift up. The last box is left
    // out, as it has no next one.
    if ((message->wParam == VK_OEM_PERIOD || message->wParam == VK_DECIMAL) &&
        GetKeyState(VK_SHIFT) >= 0 && id >= kOctet1 && id < kOctet1 + 3) {
      DWORD start = 0, end = 0;
      SendMessageW(message->hwnd, EM_GETSEL, WPARAM(&start), LPARAM(&end));
      // Equal ends mean a bare caret with nothing selected; a caret at 0 means that nothing stands
      // before it, so the dot does not move on.
      if (start == end && start != 0) {
        HWND next = GetDlgItem(GetParent(message->hwnd), id + 1);
        SetFocus(next);
        // Selects the next box's whole text, so that the digits typed next replace what was there.
        SendMessageW(next, EM_SETSEL, 0, -1);
      }
    }
  }
  // Reached after a move as well: the dot's key press is passed on, and its character is then
  // refused by the number-only box.
  return CallNextHookEx(tHook, code, wParam, lParam);
}

class Input : public UiTest {};

// Types a whole address into the first box and lets the hook spread it over four. The keys follow
// the focus as it is when they arrive, not the box that was named when typing began.
TEST_F(Input, MessageFilterHookMovesAmongOctetBoxesOnDot) {
  UiRobot robot(5000);
  Recorder recorder;
  recorder.handle = [](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
    if (message == WM_INITDIALOG) {
      // Three digits fit in a box, so "192" fills the first one without moving on; the move comes
      // from the dot alone.
      for (int id = kOctet1; id < kOctet1 + 4; ++id)
        SendDlgItemMessageW(dialog, id, EM_LIMITTEXT, 3, 0);
      tHook = SetWindowsHookExW(WH_MSGFILTER, OctetHook, nullptr, GetCurrentThreadId());
    }
    if (message == WM_DESTROY) UnhookWindowsHookEx(tHook);
    return -1;
  };
  ModalThread modal(&kOctetDialog, &recorder);
  HWND dialog = robot.WaitForDialog(320);
  ASSERT_NE(dialog, nullptr);
  // Reset once the dialog is up, so that the count below covers just the typing.
  giHookCalls = 0;
  EXPECT_TRUE(robot.Type(dialog, kOctet1, u"192.168.1.20"));
  EXPECT_EQ(robot.Text(dialog, kOctet1), u"192");  // the dot itself is no digit
  EXPECT_EQ(robot.Text(dialog, kOctet1 + 1), u"168");
  EXPECT_EQ(robot.Text(dialog, kOctet1 + 2), u"1");
  EXPECT_EQ(robot.Text(dialog, kOctet1 + 3), u"20");
  EXPECT_EQ(robot.Focus(dialog), kOctet1 + 3);
  // Nine digits and three dots make twelve key presses, one hook call for each.
  EXPECT_EQ(giHookCalls, 12);
  // A dot in the last box, or at the start of a box, stays.
  EXPECT_TRUE(robot.PressKey(dialog, kOctet1 + 3, VK_OEM_PERIOD));
  // The caret stands after "20", yet box 404 fails the id test in the hook, so the focus stays.
  EXPECT_EQ(robot.Focus(dialog), kOctet1 + 3);
  EXPECT_TRUE(robot.PressKey(dialog, kOctet1, VK_HOME));
  // Home has put the caret at 0, which fails the hook's test for a caret past the start. The
  // keypad's decimal key takes the same path as the period.
  EXPECT_TRUE(robot.PressKey(dialog, kOctet1, VK_DECIMAL));
  EXPECT_EQ(robot.Focus(dialog), kOctet1);
  // A key the hook eats never reaches the box, nor does its character.
  EXPECT_TRUE(robot.Type(dialog, kOctet1 + 2, u"959"));
  // The box held "1" and had no focus, so typing starts at its end: 9 is added, 5 is eaten and 9
  // is added, giving "199".
  EXPECT_EQ(robot.Text(dialog, kOctet1 + 2), u"199");
  EXPECT_TRUE(robot.Click(dialog, IDOK));
  EXPECT_EQ(modal.Result(), IDOK);
}

// The edit's own procedure, stored when DigitsOnlyProc takes its place in WM_INITDIALOG and put
// back at WM_DESTROY. DigitsOnlyProc hands on to it whatever it does not eat.
WNDPROC gpOldEditProc = nullptr;
std::atomic<int> giKeyDowns{0};

LRESULT DigitsOnlyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_KEYDOWN) ++giKeyDowns;
  // Characters are filtered here but key presses are not, so the edit still sees the keys that
  // move the caret. Backspace arrives as a character too and has to be let through, or nothing
  // could be deleted by typing.
  if (message == WM_CHAR && wParam != u'\b' && (wParam < u'0' || wParam > u'9')) return 0;
  return CallWindowProcW(gpOldEditProc, window, message, wParam, lParam);
}

constexpr int kFieldId = 501;
const ControlTemplate kFieldControls[] = {
    {kFieldId, kClassEdit, nullptr, kEdit, 0, 10, 10, 120, 21},
    {kFieldId + 1, kClassEdit, u"keep", kEdit, 0, 10, 40, 120, 21},
    {IDOK, kClassButton, u"OK", kButton | BS_DEFPUSHBUTTON, 0, 10, 70, 80, 21},
};
const DialogTemplate kFieldDialog{
    330, kDialogStyle, 0, u"Field", 0, 0, 200, 130, kFieldControls, std::size(kFieldControls)};

// Checks that a procedure set with GWLP_WNDPROC sees the typed keys before the edit does, and that
// it affects just the window it was set on.
TEST_F(Input, ReplacedEditProcedureSeesTheKeysAndEatsNonDigits) {
  UiRobot robot(5000);
  Recorder recorder;
  recorder.handle = [](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
    if (message == WM_INITDIALOG)
      gpOldEditProc = reinterpret_cast<WNDPROC>(
          SetWindowLongPtrW(GetDlgItem(dialog, kFieldId), GWLP_WNDPROC, LONG_PTR(DigitsOnlyProc)));
    if (message == WM_DESTROY)
      SetWindowLongPtrW(GetDlgItem(dialog, kFieldId), GWLP_WNDPROC, LONG_PTR(gpOldEditProc));
    return -1;
  };
  ModalThread modal(&kFieldDialog, &recorder);
  HWND dialog = robot.WaitForDialog(330);
  ASSERT_NE(dialog, nullptr);
  giKeyDowns = 0;
  EXPECT_TRUE(robot.Type(dialog, kFieldId, u"a1b2c3"));
  EXPECT_EQ(robot.Text(dialog, kFieldId), u"123");
  // Letters count as well, since the key press comes before the character that is dropped.
  EXPECT_EQ(giKeyDowns, 6);
  // One change for each of 1, 2 and 3; the letters never reach the edit's own procedure.
  EXPECT_EQ(recorder.CountCommand(kFieldId, EN_CHANGE), 3);
  EXPECT_TRUE(robot.Type(dialog, kFieldId, u"\b"));
  // The field still has the focus with its caret after the 3, so that is the digit removed.
  EXPECT_EQ(robot.Text(dialog, kFieldId), u"12");
  EXPECT_TRUE(robot.Type(dialog, kFieldId + 1, u"x1"));  // the other field is not replaced
  // The text goes in after "keep", because typing into a field without focus starts at its end.
  EXPECT_EQ(robot.Text(dialog, kFieldId + 1), u"keepx1");
  EXPECT_TRUE(robot.Click(dialog, IDOK));
  EXPECT_EQ(modal.Result(), IDOK);
}

const ControlTemplate kStyleControls[] = {
    {601, kClassEdit, nullptr, kEdit, 0, 10, 10, 120, 21},
    {602, kClassEdit, nullptr, kEdit | ES_NUMBER, 0, 10, 35, 120, 21},
    {603, kClassEdit, u"ro", kEdit | ES_READONLY, 0, 10, 60, 120, 21},
    {604, kClassEdit, nullptr, kEdit | ES_PASSWORD, 0, 10, 85, 120, 21},
    {605, kClassEdit, nullptr, kEdit | ES_UPPERCASE, 0, 10, 110, 120, 21},
    {IDOK, kClassButton, u"OK", kButton | BS_DEFPUSHBUTTON, 0, 10, 140, 80, 21},
};
const DialogTemplate kStyleDialog{
    340, kDialogStyle, 0, u"Styles", 0, 0, 200, 200, kStyleControls, std::size(kStyleControls)};

// Runs one field per edit style through a table of typed and resulting text, then checks how
// selection, caret and the read-only state affect later typing.
TEST_F(Input, EditStylesShapeWhatTypingGives) {
  UiRobot robot(5000);
  Recorder recorder;
  recorder.handle = [](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
    if (message == WM_INITDIALOG) SendDlgItemMessageW(dialog, 601, EM_LIMITTEXT, 3, 0);
    return -1;
  };
  ModalThread modal(&kStyleDialog, &recorder);
  HWND dialog = robot.WaitForDialog(340);
  ASSERT_NE(dialog, nullptr);
  // The id of the field, the text typed and the text it should then hold.
  struct Case {
    int id;
    const char16_t* typed;
    const char16_t* text;
  } cases[] = {
      {601, u"abcdef", u"abc"},     // limit 3
      {602, u"a1b2", u"12"},        // digits only
      {603, u"xyz", u"ro"},         // read-only
      {604, u"secret", u"secret"},  // kept as typed, shown masked
      {605, u"abC", u"ABC"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(robot.Type(dialog, c.id, c.typed));
    EXPECT_EQ(robot.Text(dialog, c.id), c.text) << c.id;
  }
  // One notice for each refused character: d, e and f come after the limit of 3 is reached.
  EXPECT_EQ(recorder.CountCommand(601, EN_MAXTEXT), 3);
  // Refused typing must not report a change.
  EXPECT_EQ(recorder.CountCommand(603, EN_CHANGE), 0);
  EXPECT_EQ(robot.Snapshot(dialog, 604).passwordChar, u'*');
  EXPECT_EQ(robot.Snapshot(dialog, 601).passwordChar, 0);
  char16_t buffer[16];
  // The program reads the real text; the mask affects the display alone.
  EXPECT_EQ(GetDlgItemTextW(dialog, 604, buffer, 16), 6u);
  EXPECT_EQ(std::u16string(buffer), u"secret");
  // A buffer of 4 holds three characters and the terminator, and the result counts the characters
  // without it.
  EXPECT_EQ(GetDlgItemTextW(dialog, 604, buffer, 4), 3u);  // cut to the buffer
  EXPECT_EQ(std::u16string(buffer), u"sec");

  // Typing into the focused field replaces the selection; the caret follows.
  EXPECT_TRUE(robot.SetFocus(dialog, 601));
  // The focus was set first because typing into an unfocused field would move the caret to the end
  // and lose this selection. From 1 to -1 selects "bc" of "abc", so typing Z leaves "aZ".
  SendDlgItemMessageW(dialog, 601, EM_SETSEL, 1, -1);
  EXPECT_TRUE(robot.Type(dialog, 601, u"Z"));
  EXPECT_EQ(robot.Text(dialog, 601), u"aZ");
  // Starting at 9 shows that EM_GETSEL really wrote both values; the caret must be at 2, after the
  // Z.
  DWORD start = 9, end = 9;
  SendDlgItemMessageW(dialog, 601, EM_GETSEL, WPARAM(&start), LPARAM(&end));
  EXPECT_EQ(start, 2u);
  EXPECT_EQ(end, 2u);
  // Read-only can be lifted; typing then goes in at the caret.
  SendDlgItemMessageW(dialog, 603, EM_SETREADONLY, FALSE, 0);
  // Neither '!' nor '<' has a key in KeyForChar, so these two also cover typing through VK_PACKET.
  EXPECT_TRUE(robot.Type(dialog, 603, u"!"));  // at the end: the field had no focus
  EXPECT_EQ(robot.Text(dialog, 603), u"ro!");
  // Puts the caret at the start; the field keeps the focus from the typing before, so the next
  // character goes in at 0.
  SendDlgItemMessageW(dialog, 603, EM_SETSEL, 0, 0);
  EXPECT_TRUE(robot.Type(dialog, 603, u"<"));  // at the caret of the focused field
  EXPECT_EQ(robot.Text(dialog, 603), u"<ro!");
  EXPECT_FALSE(robot.Snapshot(dialog, 603).readOnly);
  EXPECT_TRUE(robot.Click(dialog, IDOK));
  EXPECT_EQ(modal.Result(), IDOK);
}

// WS_GROUP starts a group that runs to the next control with that style: 711 to 713 form one and
// 721 to 722 the other. The order of the entries therefore matters as much as the styles.
const ControlTemplate kButtonControls[] = {
    {701, kClassButton, u"Save", kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 10, 10, 100, 18},
    {702, kClassButton, u"Off", kChild | WS_TABSTOP | WS_DISABLED | BS_AUTOCHECKBOX, 0, 10, 30, 100,
     18},
    {711, kClassButton, u"RAW", kChild | WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON, 0, 10, 50, 100,
     18},
    {712, kClassButton, u"LPR", kChild | BS_AUTORADIOBUTTON, 0, 10, 70, 100, 18},
    {713, kClassButton, u"IPP", kChild | BS_AUTORADIOBUTTON, 0, 10, 90, 100, 18},
    {721, kClassButton, u"LAN", kChild | WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON, 0, 120, 50,
     100, 18},
    {722, kClassButton, u"Modem", kChild | BS_AUTORADIOBUTTON, 0, 120, 70, 100, 18},
    {731, kClassButton, u"Group", kChild | WS_GROUP | BS_GROUPBOX, 0, 5, 45, 230, 70},
    {IDOK, kClassButton, u"OK", kButton | BS_DEFPUSHBUTTON, 0, 10, 140, 80, 21},
};
const DialogTemplate kButtonDialog{
    350, kDialogStyle, 0, u"Buttons", 0, 0, 250, 200, kButtonControls, std::size(kButtonControls)};

// Covers clicks, arrow keys, Space and Tab on buttons; later steps build on the checks and focus
// left by earlier ones.
TEST_F(Input, CheckBoxesToggleAndAutoRadiosKeepOneOfTheirGroup) {
  UiRobot robot(5000);
  Recorder recorder;
  recorder.handle = [](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
    if (message == WM_INITDIALOG) {
      // Gives each radio group one checked button at the start: 711 in the first, 722 in the
      // second.
      CheckRadioButton(dialog, 711, 713, 711);
      CheckRadioButton(dialog, 721, 722, 722);
    }
    return -1;
  };
  ModalThread modal(&kButtonDialog, &recorder);
  HWND dialog = robot.WaitForDialog(350);
  ASSERT_NE(dialog, nullptr);

  EXPECT_TRUE(robot.Click(dialog, 701));
  EXPECT_TRUE(robot.IsChecked(dialog, 701));
  EXPECT_TRUE(robot.Toggle(dialog, 701));
  EXPECT_FALSE(robot.IsChecked(dialog, 701));
  // Click and Toggle each press the box once, so the second undoes the first and two notices
  // arrive.
  EXPECT_EQ(recorder.CountCommand(701, BN_CLICKED), 2);
  // The true result does not mean that the control reacted, so the state and the notice count are
  // checked as well.
  EXPECT_TRUE(robot.Toggle(dialog, 702));  // disabled: a click does nothing
  EXPECT_FALSE(robot.IsChecked(dialog, 702));
  EXPECT_EQ(recorder.CountCommand(702, BN_CLICKED), 0);

  EXPECT_TRUE(robot.Click(dialog, 712));
  EXPECT_EQ(IsDlgButtonChecked(dialog, 712), UINT(BST_CHECKED));
  EXPECT_FALSE(robot.IsChecked(dialog, 711));
  EXPECT_FALSE(robot.IsChecked(dialog, 713));
  EXPECT_TRUE(robot.IsChecked(dialog, 722));  // another group
  EXPECT_EQ(robot.Focus(dialog), 712);

  // Arrows move within the group and check the auto radio they reach.
  EXPECT_TRUE(robot.PressKey(dialog, 0, VK_DOWN));
  // Control id 0 names no control, so the key goes to the one with the focus, 712, and Down moves
  // on to 713.
  EXPECT_EQ(robot.Focus(dialog), 713);
  EXPECT_TRUE(robot.IsChecked(dialog, 713));
  EXPECT_FALSE(robot.IsChecked(dialog, 712));
  EXPECT_TRUE(robot.PressKey(dialog, 0, VK_DOWN));  // wraps within the group
  // 713 is the last of its group, as 721 starts a new one, so Down returns to 711.
  EXPECT_EQ(robot.Focus(dialog), 711);

  // Space presses the focused check box; Tab then reaches the checked radio of the next group.
  EXPECT_TRUE(robot.PressKey(dialog, 701, VK_SPACE));
  // The two presses above left the box unchecked, so one Space checks it.
  EXPECT_TRUE(robot.IsChecked(dialog, 701));
  EXPECT_TRUE(robot.PressKey(dialog, 0, VK_TAB));
  // Tab passes over 702, which is disabled.
  EXPECT_EQ(robot.Focus(dialog), 711);
  EXPECT_TRUE(robot.PressKey(dialog, 0, VK_TAB));
  // 722 has no WS_TABSTOP in the template, yet Tab stops there and not at 721, because it is the
  // checked one of its group.
  EXPECT_EQ(robot.Focus(dialog), 722);
  EXPECT_TRUE(robot.Click(dialog, IDOK));
  EXPECT_EQ(modal.Result(), IDOK);
}

}  // namespace
