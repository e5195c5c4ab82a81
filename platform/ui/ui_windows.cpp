// Window functions: destruction, relations, default procedure, texts, state, geometry, focus.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <map>

#include "platform/thread.h"
#include "platform/ui/ui_internal.h"

struct UiCursor {
  int id;
};

namespace ui {

namespace {

bool IsDescendantLocked(const UiWindow* ancestor, const UiWindow* window) {
  for (const UiWindow* w = window; w && w->isChild; w = w->parent)
    if (w->parent == ancestor) return true;
  return false;
}

void CollectTree(UiWindow* window, std::vector<UiWindow*>* out) {
  out->push_back(window);
  for (UiWindow* child : window->children) CollectTree(child, out);
}

// Drops what waits in the queue for a window that is being removed: a window made later may
// be given the same handle, and none of it is meant for that one. Keys still go to the focus
// as it is when they come, only no longer to the window as the fallback. Senders waiting for
// the window get 0, as for a window that is not there. REQUIRES: the model's lock.
void DropQueuedForLocked(ThreadQueue& queue, HWND window) {
  auto& posted = queue.posted;
  for (QueuedItem& item : posted)
    if (item.type == QueuedItem::kKeyStep && item.target == window) item.target = nullptr;
  posted.erase(std::remove_if(posted.begin(), posted.end(),
                              [window](const QueuedItem& item) {
                                return item.target == window || item.msg.hwnd == window;
                              }),
               posted.end());
  auto& sent = queue.sent;
  for (auto& item : sent) {
    if (item->window != window) continue;
    item->done = true;
    if (item->sender) item->sender->wake.notify_all();
  }
  sent.erase(std::remove_if(sent.begin(), sent.end(),
                            [window](const std::shared_ptr<SentItem>& item) {
                              return item->window == window;
                            }),
             sent.end());
  if (queue.lastKeyWindow == window) queue.lastKeyWindow = nullptr;
}

// WM_DESTROY to the window, then its children's destruction, then WM_NCDESTROY and removal.
void DestroyTree(HWND window) {
  std::vector<HWND> children;
  {
    Model& model = GetModel();
    std::lock_guard<std::mutex> lock(model.mutex);
    UiWindow* w = FindLocked(window);
    if (!w) return;
    w->destroying = true;
    children.assign(w->children.begin(), w->children.end());
  }
  CallProc(window, WM_DESTROY, 0, 0);
  for (HWND child : children) DestroyTree(child);
  CallProc(window, WM_NCDESTROY, 0, 0);
  WindowRef keep;
  {
    Model& model = GetModel();
    std::lock_guard<std::mutex> lock(model.mutex);
    auto found = model.windows.find(window);
    if (found == model.windows.end()) return;
    keep = found->second;
    UiWindow* w = keep.get();
    w->destroyed = true;
    if (w->isChild && w->parent) {
      auto& siblings = w->parent->children;
      siblings.erase(std::remove(siblings.begin(), siblings.end(), w), siblings.end());
    } else {
      auto& top = model.topLevel;
      top.erase(std::remove(top.begin(), top.end(), w), top.end());
    }
    auto& timers = w->queue->timers;
    timers.erase(std::remove_if(timers.begin(), timers.end(),
                                [&](const Timer& t) { return t.window == window; }),
                 timers.end());
    if (w->queue->focus == w) w->queue->focus = nullptr;
    if (w->queue->active == w) w->queue->active = nullptr;
    if (model.foreground == w) model.foreground = nullptr;
    DropQueuedForLocked(*w->queue, window);
    model.windows.erase(found);
  }
  NotifyDestroyed(window);
}

BOOL DestroyOnOwner(HWND window) {
  std::vector<HWND> owned;
  UiWindow* lostFocus = nullptr;
  {
    Model& model = GetModel();
    std::lock_guard<std::mutex> lock(model.mutex);
    UiWindow* w = FindLocked(window);
    if (!w) return FALSE;
    if (w->destroying) return TRUE;
    w->destroying = true;
    for (UiWindow* top : model.topLevel)
      if (top->parent == w && top->threadId == w->threadId) owned.push_back(top);
    UiWindow* focus = w->queue->focus;
    if (focus && (focus == w || IsDescendantLocked(w, focus))) {
      lostFocus = focus;
      w->queue->focus = nullptr;
    }
  }
  for (HWND top : owned) DestroyWindow(top);
  if (lostFocus) NotifyChanged(lostFocus, UiProperty::kFocus);
  {
    // DestroyTree sets the flag again; clear it so that it proceeds.
    Model& model = GetModel();
    std::lock_guard<std::mutex> lock(model.mutex);
    if (UiWindow* w = FindLocked(window)) w->destroying = false;
  }
  DestroyTree(window);
  return TRUE;
}

std::array<std::atomic<int>, 128>& Metrics() {
  static std::array<std::atomic<int>, 128> metrics;
  return metrics;
}

// The screen a view shows the windows on; 0 x 0 while no view has told it.
std::atomic<int> giViewScreenWidth{0};
std::atomic<int> giViewScreenHeight{0};

int DefaultMetric(int index) {
  switch (index) {
    case SM_CXSCREEN:
      return giViewScreenWidth.load() > 0 ? giViewScreenWidth.load() : 1280;
    case SM_CYSCREEN:
      return giViewScreenHeight.load() > 0 ? giViewScreenHeight.load() : 1024;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
      return 17;
    case SM_CYCAPTION:
      return 19;
    case SM_CXBORDER:
    case SM_CYBORDER:
      return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
      return 3;
    case SM_CXICON:
    case SM_CYICON:
      return 32;
    case SM_CXEDGE:
    case SM_CYEDGE:
      return 2;
    case SM_CXSMICON:
    case SM_CYSMICON:
      return 16;
    case SM_CYSMCAPTION:
      return 17;
    default:
      return 0;
  }
}

std::once_flag gMetricsOnce;

void NotifyForegroundLost(UiWindow* window) {
  // The observer hears of it on the window's own thread.
  QueuedItem item;
  item.type = QueuedItem::kAction;
  item.target = window;
  item.action = [window] { NotifyChanged(window, UiProperty::kForeground); };
  window->queue->posted.push_back(std::move(item));
  WakeLocked(*window->queue);
}

}  // namespace

UiWindow* TopLevelLocked(UiWindow* window) {
  while (window && window->isChild && window->parent) window = window->parent;
  return window;
}

bool EffectivelyEnabledLocked(const UiWindow* window) {
  for (const UiWindow* w = window; w; w = w->isChild ? w->parent : nullptr)
    if (!w->enabled) return false;
  return true;
}

bool EffectivelyVisibleLocked(const UiWindow* window) {
  for (const UiWindow* w = window; w; w = w->isChild ? w->parent : nullptr)
    if (!w->visible) return false;
  return true;
}

bool PaintsItself(const UiWindow& window) {
  switch (window.kind) {
    case Kind::kDialog:
    case Kind::kGeneric:
      return true;
    case Kind::kListView:
      return (window.style & LVS_OWNERDRAWFIXED) != 0;
    case Kind::kButton:
      return (window.style & BS_TYPEMASK) == BS_OWNERDRAW;
    case Kind::kStatic:
      return (window.style & SS_TYPEMASK) == SS_OWNERDRAW;
    default:
      return false;
  }
}

RECT ClientOffsetsLocked(const UiWindow& window) {
  int frameX = 0, frameY = 0, caption = 0;
  DWORD style = window.style;
  if ((style & WS_CAPTION) == WS_CAPTION) {
    caption = GetSystemMetrics(SM_CYCAPTION);
    frameX = GetSystemMetrics(SM_CXDLGFRAME);
    frameY = GetSystemMetrics(SM_CYDLGFRAME);
  } else if ((style & WS_DLGFRAME) || (window.exStyle & WS_EX_DLGMODALFRAME) ||
             (window.kind == Kind::kDialog && (style & DS_MODALFRAME))) {
    frameX = GetSystemMetrics(SM_CXDLGFRAME);
    frameY = GetSystemMetrics(SM_CYDLGFRAME);
  } else if (style & WS_BORDER) {
    frameX = GetSystemMetrics(SM_CXBORDER);
    frameY = GetSystemMetrics(SM_CYBORDER);
  }
  if (window.exStyle & WS_EX_CLIENTEDGE) {
    frameX += GetSystemMetrics(SM_CXEDGE);
    frameY += GetSystemMetrics(SM_CYEDGE);
  }
  if (window.exStyle & WS_EX_STATICEDGE) {
    frameX += 1;
    frameY += 1;
  }
  return RECT{frameX, frameY + caption, frameX, frameY};
}

POINT ClientOriginOnScreenLocked(const UiWindow& window) {
  RECT offsets = ClientOffsetsLocked(window);
  POINT origin{window.rect.left + offsets.left, window.rect.top + offsets.top};
  if (window.isChild && window.parent) {
    POINT parent = ClientOriginOnScreenLocked(*window.parent);
    origin.x += parent.x;
    origin.y += parent.y;
  }
  return origin;
}

void Invalidate(HWND window) {
  Model& model = GetModel();
  std::lock_guard<std::mutex> lock(model.mutex);
  UiWindow* w = FindLocked(window);
  if (!w) return;
  w->dirty = true;
  WakeLocked(*w->queue);
}

void PaintDirtyWindows() {
  std::vector<HWND> dirty;
  DWORD me = ThisThreadId();
  {
    Model& model = GetModel();
    std::lock_guard<std::mutex> lock(model.mutex);
    for (auto& [pointer, ref] : model.windows)
      if (ref->dirty && ref->threadId == me && EffectivelyVisibleLocked(ref.get()))
        dirty.push_back(pointer);
  }
  for (HWND window : dirty) {
    {
      Model& model = GetModel();
      std::lock_guard<std::mutex> lock(model.mutex);
      UiWindow* w = FindLocked(window);
      if (!w || !w->dirty) continue;
      w->dirty = false;
    }
    CallProc(window, WM_PAINT, 0, 0);
  }
}

HWND SetFocusOnThread(HWND window) {
  auto me = CurrentQueue();
  HWND old;
  {
    Model& model = GetModel();
    std::lock_guard<std::mutex> lock(model.mutex);
    old = me->focus;
    if (window && !FindLocked(window)) return old;
    if (old == window) return old;
  }
  if (old) CallProc(old, WM_KILLFOCUS, WPARAM(window), 0);
  {
    Model& model = GetModel();
    std::lock_guard<std::mutex> lock(model.mutex);
    UiWindow* w = FindLocked(window);
    me->focus = w;
    if (w) {
      UiWindow* top = TopLevelLocked(w);
      if (top != w) top->lastFocus = w;
      // A page remembers its own focus too.
      for (UiWindow* p = w->parent; p && p != top; p = p->isChild ? p->parent : nullptr)
        if (p->kind == Kind::kDialog) p->lastFocus = w;
    }
  }
  if (old) NotifyChanged(old, UiProperty::kFocus);
  if (window) {
    CallProc(window, WM_SETFOCUS, WPARAM(old), 0);
    NotifyChanged(window, UiProperty::kFocus);
  }
  return old;
}

}  // namespace ui

