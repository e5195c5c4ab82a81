// Internal state of the windowing model: windows, thread queues and the model's lock.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/ui/ui.h"

namespace ui {

// The kinds of window that have a procedure of their own.
enum class Kind {
  kGeneric,
  kDialog,
  kStatic,
  kButton,
  kEdit,
  kComboBox,
  kListBox,
  kListView,
  kTab,
  kUpDown
};

struct ThreadQueue;

}  // namespace ui

// A window. HWND points to it; the model keeps it alive while it is registered, and callers
// of its procedures hold a reference, so a window destroyed during a call stays valid memory.
// Every field below the identity is guarded by the model's lock.
struct UiWindow {
  // Identity, fixed at creation.
  ui::Kind kind = ui::Kind::kGeneric;
  std::u16string className;
  DWORD threadId = 0;
  std::shared_ptr<ui::ThreadQueue> queue;
  WORD templateId = 0;
  bool isChild = false;
  bool isMessageBox = false;
  uint64_t serial = 0;  // creation order

  // Common state.
  int id = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  std::u16string text;
  RECT rect{};  // in the parent's client area, or on the screen
  bool enabled = true;
  bool visible = false;
  UiWindow* parent = nullptr;       // parent or owner
  std::vector<UiWindow*> children;  // z-order, top first
  HFONT font = nullptr;
  LOGFONTW fontInfo{};  // copy taken at WM_SETFONT (the handle may be deleted later)
  WNDPROC wndProc = nullptr;
  DLGPROC dlgProc = nullptr;
  LONG_PTR userData = 0;
  LONG_PTR dialogUser = 0;
  LONG_PTR messageResult = 0;
  bool destroying = false;
  bool destroyed = false;

  // Dialogs and top-level windows.
  bool modal = false;
  bool ended = false;
  bool shown = false;  // WM_INITDIALOG done and shown
  INT_PTR result = 0;
  int defaultId = 0;
  UiWindow* lastFocus = nullptr;
  UINT messageBoxStyle = 0;
  bool topmost = false;
  bool closeRemoved = false;
  int flashCount = 0;
  bool flashState = false;
  std::unique_ptr<UiMenu> systemMenu;

  // Painting.
  bool dirty = false;
  std::vector<UiDrawRecord> displayList;

  // Buttons.
  int check = BST_UNCHECKED;
  bool pushed = false;

  // Edits (also the edit part of a combo box).
  int textLimit = 30000;
  WCHAR passwordChar = 0;
  int selectionStart = 0;
  int selectionEnd = 0;
  int caret = 0;
  bool modified = false;

  // List boxes, combo boxes, tab controls.
  std::vector<UiListItem> items;
  std::vector<int> itemImages;  // tab images
  int currentIndex = -1;

  // List views.
  std::vector<UiListColumn> columns;
  std::vector<UiListRow> rows;
  DWORD listExStyle = 0;
  HIMAGELIST smallImages = nullptr;
  HIMAGELIST normalImages = nullptr;
  int rowHeight = 0;
  int topIndex = 0;
  int anchor = -1;

  // Up-down controls.
  int rangeLower = 100;
  int rangeUpper = 0;
  int position = 0;
  UiWindow* buddy = nullptr;

  // Statics.
  HICON icon = nullptr;
  HBITMAP bitmap = nullptr;
  int imageResourceId = 0;
};

struct UiMenu {
  UiWindow* window = nullptr;
};

struct UiHook {
  int kind = WH_MSGFILTER;
  HOOKPROC proc = nullptr;
  DWORD threadId = 0;
};

