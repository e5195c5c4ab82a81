// The model's registry of windows and thread queues, observers, snapshots and creation.
#include <algorithm>
#include <atomic>
#include <chrono>

#include "platform/thread.h"
#include "platform/ui/ui_internal.h"

namespace ui {

// Keeps the one Model with its windows and thread queues, and tells observers and waiters about
// changes. A thread gets its queue from CurrentQueue on first use; the thread-local ThreadExit
// takes that queue and the thread's windows down at the end. CreateWindowInternal fills in a
// window, registers it under model.mutex and sends the notice after unlocking. Notices pass
// through ForEachObserver and end in BumpChange, which wakes WaitForUiChange. FindLocked and
// InfoLocked take no lock themselves: the caller holds model.mutex, which is not recursive.
Model& GetModel() {
  // Never destroyed: threads may still use it while the process exits.
  static Model* model = new Model;
  return *model;
}

namespace {

// Destroys the thread's windows and closes its queue when the thread ends.
struct ThreadExit {
  std::shared_ptr<ThreadQueue> queue;
  ~ThreadExit() {
    if (!queue) return;
    Model& model = GetModel();
    std::vector<HWND> mine;
    {
      std::lock_guard<std::mutex> lock(model.mutex);
      for (UiWindow* window : model.topLevel)
        if (window->threadId == queue->threadId) mine.push_back(window);
      // A child whose parent belongs to this thread is left out, because destroying the parent
      // takes its children along.
      for (auto& [pointer, ref] : model.windows)
        if (ref->threadId == queue->threadId && ref->isChild &&
            (!ref->parent || ref->parent->threadId != queue->threadId))
          mine.push_back(pointer);
    }
    for (HWND window : mine) DestroyWindow(window);
    // Everything still queued is marked as finished in one locked step, so a thread blocked on a
    // send, a sync or an idle wait is released instead of waiting for a thread that has gone.
    std::lock_guard<std::mutex> lock(model.mutex);
    queue->alive = false;
    for (auto& item : queue->sent) {
      item->done = true;
      if (item->sender) item->sender->wake.notify_all();
    }
    queue->sent.clear();
    for (auto& item : queue->posted)
      if (item.sync) *item.sync = true;
    for (auto& waiter : queue->idleWaiters) *waiter = true;
    queue->posted.clear();
    queue->idleWaiters.clear();
    queue->hooks.clear();
    model.syncDone.notify_all();
    model.queues.erase(queue->threadId);
  }
};

thread_local ThreadExit tExit;

struct ObserverEntry {
  UiObserver* observer;
  bool view;
  // Running ForEachObserver rounds that hold this entry, guarded by gObserverMutex;
  // DetachUiObserver waits for it to drop.
  int active = 0;
  std::atomic<bool> detached{false};
};

std::mutex gObserverMutex;
std::condition_variable gObserverIdle;
std::vector<std::shared_ptr<ObserverEntry>> gObservers;
std::atomic<int> giViews{0};
std::atomic<bool> gbAnyObserver{false};
// Observers this thread is calling now; plain storage, so that it outlives the thread's
// other objects while the thread's windows are destroyed at its end.
constexpr int kMaxCallingDepth = 64;
thread_local ObserverEntry* tCalling[kMaxCallingDepth];
thread_local int tCallingDepth = 0;

std::mutex gChangeMutex;
std::condition_variable gChangeCv;
uint64_t giChangeCount = 0;

template <typename Call>
void ForEachObserver(Call call) {
  if (!gbAnyObserver.load(std::memory_order_acquire)) return;
  std::vector<std::shared_ptr<ObserverEntry>> entries;
  {
    std::lock_guard<std::mutex> lock(gObserverMutex);
    entries = gObservers;
    // Counted under the same lock as the copy, so DetachUiObserver finds either an entry already
    // in use or one that no later round can pick up.
    for (auto& entry : entries) ++entry->active;
  }
  for (auto& entry : entries) {
    // The list was copied earlier; an observer detached since then may no longer exist.
    if (entry->detached.load()) continue;
    if (tCallingDepth < kMaxCallingDepth) tCalling[tCallingDepth] = entry.get();
    ++tCallingDepth;
    call(entry->observer);
    --tCallingDepth;
  }
  std::lock_guard<std::mutex> lock(gObserverMutex);
  for (auto& entry : entries) --entry->active;
  gObserverIdle.notify_all();
}

}  // namespace

// Makes the queue on the thread's first call and returns the same one afterwards. The registry
// lets other threads find it by id; tExit holds it until the thread ends.
std::shared_ptr<ThreadQueue> CurrentQueue() {
  if (tExit.queue) return tExit.queue;
  auto queue = std::make_shared<ThreadQueue>();
  queue->threadId = GetCurrentThreadId();
  {
    Model& model = GetModel();
    std::lock_guard<std::mutex> lock(model.mutex);
    model.queues[queue->threadId] = queue;
  }
  tExit.queue = queue;
  return queue;
}

// The raw pointer is good only while the caller keeps model.mutex; code that needs the window
// after unlocking takes a Ref, which shares ownership. The handle serves as a map key and is not
// followed, so looking up a destroyed window touches no freed memory.
UiWindow* FindLocked(HWND window) {
  if (!window) return nullptr;
  Model& model = GetModel();
  auto found = model.windows.find(window);
  return found == model.windows.end() ? nullptr : found->second.get();
}

WindowRef Ref(HWND window) {
  if (!window) return nullptr;
  Model& model = GetModel();
  std::lock_guard<std::mutex> lock(model.mutex);
  auto found = model.windows.find(window);
  return found == model.windows.end() ? nullptr : found->second;
}

DWORD ThisThreadId() {
  thread_local DWORD id = GetCurrentThreadId();
  return id;
}

bool IsOwnerThread(const UiWindow* window) {
  return window->threadId == ThisThreadId();
}

void WakeLocked(ThreadQueue& queue) {
  queue.wake.notify_all();
}

void BumpChange() {
  {
    std::lock_guard<std::mutex> lock(gChangeMutex);
    // Raised under the mutex so that a waiter about to fall asleep cannot miss it.
    ++giChangeCount;
  }
  gChangeCv.notify_all();
}

void NotifyChanged(HWND window, UiProperty property) {
  ForEachObserver([&](UiObserver* observer) { observer->OnWindowChanged(window, property); });
  BumpChange();
}

void NotifyCreated(const UiWindowInfo& info) {
  ForEachObserver([&](UiObserver* observer) { observer->OnWindowCreated(info); });
  BumpChange();
}

void NotifyDestroyed(HWND window) {
  ForEachObserver([&](UiObserver* observer) { observer->OnWindowDestroyed(window); });
  BumpChange();
}

UiWindowInfo InfoLocked(const UiWindow& window) {
  UiWindowInfo info;
  info.window = const_cast<UiWindow*>(&window);
  info.parent = window.parent;
  info.className = window.className;
  info.id = window.isChild ? window.id : 0;
  info.style = window.style;
  info.exStyle = window.exStyle;
  info.templateId = window.templateId;
  info.isDialog = window.kind == Kind::kDialog;
  info.isMessageBox = window.isMessageBox;
  info.threadId = window.threadId;
  return info;
}

Kind KindOfClass(const char16_t* className) {
  std::u16string name = FromPointer(className);
  struct Entry {
    const char16_t* name;
    Kind kind;
  } static const kEntries[] = {
      {kClassStatic, Kind::kStatic},   {kClassButton, Kind::kButton},
      {kClassEdit, Kind::kEdit},       {kClassComboBox, Kind::kComboBox},
      {kClassListBox, Kind::kListBox}, {kClassListView, Kind::kListView},
      {kClassTabControl, Kind::kTab},  {kClassUpDown, Kind::kUpDown},
      {kClassDialog, Kind::kDialog},   {kClassMessageBox, Kind::kDialog},
  };
  for (const Entry& entry : kEntries)
    if (CompareNoCase(name, entry.name) == 0) return entry.kind;
  return Kind::kGeneric;
}

WNDPROC ClassProc(Kind kind) {
  switch (kind) {
    case Kind::kStatic:
      return StaticProc;
    case Kind::kButton:
      return ButtonProc;
    case Kind::kEdit:
      return EditProc;
    case Kind::kComboBox:
      return ComboBoxProc;
    case Kind::kListBox:
      return ListBoxProc;
    case Kind::kListView:
      return ListViewProc;
    case Kind::kTab:
      return TabProc;
    case Kind::kUpDown:
      return UpDownProc;
    case Kind::kDialog:
      return DialogWindowProc;
    case Kind::kGeneric:
      break;
  }
  return DefWindowProcW;
}

// Builds the window completely, init included, before registering it, so other threads do not find
// a half-made one. A child without a living parent gives null: the shared pointer frees the window
// and no notice goes out. Otherwise the registry keeps it alive and the caller gets a plain
// handle.
HWND CreateWindowInternal(Kind kind, const std::u16string& className, const char16_t* text,
                          DWORD style, DWORD exStyle, RECT rect, UiWindow* parent, bool isChild,
                          int id, WORD templateId, const std::function<void(UiWindow&)>& init) {
  InstallMessageBoxHandler();
  auto queue = CurrentQueue();
  auto window = std::make_shared<UiWindow>();
  window->kind = kind;
  window->className = className;
  window->threadId = queue->threadId;
  window->queue = queue;
  window->templateId = templateId;
  window->isChild = isChild;
  window->id = id;
  window->style = style;
  window->exStyle = exStyle;
  window->text = FromPointer(text);
  window->rect = rect;
  window->enabled = (style & WS_DISABLED) == 0;
  window->visible = false;
  window->wndProc = ClassProc(kind);
  window->topmost = (exStyle & WS_EX_TOPMOST) != 0;
  window->systemMenu = std::make_unique<UiMenu>();
  window->systemMenu->window = window.get();
  if (isChild) window->visible = (style & WS_VISIBLE) != 0;
  if (kind == Kind::kEdit && (style & ES_PASSWORD)) window->passwordChar = u'*';
  window->dirty = PaintsItself(*window);
  if (init) init(*window);
  UiWindowInfo info;
  {
    Model& model = GetModel();
    std::lock_guard<std::mutex> lock(model.mutex);
    // Another thread may have destroyed the parent meanwhile, so it is looked up again under the
    // lock. A top-level window then goes without a parent; a child fails.
    if (parent && !FindLocked(parent)) parent = nullptr;
    if (isChild && !parent) return nullptr;
    window->parent = parent;
    if (isChild)
      parent->children.push_back(window.get());
    else
      model.topLevel.push_back(window.get());
    window->serial = model.nextSerial++;
    model.windows[window.get()] = window;
    // Copied while locked because the notice goes out unlocked: an observer calling GetUiSnapshot
    // takes the same mutex and would hang if it were still held.
    info = InfoLocked(*window);
  }
  NotifyCreated(info);
  return window.get();
}

// Cuts the text to fit, adds a zero and returns the count without it: "Hello" into a buffer of
// size 4 stores "Hel" and returns 3.
int CopyText(const std::u16string& text, LPWSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  int count = std::min<int>(int(text.size()), size - 1);
  std::copy(text.begin(), text.begin() + count, buffer);
  buffer[count] = 0;
  return count;
}

std::u16string FromPointer(LPCWSTR text) {
  // An integer resource id passed as a pointer is not an address, so it must not be read as text;
  // like null, it gives an empty string.
  if (!text || IS_INTRESOURCE(text)) return {};
  return std::u16string(text);
}

// Folds A to Z and the accented capitals 0xC0 to 0xDE, whatever the locale, so 0xC9 becomes 0xE9;
// 0xD7 is the multiplication sign and has no lower case. If one text starts with the other, the
// shorter sorts first: "ab" against "ABC" gives -1.
int CompareNoCase(const std::u16string& a, const std::u16string& b) {
  auto fold = [](char16_t c) -> char16_t {
    if (c >= u'A' && c <= u'Z') return char16_t(c - u'A' + u'a');
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return char16_t(c + 0x20);
    return c;
  };
  size_t count = std::min(a.size(), b.size());
  for (size_t i = 0; i < count; ++i) {
    char16_t x = fold(a[i]), y = fold(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

std::u16string FormatDecimal(long long value) {
  std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

uint64_t RealNowNs() {
  return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

uint64_t DeadlineAfter(DWORD realTimeoutMs) {
  if (realTimeoutMs == INFINITE) return UINT64_MAX;
  // Widening before the multiplication matters: 5000 ms is 5,000,000,000 ns, more than 32 bits
  // hold.
  return RealNowNs() + uint64_t(realTimeoutMs) * 1000000ull;
}

}  // namespace ui

using namespace ui;

int CountLiveWindows() {
  Model& model = GetModel();
  std::lock_guard<std::mutex> lock(model.mutex);
  return int(model.windows.size());
}

std::vector<HWND> GetUiTopLevelWindows() {
  Model& model = GetModel();
  std::lock_guard<std::mutex> lock(model.mutex);
  return std::vector<HWND>(model.topLevel.begin(), model.topLevel.end());
}

void AttachUiObserver(UiObserver* observer, bool isView) {
  if (!observer) return;
  InstallMessageBoxHandler();
  std::lock_guard<std::mutex> lock(gObserverMutex);
  auto entry = std::make_shared<ObserverEntry>();
  entry->observer = observer;
  entry->view = isView;
  gObservers.push_back(entry);
  if (isView) ++giViews;
  gbAnyObserver.store(true, std::memory_order_release);
}

void DetachUiObserver(UiObserver* observer) {
  std::unique_lock<std::mutex> lock(gObserverMutex);
  auto found = std::find_if(gObservers.begin(), gObservers.end(),
                            [&](const auto& entry) { return entry->observer == observer; });
  if (found == gObservers.end()) return;
  auto entry = *found;
  gObservers.erase(found);
  entry->detached = true;
  if (entry->view) --giViews;
  gbAnyObserver.store(!gObservers.empty(), std::memory_order_release);
  // Wait for callbacks on other threads; a callback on this thread may be the one detaching.
  int mine =
      int(std::count(tCalling, tCalling + std::min(tCallingDepth, kMaxCallingDepth), entry.get()));
  // An observer detaching itself in its own callback has active 1 and mine 1, so it goes on at
  // once; with a second thread also in a round, active is 2 and the wait lasts until that round
  // ends. The count drops only after the whole round, so other observers' callbacks are waited for
  // too, and the caller must not hold a lock they need.
  gObserverIdle.wait(lock, [&] { return entry->active <= mine; });
}

bool IsUiViewAttached() {
  return giViews.load() > 0;
}

void RegisterUiRobot(bool add) {
  InstallMessageBoxHandler();
  Model& model = GetModel();
  std::lock_guard<std::mutex> lock(model.mutex);
  model.robots += add ? 1 : -1;
}

bool WaitForUiChange(bool (*ready)(void* context), void* context, DWORD realTimeoutMs) {
  uint64_t deadline = DeadlineAfter(realTimeoutMs);
  for (;;) {
    uint64_t seen;
    {
      std::lock_guard<std::mutex> lock(gChangeMutex);
      // Read before the condition is tested: a change arriving between the test and the wait makes
      // the count differ from seen, so the wait ends at once and the condition is asked again.
      seen = giChangeCount;
    }
    if (ready(context)) return true;
    uint64_t now = RealNowNs();
    if (now >= deadline) return false;
    // Wake at least every 50 ms: some conditions (a thread's state) change without a notice.
    uint64_t wait = std::min<uint64_t>(deadline - now, 50000000ull);
    std::unique_lock<std::mutex> lock(gChangeMutex);
    gChangeCv.wait_for(lock, std::chrono::nanoseconds(wait), [&] { return giChangeCount != seen; });
  }
}

// Copies the state under one lock, so the fields belong to the same moment. For an unknown window
// it returns FALSE and leaves the caller's structure untouched.
BOOL GetUiSnapshot(HWND window, UiSnapshot* snapshot) {
  if (!snapshot) return FALSE;
  Model& model = GetModel();
  std::lock_guard<std::mutex> lock(model.mutex);
  UiWindow* w = FindLocked(window);
  if (!w) return FALSE;
  UiSnapshot& s = *snapshot;
  s = UiSnapshot{};
  s.info = InfoLocked(*w);
  s.text = w->text;
  s.rect = w->rect;
  RECT offsets = ClientOffsetsLocked(*w);
  // The size does not go below 0: a width of 200 with offsets of 3 on each side gives 194, a width
  // of 4 gives 0 rather than -2.
  s.clientRect = {0, 0,
                  std::max<LONG>(0, w->rect.right - w->rect.left - offsets.left - offsets.right),
                  std::max<LONG>(0, w->rect.bottom - w->rect.top - offsets.top - offsets.bottom)};
  s.enabled = w->enabled;
  s.visible = w->visible;
  s.focused = w->queue->focus == w;
  s.hasFont = w->font != nullptr;
  s.font = WindowFontLocked(*w);
  s.children.assign(w->children.begin(), w->children.end());
  s.check = w->check;
  s.textLimit = w->textLimit;
  s.readOnly = (w->style & ES_READONLY) != 0 && w->kind == Kind::kEdit;
  s.passwordChar = w->passwordChar;
  s.selectionStart = w->selectionStart;
  s.selectionEnd = w->selectionEnd;
  s.caret = w->caret;
  s.defaultId = w->defaultId;
  s.ended = w->ended;
  s.messageBoxStyle = w->messageBoxStyle;
  s.foreground = model.foreground == w;
  s.topmost = w->topmost;
  s.closeRemoved = w->closeRemoved;
  s.flashCount = w->flashCount;
  s.items = w->items;
  s.currentIndex = w->currentIndex;
  s.columns = w->columns;
  s.rows = w->rows;
  s.extendedStyle = w->listExStyle;
  s.smallImageCount = ImageListCount(w->smallImages);
  s.rowHeight = w->kind == Kind::kListView ? ListRowHeightLocked(*w) : 0;
  s.rangeLower = w->rangeLower;
  s.rangeUpper = w->rangeUpper;
  s.position = w->position;
  s.buddy = w->buddy;
  s.imageResourceId = w->imageResourceId;
  s.displayList = w->displayList;
  return TRUE;
}
