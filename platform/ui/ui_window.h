// Windows, dialogs, messages, focus, timers and hooks of the windowing model.
//
// Every window belongs to the thread that created it; its procedures, timers and injected
// input run on that thread. A function that changes a window, called from another thread,
// is carried out on the owner thread (as a sent message), so the caller waits for it.
// Reading functions (IsWindow, GetWindowTextW of another thread's window, IsWindowVisible,
// GetWindowRect, ...) are safe from any thread. The model never calls a procedure, hook or
// callback while it holds its own lock.
#pragma once

#include <memory>

#include "platform/ui/dialog_template.h"
#include "platform/ui/ui_types.h"

// Dialogs. A template's width and height are the window's outer size; its controls are
// placed in the client area, which a caption (SM_CYCAPTION) and a dialog frame
// (SM_CXDLGFRAME, SM_CYDLGFRAME on each side) make smaller. DS_CENTER centres the dialog on
// its owner, or on the screen without one, and keeps it on the screen.
//
// Modal: creates the dialog, sends WM_INITDIALOG (lParam = parameter; a TRUE answer puts the
// focus on the first tab stop), disables the owner, shows it, tells the dialog-shown handler,
// and runs a message loop on the calling thread until EndDialog; then destroys the dialog,
// enables the owner again and returns the EndDialog result (-1 when it could not be made).
INT_PTR DialogBoxIndirectParamW(const DialogTemplate* dialogTemplate, HWND owner, DLGPROC proc,
                                LPARAM parameter);
// Modeless: the same without the loop; returns the dialog, or null. With WS_CHILD in the
// template's style the dialog is a child of `parent` (a page of a wizard or a tabbed dialog),
// placed at the template's x, y in the parent's client area. Shown when the template has
// WS_VISIBLE. The calling thread's loops (modal loops, PumpMessages, GetMessageW) serve it.
HWND CreateDialogIndirectParamW(const DialogTemplate* dialogTemplate, HWND parent, DLGPROC proc,
                                LPARAM parameter);
// Ends a modal dialog with the result; from any thread. The dialog is hidden at once and
// destroyed by its loop. FALSE for a window that is not a modal dialog.
BOOL EndDialog(HWND dialog, INT_PTR result);
// Sends WM_DESTROY to the window and its children (children first get theirs after the
// parent's), frees every list-view row with LVN_DELETEITEM, kills its timers and removes it
// with what was queued for it (messages, input, waiting sends, which return 0): a later
// window may be given the same handle.
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
// A child window of a standard class ("BUTTON", "EDIT", ... of styles.h), as a template
// control would be made; `menuOrId` holds the control id. Top-level windows of these classes
// are not offered.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR text, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menuOrId, HINSTANCE instance,
                     LPVOID parameter);

HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND window);
// The parent of a child window, the owner of a top-level one.
HWND GetParent(HWND window);
HWND GetWindow(HWND window, UINT relation);
// The next (or previous) enabled, visible tab stop after `control`, wrapping; controls of
// child dialogs with DS_CONTROL or WS_EX_CONTROLPARENT are part of their parent's order.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
// The thread that owns the window; the process id is this process's.
DWORD GetWindowThreadProcessId(HWND window, DWORD* processId);
// The window's class name ("EDIT", "#32770", ...), as GetClassNameW copies it.
int GetClassNameW(HWND window, LPWSTR buffer, int size);

// Messages. SendMessageW calls the procedure directly on the owner thread; from another
// thread the message is queued to the owner and the sender waits, serving messages sent to
// its own windows meanwhile. A window destroyed before it is served makes the send return 0.
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Queues the message to the owner thread; FALSE for a window that is not there.
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// A window as it is now, for a poster that may outlive it: once that window is destroyed,
// posts through the target fail, even to a later window that was given the same handle.
struct PostTarget {
  HWND window = nullptr;
  std::weak_ptr<void> instance;
};
// The target for the window; one that posts nothing when there is no such window.
PostTarget GetPostTarget(HWND window);
// Queues the message to the target's owner thread; FALSE when its window is gone.
BOOL PostMessageTo(const PostTarget& target, UINT message, WPARAM wParam, LPARAM lParam);
// Queues a message without a window to a thread that has a message queue (one that has made a
// window or called a message function).
BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
// The thread's message functions (window and range filters are not applied). GetMessageW
// waits (serving sent messages, timers and painting) and returns 0 for WM_QUIT. Injected key
// input brings its WM_CHAR with it; TranslateMessage adds nothing. IsDialogMessageW runs the
// message-filter hook (MSGF_DIALOGBOX) and the dialog keys (Tab, Shift-Tab, Enter, Escape, arrows
// in a radio group) for the dialog's windows; TRUE when it handled (or a hook ate) the message.
BOOL GetMessageW(MSG* message, HWND window, UINT first, UINT last);
BOOL PeekMessageW(MSG* message, HWND window, UINT first, UINT last, UINT remove);
BOOL TranslateMessage(const MSG* message);
LRESULT DispatchMessageW(const MSG* message);
BOOL IsDialogMessageW(HWND dialog, MSG* message);

// Window procedures. A dialog's procedure answers TRUE for a handled message; its result for
// WM_NOTIFY and the dialog messages is the DWLP_MSGRESULT value it set. Control classes have
// their own procedures, which GWLP_WNDPROC replaces (the old one is returned for
// CallWindowProcW).
LRESULT CallWindowProcW(WNDPROC previous, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value);
LONG_PTR GetWindowLongPtrW(HWND window, int index);

