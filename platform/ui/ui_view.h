// What views, robots and the unattended policy see of the windowing model: observers,
// snapshots, injected input and the dialog-shown handler.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/ui_gdi.h"
#include "platform/ui/ui_types.h"

// The pseudo template id of message boxes. A message box is a top-level window of class
// kClassMessageBox with its text in a static of id kMessageBoxTextId, its icon (if any) in a
// static of id kMessageBoxIconId and one button per answer, whose ids are the answers (IDOK,
// IDCANCEL, IDRETRY, IDYES, IDNO, ...).
constexpr WORD kMessageBoxTemplateId = 0xFFFF;
constexpr int kMessageBoxTextId = 0xFFFF;
constexpr int kMessageBoxIconId = 0x14;

// Installs the model as the handler of MessageBoxW (also done by the first window made).
// While no view, no robot and no dialog-shown handler is there, a message box is answered
// by the handler that was installed before (nobody could answer it on screen).
void InitializeWindowingModel();

// Windows that exist now (made and not yet destroyed), on all threads.
int CountLiveWindows();
// The top-level windows, oldest first.
std::vector<HWND> GetUiTopLevelWindows();

// A window as it is made.
struct UiWindowInfo {
  HWND window = nullptr;
  HWND parent = nullptr;  // parent of a child, owner of a top-level window
  std::u16string className;
  int id = 0;  // control id; 0 for top-level windows
  DWORD style = 0;
  DWORD exStyle = 0;
  WORD templateId = 0;  // dialogs: the template's id; message boxes: kMessageBoxTemplateId
  bool isDialog = false;
  bool isMessageBox = false;
  DWORD threadId = 0;
};

// The properties whose changes observers hear of.
enum class UiProperty {
  kText,
  kRect,
  kEnabled,
  kVisible,
  kStyle,
  kCheck,
  kSelection,  // current item of a list box, combo box; row states of a list view
  kItems,      // items of a list box or combo box, rows of a list view
  kColumns,
  kFont,
  kFocus,          // the window gained or lost the focus
  kDefaultButton,  // of a dialog
  kCaret,          // caret and selection of an edit
  kCursor,         // window null: the current cursor changed
  kFlash,
  kForeground,
  kTopmost,
  kTab,     // items or current tab of a tab control
  kUpDown,  // range, position or buddy of an up-down control
  kImage,   // picture or icon of a static, image list of a list view
  kDisplayList,
  kSystemMenu,
  kLimit,        // text limit, read-only state or password character of an edit
  kDialogShown,  // a dialog finished WM_INITDIALOG and is shown (also message boxes)
};

// Observers hear of every window. Callbacks run on the window's thread (kCursor: on the thread
// that set it), never with the model's lock held; they may read snapshots but must not block
// on the window's thread.
class UiObserver {
 public:
  virtual ~UiObserver() = default;
  virtual void OnWindowCreated(const UiWindowInfo& /*info*/) {}
  virtual void OnWindowChanged(HWND /*window*/, UiProperty /*property*/) {}
  virtual void OnWindowDestroyed(HWND /*window*/) {}
};
// isView: a view that shows windows to a person (IsUiViewAttached). Detaching waits until no
// callback of the observer runs on another thread.
void AttachUiObserver(UiObserver* observer, bool isView);
void DetachUiObserver(UiObserver* observer);
bool IsUiViewAttached();

// A view tells the model the size of the screen it shows top-level windows on (its work
// area, in the view's logical pixels; the model's screen coordinates start at its top left).
// SM_CXSCREEN and SM_CYSCREEN answer it from then on, also after ResetSystemMetrics; 0 x 0
// goes back to the model's own 1280 x 1024. Windows already placed stay where they are.
void SetUiScreenSize(int width, int height);

