// A test robot that finds dialogs, gives them input as a person would and reads them back.
//
// Every wait is bounded by a real time limit (the robot's default when 0 is given) and sleeps
// on a condition variable. Actions queue input to the dialog's thread and then wait until
// that thread has carried it out (UiSyncWindowThread); an action that opens a modal dialog
// returns once the nested loop runs. A control is named by its dialog and id; the id is looked
// up among the dialog's children, then in its visible child dialogs (pages), then in all of them.
// Reads return empty values for windows that are not there. Usable from any thread other than
// the dialog's (from the dialog's own thread, actions serve its queue themselves).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/ui_view.h"

class UiRobot {
 public:
  explicit UiRobot(DWORD defaultTimeoutMs = 10000);
  ~UiRobot();
  UiRobot(const UiRobot&) = delete;
  UiRobot& operator=(const UiRobot&) = delete;

  // Finding windows. WaitForDialog finds a shown dialog (top-level or child) of the template,
  // the newest visible one first; null on time-out.
  HWND WaitForDialog(WORD templateId, DWORD timeoutMs = 0);
  // A shown message box whose text contains `textPart` (empty: any) and whose caption contains
  // `captionPart` (empty: any).
  HWND WaitForMessageBox(std::u16string_view textPart = {}, std::u16string_view captionPart = {},
                         DWORD timeoutMs = 0);
  bool WaitForClosed(HWND window, DWORD timeoutMs = 0);
  // Waits until the condition holds, asking it at every change of the model.
  template <typename Condition>
  bool WaitUntil(Condition condition, DWORD timeoutMs = 0) {
    return WaitForUiChange([](void* c) { return bool((*static_cast<Condition*>(c))()); },
                           &condition, Timeout(timeoutMs));
  }
  // The control of the dialog with this id (see above), or null.
  HWND Control(HWND dialog, int id) const;
  // Waits until the window's thread has handled all input so far and painted.
  bool Sync(HWND window, DWORD timeoutMs = 0);

  // Actions; false when the control is not there or its thread did not get to the input in time.
  bool Click(HWND dialog, int id);
  bool Click(HWND control);
  bool DoubleClick(HWND dialog, int id, int row = 0);
  // Types the characters (key down, WM_CHAR, key up each) into the control; a field that has
  // no focus gets it first with the caret at the end of its text, as after a click there.
  bool Type(HWND dialog, int id, std::u16string_view text);
  // Focuses the control, selects all its text and types over it.
  bool Replace(HWND dialog, int id, std::u16string_view text);
  bool Toggle(HWND dialog, int id);
  bool Select(HWND dialog, int id, int index, UINT modifiers = 0);
  bool ClickColumn(HWND dialog, int id, int column);
  bool Spin(HWND dialog, int id, int delta);
  // A key to the control (id != 0, focused first) or to the dialog's focus (id 0).
  bool PressKey(HWND dialog, int id, UINT virtualKey, UINT modifiers = 0);
  bool SetFocus(HWND dialog, int id);
  bool CloseWindow(HWND window);
  // Clicks the button of a message box for an answer (IDOK, IDRETRY, ...).
  bool Answer(HWND messageBox, int answer) { return Click(messageBox, answer); }

  // Reads.
  UiSnapshot Snapshot(HWND dialog, int id) const;
  std::u16string Text(HWND dialog, int id) const;
  std::u16string Caption(HWND window) const;
  bool IsChecked(HWND dialog, int id) const;
  bool IsEnabled(HWND dialog, int id) const;  // the control itself and its parents
  bool IsVisible(HWND dialog, int id) const;  // the control itself and its parents
  int Focus(HWND dialog) const;  // id of the dialog's control that has the focus, or -1
  int DefaultButton(HWND dialog) const;
  RECT Rect(HWND dialog, int id) const;  // in its parent's client area
  RECT WindowRect(HWND window) const;    // on the screen
  DWORD Style(HWND dialog, int id) const;
  std::vector<std::u16string> Items(HWND dialog,
                                    int id) const;  // list/combo items, list-view column 0
  std::vector<std::u16string> Row(HWND dialog, int id, int row) const;  // a list-view row's texts
  int SelectedIndex(HWND dialog, int id) const;  // current item, first selected row, tab
  std::vector<int> SelectedRows(HWND dialog, int id) const;          // list view
  int FocusedRow(HWND dialog, int id) const;                         // list view
  std::vector<UiDrawRecord> DisplayList(HWND dialog, int id) const;  // id 0: the dialog's own
  int UpDownPosition(HWND dialog, int id) const;
  int ImageResourceId(HWND dialog, int id) const;
  int FlashCount(HWND window) const;
  bool CloseRemoved(HWND window) const;
  bool IsForeground(HWND window) const;
  bool IsTopmost(HWND window) const;
  int CursorId() const;
  // Message boxes: the text, and the answers their buttons give.
  std::u16string MessageBoxText(HWND messageBox) const;
  std::vector<int> MessageBoxButtons(HWND messageBox) const;

 private:
  DWORD Timeout(DWORD timeoutMs) const { return timeoutMs ? timeoutMs : defaultTimeoutMs_; }
  bool Post(HWND target, const UiInput& input, DWORD timeoutMs);
  DWORD defaultTimeoutMs_;
};