// Texts and numbers.
BOOL SetWindowTextW(HWND window, LPCWSTR text);
// Copies at most size - 1 characters and a terminator; returns the characters copied.
int GetWindowTextW(HWND window, LPWSTR buffer, int size);
int GetWindowTextLengthW(HWND window);
BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text);
UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int size);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
// The field's decimal number (leading and trailing blanks allowed); *translated FALSE and 0
// when it holds none or it overflows.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
// Checks `check` and unchecks every other button with an id from first to last.
BOOL CheckRadioButton(HWND dialog, int first, int last, int check);

// State and geometry. Rectangles of child windows are in their parent's client area; those of
// top-level windows on the screen (SM_CXSCREEN x SM_CYSCREEN).
BOOL EnableWindow(HWND window, BOOL enable);  // returns TRUE when it was disabled before
BOOL IsWindowEnabled(HWND window);
BOOL ShowWindow(HWND window, int command);  // returns TRUE when it was visible before
// Visible when the window and all its parents are.
BOOL IsWindowVisible(HWND window);
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
// HWND_TOPMOST / HWND_NOTOPMOST change the topmost state; other z-order values are kept as
// the order of the parent's children (HWND_TOP first, HWND_BOTTOM last).
BOOL SetWindowPos(HWND window, HWND after, int x, int y, int width, int height, UINT flags);
BOOL GetWindowRect(HWND window, RECT* rect);  // on the screen
BOOL GetClientRect(HWND window, RECT* rect);  // (0, 0, client width, client height)
BOOL ScreenToClient(HWND window, POINT* point);
BOOL ClientToScreen(HWND window, POINT* point);
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);
// Marks the window for repainting (the whole window, whatever the rectangle); the owner
// thread paints it when its queue is empty, or at UpdateWindow.
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL UpdateWindow(HWND window);
BOOL IsChild(HWND parent, HWND window);

// Focus, activation and attention.
// The focus of the window's thread; WM_KILLFOCUS and WM_SETFOCUS are sent (edits and
// buttons tell their parent with EN_/BN_ notifications). Returns the previous focus.
HWND SetFocus(HWND window);
// The calling thread's focus window, or null.
HWND GetFocus();
BOOL SetForegroundWindow(HWND window);
HWND GetForegroundWindow();
HWND GetActiveWindow();
BOOL BringWindowToTop(HWND window);
// Counts a flash (observable as the flash count); returns the previous highlight state.
BOOL FlashWindow(HWND window, BOOL invert);
// The window's system menu; RemoveMenu(menu, SC_CLOSE, MF_BYCOMMAND) takes Close away,
// after which closing the window by the user does nothing.
HMENU GetSystemMenu(HWND window, BOOL revert);
BOOL RemoveMenu(HMENU menu, UINT item, UINT flags);
BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags);

// Timers of a window, in clock milliseconds (platform/clock.h, scaled). WM_TIMER (wParam the
// id) is delivered by the owner thread's loop when nothing else is queued; after a late
// delivery the next one is an interval later (missed ones are not caught up). Setting an id
// again restarts it. From any thread.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT milliseconds, TIMERPROC proc);
BOOL KillTimer(HWND window, UINT_PTR id);

// Message-filter hooks (WH_MSGFILTER) of a thread: called with MSGF_DIALOGBOX (message boxes:
// MSGF_MESSAGEBOX) and a MSG* for each message a dialog loop or IsDialogMessageW takes from the
// queue (keys, clicks, posted messages, timers), before the dialog keys and the dispatch; a
// nonzero answer eats the message. The newest hook is called first; CallNextHookEx calls the
// next. threadId 0 means the calling thread.
HHOOK SetWindowsHookExW(int kind, HOOKPROC proc, HINSTANCE instance, DWORD threadId);
BOOL UnhookWindowsHookEx(HHOOK hook);
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);
// The state of a key during injected input on the calling thread: the high bit set while it is
// down (VK_SHIFT, VK_CONTROL, VK_MENU follow the input's modifiers).
short GetKeyState(int virtualKey);

// System metrics; SetSystemMetric sets one for tests (for example SM_CYCAPTION 23), and
// ResetSystemMetrics puts back the defaults: screen 1280 x 1024 (or the view's, see
// SetUiScreenSize in ui_view.h), caption 19, dialog frame 3,
// border 1, edge 2, icon 32, small icon 16, scroll bar 17.
int GetSystemMetrics(int index);
void SetSystemMetric(int index, int value);
void ResetSystemMetrics();

// Cursors: LoadCursorW(null, IDC_ARROW / IDC_WAIT / ...) gives the system cursor; SetCursor
// makes it the current one (observable) and returns the previous.
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);
inline HCURSOR LoadCursor(HINSTANCE instance, LPCWSTR name) {
  return LoadCursorW(instance, name);
}
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// The number of a system cursor (32512 for IDC_ARROW, 32514 for IDC_WAIT, ...).
int GetCursorId(HCURSOR cursor);

// Message loops for modeless dialogs and tests. PumpMessages serves the calling thread's queue
// (with dialog keys and hooks) until `done` returns true or the real time limit passes (INFINITE:
// no limit); `done` is asked before each wait. TRUE when `done` was met. RunMessageLoop runs until
// the window is destroyed or WM_QUIT arrives.
template <typename Predicate>
BOOL PumpMessages(Predicate done, DWORD realTimeoutMs);
BOOL PumpMessagesUntil(bool (*done)(void* context), void* context, DWORD realTimeoutMs);
void RunMessageLoop(HWND window);

template <typename Predicate>
BOOL PumpMessages(Predicate done, DWORD realTimeoutMs) {
  return PumpMessagesUntil(
      [](void* context) { return bool((*static_cast<Predicate*>(context))()); }, &done,
      realTimeoutMs);
}