using namespace ui;

BOOL DestroyWindow(HWND window) {
  return BOOL(RunOnOwner(window, [window] { return LRESULT(DestroyOnOwner(window)); }));
}

BOOL IsWindow(HWND window) {
  Model& model = GetModel();
  std::lock_guard<std::mutex> lock(model.mutex);
  return FindLocked(window) != nullptr;
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR text, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menuOrId, HINSTANCE /*instance*/,
                     LPVOID /*parameter*/) {
  if (!(style & WS_CHILD) || !IsWindow(parent)) return nullptr;
  ControlTemplate control{WORD(reinterpret_cast<uintptr_t>(menuOrId)),
                          className,
                          text,
                          style,
                          exStyle,
                          x,
                          y,
                          width,
                          height};
  return CreateControlInternal(parent, control);
}

HWND GetDlgItem(HWND dialog, int id) {
  Model& model = GetModel();
  std::lock_guard<std::mutex> lock(model.mutex);
  UiWindow* w = FindLocked(dialog);
  if (!w) return nullptr;
  for (UiWindow* child : w->children)
    if (child->id == id || (id < 0 && child->id == int(WORD(id)))) return child;
  return nullptr;
}

int GetDlgCtrlID(HWND window) {
  return WithWindowLocked(window, 0, [](UiWindow& w) { return w.isChild ? w.id : 0; });
}