namespace ui {

using WindowRef = std::shared_ptr<UiWindow>;

// Something a thread's loop takes from its posted queue.
struct QueuedItem {
  enum Type { kPosted, kInput, kAction, kKeyStep, kMouseStep, kCharStep, kSync };
  Type type = kPosted;
  MSG msg{};                     // kPosted, steps
  UiInput input;                 // kInput
  HWND target = nullptr;         // kInput, kAction, kKeyStep
  UINT modifiers = 0;            // steps
  std::function<void()> action;  // kAction
  std::shared_ptr<bool> sync;    // kSync: set when the thread is idle after taking it
};

// A message sent from another thread, or a call carried out on the owner thread.
struct SentItem {
  HWND window = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  std::function<LRESULT()> call;  // when set, run instead of the message
  LRESULT result = 0;
  bool done = false;
  std::shared_ptr<ThreadQueue> sender;
};

struct Timer {
  HWND window;
  UINT_PTR id;
  UINT interval;
  uint64_t due;  // clock ticks
  TIMERPROC proc;
};

// A thread's message queue, focus and hooks. Guarded by the model's lock.
struct ThreadQueue {
  DWORD threadId = 0;
  bool alive = true;
  std::condition_variable wake;
  std::deque<std::shared_ptr<SentItem>> sent;
  std::deque<QueuedItem> posted;
  std::vector<std::shared_ptr<bool>> idleWaiters;
  std::vector<Timer> timers;
  std::vector<std::shared_ptr<UiHook>> hooks;  // newest first
  bool quit = false;
  int quitCode = 0;
  UiWindow* focus = nullptr;
  UiWindow* active = nullptr;
  UINT modifiers = 0;
  bool keyDispatched = false;
  HWND lastKeyWindow = nullptr;
  int loopDepth = 0;
};

// The model: one lock for all windows and queues, never held while user code runs.
struct Model {
  std::mutex mutex;
  std::unordered_map<UiWindow*, WindowRef> windows;
  std::vector<UiWindow*> topLevel;  // oldest first
  std::unordered_map<DWORD, std::shared_ptr<ThreadQueue>> queues;
  std::condition_variable syncDone;
  UiWindow* foreground = nullptr;
  HCURSOR cursor = nullptr;
  int robots = 0;
  uint64_t nextSerial = 1;
};
Model& GetModel();

// The calling thread's queue (made on first use).
std::shared_ptr<ThreadQueue> CurrentQueue();
// The window if it is registered. REQUIRES: the model's lock.
UiWindow* FindLocked(HWND window);
// Runs body with the window's record under the model's lock and returns what it gives, or
// missing when there is no such window.
template <typename Body>
auto WithWindowLocked(HWND window, std::invoke_result_t<Body, UiWindow&> missing, Body&& body) {
  Model& model = GetModel();
  std::lock_guard<std::mutex> lock(model.mutex);
  UiWindow* w = FindLocked(window);
  return w ? body(*w) : missing;
}
// A reference to a registered window, or null.
WindowRef Ref(HWND window);
bool IsOwnerThread(const UiWindow* window);
// The calling thread's id, kept per thread.
DWORD ThisThreadId();

// Calls the window's procedure on this thread (the owner).
LRESULT CallProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Runs `call` on the window's thread (directly when this is it) and returns its result; 0 when
// the window is not there.
LRESULT RunOnOwner(HWND window, std::function<LRESULT()> call);
// Wakes the thread's loop. REQUIRES: the model's lock.
void WakeLocked(ThreadQueue& queue);

// Observers: tells them (outside the lock) and wakes waiters.
void NotifyChanged(HWND window, UiProperty property);
void NotifyCreated(const UiWindowInfo& info);
void NotifyDestroyed(HWND window);
void BumpChange();
UiWindowInfo InfoLocked(const UiWindow& window);

// Creation: a window of a class under a parent (or top-level), registered and announced.
// `init` sets further fields before the window is announced.
HWND CreateWindowInternal(Kind kind, const std::u16string& className, const char16_t* text,
                          DWORD style, DWORD exStyle, RECT rect, UiWindow* parent, bool isChild,
                          int id, WORD templateId,
                          const std::function<void(UiWindow&)>& init = nullptr);
// A control of a dialog or window, with WM_CREATE sent.
HWND CreateControlInternal(HWND parent, const ControlTemplate& control);
// Windows that paint themselves get WM_PAINT when shown or changed.
bool PaintsItself(const UiWindow& window);
// The tab order of a dialog, pages' controls included. REQUIRES: the model's lock.
std::vector<UiWindow*> TabOrderLocked(UiWindow* dialog);
// The previous or next control of the control's group (WS_GROUP bounds). REQUIRES: lock.
UiWindow* NextInGroupLocked(UiWindow* control, bool previous);
Kind KindOfClass(const char16_t* className);
WNDPROC ClassProc(Kind kind);

// Notifications to the parent.
LRESULT NotifyParentCommand(HWND control, WORD code);
LRESULT NotifyParent(HWND control, UINT code, NMHDR* header);

// Sets the thread's focus with WM_KILLFOCUS / WM_SETFOCUS. Runs on the owner thread.
HWND SetFocusOnThread(HWND window);
// Marks a window for repainting and wakes its thread.
void Invalidate(HWND window);
// Paints the dirty visible windows of the calling thread.
void PaintDirtyWindows();

// The message loop core. Takes the next message for the caller, serving sent messages, input
// actions, timers and painting on the way. kIdle: something was served or the thread was woken;
// the caller checks its conditions and asks again.
enum class Next { kMessage, kIdle, kTimeout };
Next NextMessage(MSG* message, bool remove, bool wait, uint64_t realDeadlineNs);
uint64_t RealNowNs();
uint64_t DeadlineAfter(DWORD realTimeoutMs);
// One message of a dialog loop: the hook, the dialog keys, the dispatch.
void HandleLoopMessage(HWND dialog, MSG* message, int hookCode);
// The message-filter hooks of the calling thread; TRUE when one ate the message.
BOOL CallMessageFilter(MSG* message, int code);
// Tab, Enter, Escape and arrows of a dialog; true when handled.
bool HandleDialogKeys(HWND dialog, MSG* message);
// The top-level dialog that the window is part of (itself, or through parents), or null.
HWND TopDialogOf(HWND window);
// The top-level ancestor.
UiWindow* TopLevelLocked(UiWindow* window);
// Enabled and visible with all parents. REQUIRES: the model's lock.
bool EffectivelyEnabledLocked(const UiWindow* window);
bool EffectivelyVisibleLocked(const UiWindow* window);

// Dialogs.
HWND CreateDialogInternal(const DialogTemplate* dialogTemplate, HWND parent, DLGPROC proc,
                          LPARAM parameter, bool modal, bool isMessageBox, UINT messageBoxStyle);
INT_PTR RunModalLoop(HWND dialog, HWND owner, int hookCode);
LRESULT DialogWindowProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
UiDialogShownHandler GetDialogShownHandler();
void AnnounceDialogShown(HWND dialog);

// Input: the steps of an input item. REQUIRES: the model's lock.
void ExpandInputLocked(ThreadQueue& queue, const QueuedItem& input);
// Queues input (or none) and a sync token to the window's thread and waits for the token.
BOOL PostInputAndSync(HWND window, const UiInput* input, DWORD realTimeoutMs);

// Class procedures.
LRESULT StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ComboBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ListBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ListViewProc(HWND, UINT, WPARAM, LPARAM);
LRESULT TabProc(HWND, UINT, WPARAM, LPARAM);
LRESULT UpDownProc(HWND, UINT, WPARAM, LPARAM);

// Private messages of the control classes (user actions that have no message of their own).
constexpr UINT kUserSelect = 0x7F00;  // wParam index, lParam modifiers
constexpr UINT kUserDblClk = 0x7F01;  // wParam index
constexpr UINT kUserSpin = 0x7F02;    // wParam delta (as int)
constexpr UINT kUserColumn = 0x7F03;  // wParam column

// Edit-text operations shared by edits and combo boxes. Run on the owner thread.
// Inserts typed text at the selection as a person would (limit, digits, read-only); true
// when the text changed.
bool EditTypeChar(HWND window, WCHAR ch, bool comboEdit);

// Text helpers.
int CopyText(const std::u16string& text, LPWSTR buffer, int size);
std::u16string FromPointer(LPCWSTR text);
int CompareNoCase(const std::u16string& a, const std::u16string& b);
std::u16string FormatDecimal(long long value);

// Fonts and measuring.
LOGFONTW DefaultFont();
SIZE MeasureLine(const LOGFONTW& font, std::u16string_view text);
int FontHeight(const LOGFONTW& font);
LOGFONTW FontInfoOf(HFONT font);  // the default font for null or a bad handle
// The font a window uses (WM_SETFONT, else default). REQUIRES: the model's lock.
LOGFONTW WindowFontLocked(const UiWindow& window);

// Drawing contexts recording for a window; item is a list-view row or -1.
HDC CreateRecordingDC(HWND window, int item);
// Moves the context's records to the window's display list (appending) and deletes it.
void CommitRecordingDC(HDC dc, bool clearFirst);
int ImageListResourceId(HIMAGELIST list, int index);
int ImageListCount(HIMAGELIST list);
int ImageListWidth(HIMAGELIST list);

// Geometry helpers. REQUIRES: the model's lock.
RECT ClientOffsetsLocked(const UiWindow& window);  // left, top, right, bottom frame widths
POINT ClientOriginOnScreenLocked(const UiWindow& window);
// List-view layout.
int ListHeaderHeightLocked(const UiWindow& list);
int ListRowHeightLocked(const UiWindow& list);

// Message boxes.
void InstallMessageBoxHandler();

}  // namespace ui