// Everything a view or a test may read of a window, copied at one moment.
struct UiListItem {
  std::u16string text;
  LPARAM data = 0;
};
struct UiListColumn {
  std::u16string text;
  int width = 0;
  int format = LVCFMT_LEFT;
};
struct UiListRow {
  std::vector<std::u16string> texts;  // one per column (empty when not set)
  LPARAM data = 0;
  UINT state = 0;  // LVIS_*
  int image = -1;
};
struct UiSnapshot {
  UiWindowInfo info;
  std::u16string text;  // caption, control text, edit text (not masked)
  RECT rect{};          // in the parent's client area (top-level: on the screen)
  RECT clientRect{};
  bool enabled = false;  // the window's own state
  bool visible = false;  // the window's own state (IsWindowVisible also asks the parents)
  bool focused = false;
  LOGFONTW font{};  // the font in use (the default font when none was set)
  bool hasFont = false;
  std::vector<HWND> children;  // in z-order (template order)
  // Buttons.
  int check = BST_UNCHECKED;
  // Edits.
  int textLimit = 0;
  bool readOnly = false;
  WCHAR passwordChar = 0;  // nonzero: show the text masked with this character
  int selectionStart = 0, selectionEnd = 0;
  int caret = 0;
  // Dialogs.
  int defaultId = 0;
  bool ended = false;
  UINT messageBoxStyle = 0;
  // Top-level windows.
  bool foreground = false;
  bool topmost = false;
  bool closeRemoved = false;
  int flashCount = 0;
  // List boxes, combo boxes, tab controls.
  std::vector<UiListItem> items;
  int currentIndex = -1;
  // List views.
  std::vector<UiListColumn> columns;
  std::vector<UiListRow> rows;
  DWORD extendedStyle = 0;
  int smallImageCount = 0;
  int rowHeight = 0;
  // Up-down controls.
  int rangeLower = 0, rangeUpper = 0, position = 0;
  HWND buddy = nullptr;
  // Statics with a picture or an icon: the image's resource id.
  int imageResourceId = 0;
  std::vector<UiDrawRecord> displayList;
};
// FALSE when the window is not there. From any thread.
BOOL GetUiSnapshot(HWND window, UiSnapshot* snapshot);
// The current cursor's number (32512 arrow, 32514 wait, ...).
int GetUiCursorId();

// Input as a person gives it, carried out on the window's thread through its hooks, dialog
// keys and (possibly replaced) procedures; a disabled or hidden window ignores clicks and
// typing as it would on a screen.
enum class UiInputKind {
  kClick,        // a button press (buttons, check boxes, radios); other controls: focus
  kDoubleClick,  // list box, list view: on row `index`
  kTypeText,     // each character as key down, WM_CHAR, key up to the focus; a target field
                 // without the focus gets it first with the caret at the end of its text
  kKeyPress,     // virtualKey with modifiers to the focus (set first when the target is a control)
  kToggle,       // a check box: a click
  kSelectItem,  // list box, combo box, list view (modifiers: MK_CONTROL adds, MK_SHIFT ranges), tab
  kColumnClick,  // list view header: column `index`
  kSpin,         // up-down: index is the delta (+1 up, -1 down)
  kClose,        // the close box of a top-level window (ignored after RemoveMenu(SC_CLOSE))
  kSetFocus,     // focus on the control
};
constexpr UINT MK_SHIFT = 0x4;
constexpr UINT MK_CONTROL = 0x8;
struct UiInput {
  UiInputKind kind = UiInputKind::kClick;
  std::u16string text;  // kTypeText
  UINT virtualKey = 0;  // kKeyPress
  UINT modifiers = 0;   // MK_SHIFT, MK_CONTROL
  int index = 0;        // row, item, tab, column or spin delta
};
// Queues the input to the window's thread and wakes its loop; FALSE when the window is not
// there. Returns before the input is carried out (see UiSyncWindowThread).
BOOL PostUiInput(HWND window, const UiInput& input);
// Waits (real time) until the window's thread has carried out everything queued to it before
// this call and painted; also returns when that thread is serving a nested loop at that point.
// From the window's own thread it serves the queue itself. FALSE on time-out or when the window
// went away.
BOOL UiSyncWindowThread(HWND window, DWORD realTimeoutMs);

// Called on the dialog's thread for every top-level dialog and message box once it is shown
// (after WM_INITDIALOG), with the template id (kMessageBoxTemplateId for message boxes). The
// handler may post input. Null removes it; returns the previous one.
using UiDialogShownHandler = void (*)(WORD templateId, HWND dialog);
UiDialogShownHandler SetDialogShownHandler(UiDialogShownHandler handler);

// Waits (real time, on a condition variable) until `ready` holds; it is asked at every change
// of any window and when the model's state moves. Used by robots and views.
bool WaitForUiChange(bool (*ready)(void* context), void* context, DWORD realTimeoutMs);
// Robots count themselves in while they exist, so that message boxes become windows.
void RegisterUiRobot(bool add);