HWND GetParent(HWND window) {
  return WithWindowLocked(window, nullptr, [&](UiWindow& w) { return w.parent; });
}

HWND GetWindow(HWND window, UINT relation) {
  Model& model = GetModel();
  std::lock_guard<std::mutex> lock(model.mutex);
  UiWindow* w = FindLocked(window);
  if (!w) return nullptr;
  if (relation == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  if (relation == GW_OWNER) return w->isChild ? nullptr : w->parent;
  const std::vector<UiWindow*>& siblings =
      w->isChild && w->parent ? w->parent->children : model.topLevel;
  auto at = std::find(siblings.begin(), siblings.end(), w);
  if (at == siblings.end()) return nullptr;
  switch (relation) {
    case GW_HWNDFIRST:
      return siblings.front();
    case GW_HWNDLAST:
      return siblings.back();
    case GW_HWNDNEXT:
      return at + 1 == siblings.end() ? nullptr : *(at + 1);
    case GW_HWNDPREV:
      return at == siblings.begin() ? nullptr : *(at - 1);
    default:
      return nullptr;
  }
}

DWORD GetWindowThreadProcessId(HWND window, DWORD* processId) {
  return WithWindowLocked(window, 0, [processId](UiWindow& w) {
    if (processId) *processId = DWORD(getpid());
    return w.threadId;
  });
}

int GetClassNameW(HWND window, LPWSTR buffer, int size) {
  return WithWindowLocked(window, 0,
                          [&](UiWindow& w) { return CopyText(w.className, buffer, size); });
}

BOOL IsChild(HWND parent, HWND window) {
  Model& model = GetModel();
  std::lock_guard<std::mutex> lock(model.mutex);
  UiWindow* p = FindLocked(parent);
  UiWindow* w = FindLocked(window);
  return p && w && IsDescendantLocked(p, w);
}

LRESULT CallWindowProcW(WNDPROC previous, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return previous ? previous(window, message, wParam, lParam) : 0;
}

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Model& model = GetModel();
  switch (message) {
    case WM_SETTEXT:
      if (!WithWindowLocked(window, false, [lParam](UiWindow& w) {
            w.text = FromPointer(reinterpret_cast<LPCWSTR>(lParam));
            return true;
          }))
        return FALSE;
      NotifyChanged(window, UiProperty::kText);
      return TRUE;
    case WM_GETTEXT:
      return WithWindowLocked(window, 0, [&](UiWindow& w) {
        return LRESULT(CopyText(w.text, reinterpret_cast<LPWSTR>(lParam), int(wParam)));
      });
    case WM_GETTEXTLENGTH:
      return WithWindowLocked(window, 0, [](UiWindow& w) { return LRESULT(w.text.size()); });
    case WM_SETFONT: {
      HFONT font = reinterpret_cast<HFONT>(wParam);
      LOGFONTW info = FontInfoOf(font);
      if (WithWindowLocked(window, false, [&](UiWindow& w) {
            w.font = font;
            w.fontInfo = info;
            if (PaintsItself(w)) w.dirty = true;
            return true;
          }))
        NotifyChanged(window, UiProperty::kFont);
      return 0;
    }
    case WM_GETFONT:
      return WithWindowLocked(window, 0, [](UiWindow& w) { return LRESULT(w.font); });
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_CLOSE) {
        bool removed;
        {
          std::lock_guard<std::mutex> lock(model.mutex);
          UiWindow* w = FindLocked(window);
          removed = !w || w->closeRemoved;
        }
        if (!removed) SendMessageW(window, WM_CLOSE, 0, 0);
      }
      return 0;
    case WM_PAINT:
      WithWindowLocked(window, false, [](UiWindow& w) {
        w.dirty = false;
        return true;
      });
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
      return LRESULT(GetSysColorBrush(COLOR_WINDOW));
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
      return LRESULT(GetSysColorBrush(COLOR_BTNFACE));
    default:
      return 0;
  }
}

LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value) {
  LONG_PTR old = 0;
  UiProperty changed = UiProperty::kStyle;
  bool notify = false;
  {
    Model& model = GetModel();
    std::lock_guard<std::mutex> lock(model.mutex);
    UiWindow* w = FindLocked(window);
    if (!w) {
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
    }
    bool dialog = w->kind == Kind::kDialog;
    switch (index) {
      case GWLP_WNDPROC:
        old = LONG_PTR(w->wndProc);
        w->wndProc = reinterpret_cast<WNDPROC>(value);
        break;
      case GWLP_USERDATA:
        old = w->userData;
        w->userData = value;
        break;
      case GWLP_ID:
        old = w->id;
        w->id = int(value);
        break;
      case GWL_STYLE:
        old = LONG_PTR((w->style & ~(WS_VISIBLE | WS_DISABLED)) | (w->visible ? WS_VISIBLE : 0) |
                       (w->enabled ? 0 : WS_DISABLED));
        w->style = DWORD(value);
        w->visible = (value & WS_VISIBLE) != 0;
        w->enabled = (value & WS_DISABLED) == 0;
        notify = true;
        break;
      case GWL_EXSTYLE:
        old = LONG_PTR(w->exStyle);
        w->exStyle = DWORD(value);
        w->topmost = (value & WS_EX_TOPMOST) != 0;
        notify = true;
        break;
      case DWLP_MSGRESULT:
        if (!dialog) return 0;
        old = w->messageResult;
        w->messageResult = value;
        break;
      case DWLP_DLGPROC:
        if (!dialog) return 0;
        old = LONG_PTR(w->dlgProc);
        w->dlgProc = reinterpret_cast<DLGPROC>(value);
        break;
      case DWLP_USER:
        if (!dialog) return 0;
        old = w->dialogUser;
        w->dialogUser = value;
        break;
      default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
  }
  if (notify) NotifyChanged(window, changed);
  return old;
}

LONG_PTR GetWindowLongPtrW(HWND window, int index) {
  Model& model = GetModel();
  std::lock_guard<std::mutex> lock(model.mutex);
  UiWindow* w = FindLocked(window);
  if (!w) return 0;
  bool dialog = w->kind == Kind::kDialog;
  switch (index) {
    case GWLP_WNDPROC:
      return LONG_PTR(w->wndProc);
    case GWLP_USERDATA:
      return w->userData;
    case GWLP_ID:
      return w->id;
    case GWL_STYLE:
      return LONG_PTR((w->style & ~(WS_VISIBLE | WS_DISABLED)) | (w->visible ? WS_VISIBLE : 0) |
                      (w->enabled ? 0 : WS_DISABLED));
    case GWL_EXSTYLE:
      return LONG_PTR(w->exStyle | (w->topmost ? WS_EX_TOPMOST : 0));
    case DWLP_MSGRESULT:
      return dialog ? w->messageResult : 0;
    case DWLP_DLGPROC:
      return dialog ? LONG_PTR(w->dlgProc) : 0;
    case DWLP_USER:
      return dialog ? w->dialogUser : 0;
    default:
      return 0;
  }
}

BOOL SetWindowTextW(HWND window, LPCWSTR text) {
  if (!IsWindow(window)) return FALSE;
  return SendMessageW(window, WM_SETTEXT, 0, LPARAM(text)) ? TRUE : FALSE;
}

int GetWindowTextW(HWND window, LPWSTR buffer, int size) {
  bool own;
  {
    Model& model = GetModel();
    std::lock_guard<std::mutex> lock(model.mutex);
    UiWindow* w = FindLocked(window);
    if (!w) {
      if (buffer && size > 0) buffer[0] = 0;
      return 0;
    }
    own = IsOwnerThread(w);
    if (!own) return CopyText(w->text, buffer, size);
  }
  return int(SendMessageW(window, WM_GETTEXT, WPARAM(size), LPARAM(buffer)));
}

int GetWindowTextLengthW(HWND window) {
  {
    Model& model = GetModel();
    std::lock_guard<std::mutex> lock(model.mutex);
    UiWindow* w = FindLocked(window);
    if (!w) return 0;
    if (!IsOwnerThread(w)) return int(w->text.size());
  }
  return int(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0));
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
  HWND control = GetDlgItem(dialog, id);
  return control ? SetWindowTextW(control, text) : FALSE;
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int size) {
  HWND control = GetDlgItem(dialog, id);
  if (!control) {
    if (buffer && size > 0) buffer[0] = 0;
    return 0;
  }
  return UINT(GetWindowTextW(control, buffer, size));
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
  std::u16string text = isSigned ? FormatDecimal(int(value)) : FormatDecimal(value);
  return SetDlgItemTextW(dialog, id, text.c_str());
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
  if (translated) *translated = FALSE;
  HWND control = GetDlgItem(dialog, id);
  if (!control) return 0;
  std::u16string text(size_t(GetWindowTextLengthW(control)) + 1, u'\0');
  text.resize(size_t(GetWindowTextW(control, text.data(), int(text.size()))));
  size_t at = 0;
  while (at < text.size() && text[at] == u' ') ++at;
  bool negative = false;
  if (isSigned && at < text.size() && text[at] == u'-') {
    negative = true;
    ++at;
  }
  size_t digits = at;
  unsigned long long value = 0;
  while (at < text.size() && text[at] >= u'0' && text[at] <= u'9') {
    value = value * 10 + (text[at] - u'0');
    if (value > 0xFFFFFFFFull) return 0;
    ++at;
  }
  if (at == digits) return 0;
  while (at < text.size() && text[at] == u' ') ++at;
  if (at != text.size()) return 0;
  if (isSigned && (negative ? value > 0x80000000ull : value > 0x7FFFFFFFull)) return 0;
  if (translated) *translated = TRUE;
  return negative ? UINT(-(long long)value) : UINT(value);
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND control = GetDlgItem(dialog, id);
  if (!control) return FALSE;
  SendMessageW(control, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  return control ? UINT(SendMessageW(control, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
  for (int id = first; id <= last; ++id)
    CheckDlgButton(dialog, id, id == check ? BST_CHECKED : BST_UNCHECKED);
  return TRUE;
}

BOOL EnableWindow(HWND window, BOOL enable) {
  return BOOL(RunOnOwner(window, [window, enable]() -> LRESULT {
    bool wasDisabled;
    {
      Model& model = GetModel();
      std::lock_guard<std::mutex> lock(model.mutex);
      UiWindow* w = FindLocked(window);
      if (!w) return FALSE;
      wasDisabled = !w->enabled;
      if (w->enabled == bool(enable)) return wasDisabled;
      w->enabled = enable != FALSE;
      if (PaintsItself(*w)) w->dirty = true;
    }
    CallProc(window, WM_ENABLE, WPARAM(enable), 0);
    NotifyChanged(window, UiProperty::kEnabled);
    return wasDisabled;
  }));
}

BOOL IsWindowEnabled(HWND window) {
  return WithWindowLocked(window, FALSE, [](UiWindow& w) { return BOOL(w.enabled); });
}

BOOL ShowWindow(HWND window, int command) {
  return BOOL(RunOnOwner(window, [window, command]() -> LRESULT {
    bool show = command != SW_HIDE;
    bool wasVisible;
    {
      Model& model = GetModel();
      std::lock_guard<std::mutex> lock(model.mutex);
      UiWindow* w = FindLocked(window);
      if (!w) return FALSE;
      wasVisible = w->visible;
      if (w->visible == show) return wasVisible;
    }
    CallProc(window, WM_SHOWWINDOW, show, 0);
    {
      Model& model = GetModel();
      std::lock_guard<std::mutex> lock(model.mutex);
      UiWindow* w = FindLocked(window);
      if (!w) return wasVisible;
      w->visible = show;
      if (show) {
        std::vector<UiWindow*> tree;
        CollectTree(w, &tree);
        for (UiWindow* t : tree)
          if (PaintsItself(*t)) t->dirty = true;
        if (!w->isChild) w->queue->active = w;
      }
      WakeLocked(*w->queue);
    }
    NotifyChanged(window, UiProperty::kVisible);
    return wasVisible;
  }));
}

BOOL IsWindowVisible(HWND window) {
  Model& model = GetModel();
  std::lock_guard<std::mutex> lock(model.mutex);
  UiWindow* w = FindLocked(window);
  return w && EffectivelyVisibleLocked(w);
}

namespace {

// Moves and sizes on the owner thread, with WM_MOVE and WM_SIZE.
LRESULT PlaceWindow(HWND window, const RECT* rect, int zOrder, HWND after, bool repaint) {
  bool moved = false, sized = false, topmostChanged = false;
  RECT client{};
  {
    Model& model = GetModel();
    std::lock_guard<std::mutex> lock(model.mutex);
    UiWindow* w = FindLocked(window);
    if (!w) return FALSE;
    if (rect) {
      moved = rect->left != w->rect.left || rect->top != w->rect.top;
      sized = rect->right - rect->left != w->rect.right - w->rect.left ||
              rect->bottom - rect->top != w->rect.bottom - w->rect.top;
      w->rect = *rect;
      RECT offsets = ClientOffsetsLocked(*w);
      client = {0, 0, std::max<LONG>(0, rect->right - rect->left - offsets.left - offsets.right),
                std::max<LONG>(0, rect->bottom - rect->top - offsets.top - offsets.bottom)};
      if (repaint && PaintsItself(*w)) w->dirty = true;
    }
    if (zOrder == 1 || zOrder == 2) {
      bool topmost = zOrder == 1;
      topmostChanged = w->topmost != topmost;
      w->topmost = topmost;
      w->exStyle = topmost ? (w->exStyle | WS_EX_TOPMOST) : (w->exStyle & ~WS_EX_TOPMOST);
    } else if (zOrder == 3 && w->isChild && w->parent) {
      auto& siblings = w->parent->children;
      siblings.erase(std::remove(siblings.begin(), siblings.end(), w), siblings.end());
      if (after == HWND_TOP)
        siblings.insert(siblings.begin(), w);
      else if (after == HWND_BOTTOM)
        siblings.push_back(w);
      else {
        auto at = std::find(siblings.begin(), siblings.end(), after);
        siblings.insert(at == siblings.end() ? siblings.end() : at + 1, w);
      }
    }
  }
  if (moved) CallProc(window, WM_MOVE, 0, MAKELPARAM(WORD(rect->left), WORD(rect->top)));
  if (sized)
    CallProc(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(WORD(client.right), WORD(client.bottom)));
  if (moved || sized) NotifyChanged(window, UiProperty::kRect);
  if (topmostChanged) NotifyChanged(window, UiProperty::kTopmost);
  return TRUE;
}

}  // namespace

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
  RECT rect{x, y, x + width, y + height};
  return BOOL(RunOnOwner(window, [=] { return PlaceWindow(window, &rect, 0, nullptr, repaint); }));
}

BOOL SetWindowPos(HWND window, HWND after, int x, int y, int width, int height, UINT flags) {
  return BOOL(RunOnOwner(window, [=]() -> LRESULT {
    RECT rect;
    {
      Model& model = GetModel();
      std::lock_guard<std::mutex> lock(model.mutex);
      UiWindow* w = FindLocked(window);
      if (!w) return FALSE;
      rect = w->rect;
    }
    if (!(flags & SWP_NOMOVE)) {
      LONG w = rect.right - rect.left, h = rect.bottom - rect.top;
      rect = {x, y, x + w, y + h};
    }
    if (!(flags & SWP_NOSIZE)) {
      rect.right = rect.left + width;
      rect.bottom = rect.top + height;
    }
    int zOrder = 0;
    if (!(flags & SWP_NOZORDER)) {
      if (after == HWND_TOPMOST)
        zOrder = 1;
      else if (after == HWND_NOTOPMOST)
        zOrder = 2;
      else
        zOrder = 3;
    }
    bool place = !(flags & SWP_NOMOVE) || !(flags & SWP_NOSIZE);
    PlaceWindow(window, place ? &rect : nullptr, zOrder, after, !(flags & SWP_NOREDRAW));
    if (flags & SWP_SHOWWINDOW) ShowWindow(window, SW_SHOW);
    if (flags & SWP_HIDEWINDOW) ShowWindow(window, SW_HIDE);
    return TRUE;
  }));
}

BOOL GetWindowRect(HWND window, RECT* rect) {
  if (!rect) return FALSE;
  return WithWindowLocked(window, FALSE, [rect](UiWindow& w) {
    POINT origin{0, 0};
    if (w.isChild && w.parent) origin = ClientOriginOnScreenLocked(*w.parent);
    *rect = {w.rect.left + origin.x, w.rect.top + origin.y, w.rect.right + origin.x,
             w.rect.bottom + origin.y};
    return TRUE;
  });
}

BOOL GetClientRect(HWND window, RECT* rect) {
  if (!rect) return FALSE;
  return WithWindowLocked(window, FALSE, [rect](UiWindow& w) {
    RECT offsets = ClientOffsetsLocked(w);
    *rect = {0, 0, std::max<LONG>(0, w.rect.right - w.rect.left - offsets.left - offsets.right),
             std::max<LONG>(0, w.rect.bottom - w.rect.top - offsets.top - offsets.bottom)};
    return TRUE;
  });
}

BOOL ScreenToClient(HWND window, POINT* point) {
  if (!point) return FALSE;
  return WithWindowLocked(window, FALSE, [point](UiWindow& w) {
    POINT origin = ClientOriginOnScreenLocked(w);
    point->x -= origin.x;
    point->y -= origin.y;
    return TRUE;
  });
}

BOOL ClientToScreen(HWND window, POINT* point) {
  if (!point) return FALSE;
  return WithWindowLocked(window, FALSE, [point](UiWindow& w) {
    POINT origin = ClientOriginOnScreenLocked(w);
    point->x += origin.x;
    point->y += origin.y;
    return TRUE;
  });
}

int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  Model& model = GetModel();
  std::lock_guard<std::mutex> lock(model.mutex);
  POINT a{0, 0}, b{0, 0};
  if (from) {
    UiWindow* w = FindLocked(from);
    if (!w) return 0;
    a = ClientOriginOnScreenLocked(*w);
  }
  if (to) {
    UiWindow* w = FindLocked(to);
    if (!w) return 0;
    b = ClientOriginOnScreenLocked(*w);
  }
  LONG dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; points && i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  return int(MAKELONG(WORD(dx), WORD(dy)));
}

BOOL InvalidateRect(HWND window, const RECT* /*rect*/, BOOL /*erase*/) {
  if (!IsWindow(window)) return FALSE;
  Invalidate(window);
  return TRUE;
}

BOOL UpdateWindow(HWND window) {
  return BOOL(RunOnOwner(window, [window]() -> LRESULT {
    {
      Model& model = GetModel();
      std::lock_guard<std::mutex> lock(model.mutex);
      UiWindow* w = FindLocked(window);
      if (!w) return FALSE;
      if (!w->dirty || !EffectivelyVisibleLocked(w)) return TRUE;
      w->dirty = false;
    }
    CallProc(window, WM_PAINT, 0, 0);
    return TRUE;
  }));
}

HWND SetFocus(HWND window) {
  if (!window) return SetFocusOnThread(nullptr);
  return reinterpret_cast<HWND>(
      RunOnOwner(window, [window] { return LRESULT(SetFocusOnThread(window)); }));
}

HWND GetFocus() {
  auto me = CurrentQueue();
  Model& model = GetModel();
  std::lock_guard<std::mutex> lock(model.mutex);
  return me->focus;
}

BOOL SetForegroundWindow(HWND window) {
  UiWindow* top;
  UiWindow* old;
  {
    Model& model = GetModel();
    std::lock_guard<std::mutex> lock(model.mutex);
    UiWindow* w = FindLocked(window);
    if (!w) return FALSE;
    top = TopLevelLocked(w);
    old = model.foreground;
    if (old == top) return TRUE;
    model.foreground = top;
    top->queue->active = top;
    if (old && !IsOwnerThread(old)) {
      NotifyForegroundLost(old);
      old = nullptr;
    }
  }
  if (old) NotifyChanged(old, UiProperty::kForeground);
  if (IsOwnerThread(top))
    NotifyChanged(top, UiProperty::kForeground);
  else {
    Model& model = GetModel();
    std::lock_guard<std::mutex> lock(model.mutex);
    if (FindLocked(top)) NotifyForegroundLost(top);
  }
  return TRUE;
}

HWND GetForegroundWindow() {
  Model& model = GetModel();
  std::lock_guard<std::mutex> lock(model.mutex);
  return model.foreground;
}

HWND GetActiveWindow() {
  auto me = CurrentQueue();
  Model& model = GetModel();
  std::lock_guard<std::mutex> lock(model.mutex);
  return me->active;
}

BOOL BringWindowToTop(HWND window) {
  Model& model = GetModel();
  std::lock_guard<std::mutex> lock(model.mutex);
  UiWindow* w = FindLocked(window);
  if (!w) return FALSE;
  UiWindow* top = TopLevelLocked(w);
  auto& list = model.topLevel;
  list.erase(std::remove(list.begin(), list.end(), top), list.end());
  list.push_back(top);
  return TRUE;
}

BOOL FlashWindow(HWND window, BOOL invert) {
  return BOOL(RunOnOwner(window, [window, invert]() -> LRESULT {
    // -1: no such window; else whether it was flashed before.
    int was = WithWindowLocked(window, -1, [invert](UiWindow& w) {
      int before = w.flashState ? 1 : 0;
      w.flashState = invert ? !w.flashState : false;
      ++w.flashCount;
      return before;
    });
    if (was < 0) return FALSE;
    NotifyChanged(window, UiProperty::kFlash);
    return was;
  }));
}

namespace {

UiWindow* MenuWindowLocked(HMENU menu) {
  if (!menu) return nullptr;
  for (auto& [pointer, ref] : GetModel().windows)
    if (ref->systemMenu.get() == menu) return pointer;
  return nullptr;
}

LRESULT SetCloseRemoved(HWND window, bool removed) {
  bool was;
  {
    Model& model = GetModel();
    std::lock_guard<std::mutex> lock(model.mutex);
    UiWindow* w = FindLocked(window);
    if (!w) return 0;
    was = w->closeRemoved;
    w->closeRemoved = removed;
  }
  if (was != removed) NotifyChanged(window, UiProperty::kSystemMenu);
  return was ? MF_GRAYED : MF_ENABLED;
}

}  // namespace

HMENU GetSystemMenu(HWND window, BOOL revert) {
  if (revert) {
    RunOnOwner(window, [window] { return SetCloseRemoved(window, false); });
    return nullptr;
  }
  Model& model = GetModel();
  std::lock_guard<std::mutex> lock(model.mutex);
  UiWindow* w = FindLocked(window);
  return w ? w->systemMenu.get() : nullptr;
}

BOOL RemoveMenu(HMENU menu, UINT item, UINT flags) {
  HWND window;
  {
    Model& model = GetModel();
    std::lock_guard<std::mutex> lock(model.mutex);
    window = MenuWindowLocked(menu);
  }
  if (!window) return FALSE;
  if (!(flags & MF_BYPOSITION) && item == SC_CLOSE)
    RunOnOwner(window, [window] { return SetCloseRemoved(window, true); });
  return TRUE;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags) {
  HWND window;
  {
    Model& model = GetModel();
    std::lock_guard<std::mutex> lock(model.mutex);
    window = MenuWindowLocked(menu);
  }
  if (!window) return -1;
  if ((flags & MF_BYPOSITION) || item != SC_CLOSE) return MF_ENABLED;
  bool gray = (flags & (MF_GRAYED | MF_DISABLED)) != 0;
  return BOOL(RunOnOwner(window, [window, gray] { return SetCloseRemoved(window, gray); }));
}

int GetSystemMetrics(int index) {
  if (index < 0 || index >= int(Metrics().size())) return 0;
  std::call_once(gMetricsOnce, [] { ResetSystemMetrics(); });
  return Metrics()[size_t(index)].load();
}

void SetSystemMetric(int index, int value) {
  if (index < 0 || index >= int(Metrics().size())) return;
  std::call_once(gMetricsOnce, [] { ResetSystemMetrics(); });
  Metrics()[size_t(index)] = value;
}

void ResetSystemMetrics() {
  for (size_t i = 0; i < Metrics().size(); ++i) Metrics()[i] = DefaultMetric(int(i));
}

void SetUiScreenSize(int width, int height) {
  bool known = width > 0 && height > 0;
  giViewScreenWidth = known ? width : 0;
  giViewScreenHeight = known ? height : 0;
  SetSystemMetric(SM_CXSCREEN, DefaultMetric(SM_CXSCREEN));
  SetSystemMetric(SM_CYSCREEN, DefaultMetric(SM_CYSCREEN));
}

namespace {

std::mutex gCursorMutex;
// Never destroyed, so that the cursors stay reachable for the life of the process.
std::map<int, UiCursor*>& gCursors = *new std::map<int, UiCursor*>;

}  // namespace

HCURSOR LoadCursorW(HINSTANCE /*instance*/, LPCWSTR name) {
  if (!IS_INTRESOURCE(name)) return nullptr;
  int id = int(reinterpret_cast<uintptr_t>(name));
  std::lock_guard<std::mutex> lock(gCursorMutex);
  UiCursor*& cursor = gCursors[id];
  if (!cursor) cursor = new UiCursor{id};  // system cursors live as long as the process
  return cursor;
}

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR old;
  {
    Model& model = GetModel();
    std::lock_guard<std::mutex> lock(model.mutex);
    old = model.cursor;
    model.cursor = cursor;
  }
  if (old != cursor) NotifyChanged(nullptr, UiProperty::kCursor);
  return old;
}

HCURSOR GetCursor() {
  Model& model = GetModel();
  std::lock_guard<std::mutex> lock(model.mutex);
  return model.cursor;
}

int GetCursorId(HCURSOR cursor) {
  return cursor ? cursor->id : 0;
}

int GetUiCursorId() {
  HCURSOR cursor = GetCursor();
  return cursor ? cursor->id : 32512;
}
