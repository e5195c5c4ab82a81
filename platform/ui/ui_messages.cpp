// Sending and posting messages, the thread's message loop, timers and message-filter hooks.
#include <algorithm>
#include <chrono>

#include "platform/clock.h"
#include "platform/thread.h"
#include "platform/ui/ui_internal.h"

namespace ui {

namespace {

// Runs a sent message or call on this thread and tells the sender.
void Serve(const std::shared_ptr<SentItem>& item) {
  LRESULT result =
      item->call ? item->call() : CallProc(item->window, item->message, item->wParam, item->lParam);
  Model& model = GetModel();
  std::lock_guard<std::mutex> lock(model.mutex);
  item->result = result;
  item->done = true;
  if (item->sender) item->sender->wake.notify_all();
}

// Queues a sent item to the owner and waits for it, serving messages sent to this thread.
LRESULT SendAndWait(UiWindow* target, std::shared_ptr<SentItem> item) {
  auto me = CurrentQueue();
  item->sender = me;
  Model& model = GetModel();
  std::unique_lock<std::mutex> lock(model.mutex);
  if (!FindLocked(target) || !target->queue->alive) return 0;
  target->queue->sent.push_back(item);
  WakeLocked(*target->queue);
  while (!item->done) {
    if (!me->sent.empty()) {
      auto incoming = me->sent.front();
      me->sent.pop_front();
      lock.unlock();
      Serve(incoming);
      lock.lock();
      continue;
    }
    me->wake.wait(lock);
  }
  return item->result;
}

// The message-filter chains being called on this thread (for CallNextHookEx); plain storage
// that outlives the thread's other objects.
constexpr int kMaxChainDepth = 32;
thread_local std::vector<std::shared_ptr<UiHook>>* tChains[kMaxChainDepth];
thread_local int tChainDepth = 0;

LRESULT CallHookAt(std::vector<std::shared_ptr<UiHook>>& chain, size_t index, int code,
                   WPARAM wParam, LPARAM lParam) {
  if (index >= chain.size()) return 0;
  return chain[index]->proc(code, wParam, lParam);
}

bool IsKeyMessage(UINT message) {
  return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_CHAR ||
         message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
}

// Queues the message to the target's owner; FALSE for no target or an owner that is ending.
BOOL PostLocked(UiWindow* target, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!target || !target->queue->alive) return FALSE;
  QueuedItem item;
  item.msg = MSG{window, message, wParam, lParam, GetTickCount(), {}};
  target->queue->posted.push_back(std::move(item));
  WakeLocked(*target->queue);
  return TRUE;
}

}  // namespace

LRESULT CallProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowRef ref;
  WNDPROC proc;
  {
    Model& model = GetModel();
    std::lock_guard<std::mutex> lock(model.mutex);
    auto found = model.windows.find(window);
    if (found == model.windows.end() || found->second->destroyed) return 0;
    ref = found->second;
    proc = ref->wndProc;
  }
  return proc ? proc(window, message, wParam, lParam) : 0;
}

LRESULT RunOnOwner(HWND window, std::function<LRESULT()> call) {
  UiWindow* target;
  {
    Model& model = GetModel();
    std::lock_guard<std::mutex> lock(model.mutex);
    target = FindLocked(window);
    if (!target) return 0;
    if (IsOwnerThread(target)) target = nullptr;
  }
  if (!target) return call();
  auto item = std::make_shared<SentItem>();
  item->window = window;
  item->call = std::move(call);
  return SendAndWait(target, item);
}

Next NextMessage(MSG* message, bool remove, bool wait, uint64_t realDeadlineNs) {
  auto me = CurrentQueue();
  Model& model = GetModel();
  std::unique_lock<std::mutex> lock(model.mutex);
  bool painted = false;
  for (;;) {
    // Sent messages and calls first.
    if (!me->sent.empty()) {
      auto item = me->sent.front();
      me->sent.pop_front();
      lock.unlock();
      Serve(item);
      return Next::kIdle;
    }
    // Posted messages and input, in order.
    if (!me->posted.empty()) {
      QueuedItem& front = me->posted.front();
      switch (front.type) {
        case QueuedItem::kSync:
          me->idleWaiters.push_back(front.sync);
          me->posted.pop_front();
          continue;
        case QueuedItem::kInput: {
          QueuedItem input = std::move(front);
          me->posted.pop_front();
          ExpandInputLocked(*me, input);
          continue;
        }
        case QueuedItem::kAction: {
          auto action = std::move(front.action);
          me->posted.pop_front();
          lock.unlock();
          action();
          return Next::kIdle;
        }
        case QueuedItem::kPosted:
          if (front.msg.hwnd && !FindLocked(front.msg.hwnd)) {
            me->posted.pop_front();
            continue;
          }
          *message = front.msg;
          if (remove) me->posted.pop_front();
          return Next::kMessage;
        case QueuedItem::kMouseStep: {
          UiWindow* target = FindLocked(front.msg.hwnd);
          if (!target || !EffectivelyEnabledLocked(target) || !EffectivelyVisibleLocked(target)) {
            me->posted.pop_front();
            continue;
          }
          me->modifiers = front.modifiers;
          *message = front.msg;
          if (remove) me->posted.pop_front();
          return Next::kMessage;
        }
        case QueuedItem::kKeyStep: {
          // Keys go to the focus as it is when the key comes.
          HWND target = me->focus ? me->focus : front.target;
          if (!FindLocked(target)) {
            me->posted.pop_front();
            continue;
          }
          *message = front.msg;
          message->hwnd = target;
          me->modifiers = front.modifiers;
          if (front.msg.message == WM_KEYDOWN) {
            me->keyDispatched = false;
            me->lastKeyWindow = target;
          }
          if (remove) me->posted.pop_front();
          return Next::kMessage;
        }
        case QueuedItem::kCharStep:
          // The character of a key that was eaten or taken by the dialog does not come.
          if (!me->keyDispatched || !FindLocked(me->lastKeyWindow)) {
            me->posted.pop_front();
            continue;
          }
          *message = front.msg;
          message->hwnd = me->lastKeyWindow;
          if (remove) me->posted.pop_front();
          return Next::kMessage;
      }
    }
    if (me->quit) {
      *message = MSG{nullptr, WM_QUIT, WPARAM(me->quitCode), 0, GetTickCount(), {}};
      if (remove) me->quit = false;
      return Next::kMessage;
    }
    // Timers that are due, the earliest first.
    uint64_t now = GetTickCount64();
    Timer* due = nullptr;
    for (Timer& timer : me->timers)
      if (timer.due <= now && (!due || timer.due < due->due)) due = &timer;
    if (due) {
      *message = MSG{due->window, WM_TIMER, due->id, LPARAM(due->proc), DWORD(now), {}};
      if (remove) due->due = now + std::max<UINT>(due->interval, 1);
      return Next::kMessage;
    }
    // Painting, once per call.
    if (!painted) {
      bool dirty = false;
      for (auto& [pointer, ref] : model.windows)
        if (ref->dirty && ref->threadId == me->threadId && EffectivelyVisibleLocked(ref.get())) {
          dirty = true;
          break;
        }
      if (dirty) {
        painted = true;
        lock.unlock();
        PaintDirtyWindows();
        lock.lock();
        continue;
      }
    }
    // Idle: tell those waiting for it.
    if (!me->idleWaiters.empty()) {
      for (auto& waiter : me->idleWaiters) *waiter = true;
      me->idleWaiters.clear();
      model.syncDone.notify_all();
      return Next::kIdle;  // the caller's own condition may be one of them
    }
    if (!wait) return Next::kTimeout;
    uint64_t realNow = RealNowNs();
    if (realNow >= realDeadlineNs) return Next::kTimeout;
    uint64_t waitNs = realDeadlineNs - realNow;
    if (!me->timers.empty()) {
      uint64_t earliest = UINT64_MAX;
      for (const Timer& timer : me->timers) earliest = std::min(earliest, timer.due);
      uint64_t clockMs = earliest > now ? earliest - now : 0;
      uint64_t realMs = ScaleWaitToReal(DWORD(std::min<uint64_t>(clockMs, 0x7FFFFFFF)));
      // Wake at least every 100 ms so that a change of the time scale is followed.
      waitNs = std::min<uint64_t>(waitNs, std::min<uint64_t>(realMs, 100) * 1000000ull + 500000ull);
    }
    me->wake.wait_for(lock, std::chrono::nanoseconds(waitNs));
    return Next::kIdle;
  }
}

BOOL CallMessageFilter(MSG* message, int code) {
  std::vector<std::shared_ptr<UiHook>> chain;
  {
    auto me = CurrentQueue();
    Model& model = GetModel();
    std::lock_guard<std::mutex> lock(model.mutex);
    chain = me->hooks;
  }
  if (chain.empty()) return FALSE;
  if (tChainDepth >= kMaxChainDepth) return FALSE;
  tChains[tChainDepth++] = &chain;
  LRESULT result = CallHookAt(chain, 0, code, 0, LPARAM(message));
  --tChainDepth;
  return result != 0;
}

HWND TopDialogOf(HWND window) {
  Model& model = GetModel();
  std::lock_guard<std::mutex> lock(model.mutex);
  UiWindow* w = FindLocked(window);
  if (!w) return nullptr;
  UiWindow* top = TopLevelLocked(w);
  return top && top->kind == Kind::kDialog ? top : nullptr;
}

void HandleLoopMessage(HWND dialog, MSG* message, int hookCode) {
  (void)dialog;
  if (CallMessageFilter(message, hookCode)) return;
  if (IsKeyMessage(message->message) && message->hwnd) {
    HWND top = TopDialogOf(message->hwnd);
    if (top && HandleDialogKeys(top, message)) return;
  }
  DispatchMessageW(message);
}

}  // namespace ui

using namespace ui;

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  UiWindow* target;
  {
    Model& model = GetModel();
    std::lock_guard<std::mutex> lock(model.mutex);
    target = FindLocked(window);
    if (!target) return 0;
    if (IsOwnerThread(target)) target = nullptr;
  }
  if (!target) return CallProc(window, message, wParam, lParam);
  auto item = std::make_shared<SentItem>();
  item->window = window;
  item->message = message;
  item->wParam = wParam;
  item->lParam = lParam;
  return SendAndWait(target, item);
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Model& model = GetModel();
  std::lock_guard<std::mutex> lock(model.mutex);
  return PostLocked(FindLocked(window), window, message, wParam, lParam);
}

PostTarget GetPostTarget(HWND window) {
  Model& model = GetModel();
  std::lock_guard<std::mutex> lock(model.mutex);
  auto found = model.windows.find(window);
  if (found == model.windows.end()) return {};
  return PostTarget{window, found->second};
}

BOOL PostMessageTo(const PostTarget& target, UINT message, WPARAM wParam, LPARAM lParam) {
  Model& model = GetModel();
  std::lock_guard<std::mutex> lock(model.mutex);
  auto found = model.windows.find(target.window);
  if (found == model.windows.end()) return FALSE;
  // The window taken, not a later one that was given its handle.
  const WindowRef& now = found->second;
  if (target.instance.owner_before(now) || now.owner_before(target.instance)) return FALSE;
  return PostLocked(now.get(), target.window, message, wParam, lParam);
}

BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  Model& model = GetModel();
  std::lock_guard<std::mutex> lock(model.mutex);
  auto found = model.queues.find(threadId);
  if (found == model.queues.end() || !found->second->alive) return FALSE;
  QueuedItem item;
  item.msg = MSG{nullptr, message, wParam, lParam, GetTickCount(), {}};
  found->second->posted.push_back(std::move(item));
  WakeLocked(*found->second);
  return TRUE;
}

void PostQuitMessage(int exitCode) {
  auto me = CurrentQueue();
  Model& model = GetModel();
  std::lock_guard<std::mutex> lock(model.mutex);
  me->quit = true;
  me->quitCode = exitCode;
  WakeLocked(*me);
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND control = GetDlgItem(dialog, id);
  return control ? SendMessageW(control, message, wParam, lParam) : 0;
}

BOOL GetMessageW(MSG* message, HWND /*window*/, UINT /*first*/, UINT /*last*/) {
  if (!message) return -1;
  while (NextMessage(message, true, true, UINT64_MAX) != Next::kMessage) {
  }
  return message->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessageW(MSG* message, HWND /*window*/, UINT /*first*/, UINT /*last*/, UINT remove) {
  if (!message) return FALSE;
  for (int round = 0; round < 64; ++round) {
    Next next = NextMessage(message, (remove & PM_REMOVE) != 0, false, 0);
    if (next == Next::kMessage) return TRUE;
    if (next == Next::kTimeout) return FALSE;
  }
  return FALSE;
}

BOOL TranslateMessage(const MSG* message) {
  // Injected key input brings its characters with it.
  return message && message->message == WM_KEYDOWN;
}

LRESULT DispatchMessageW(const MSG* message) {
  if (!message || !message->hwnd) {
    if (message && message->message == WM_TIMER && message->lParam)
      reinterpret_cast<TIMERPROC>(message->lParam)(nullptr, WM_TIMER, message->wParam,
                                                   GetTickCount());
    return 0;
  }
  {
    Model& model = GetModel();
    std::lock_guard<std::mutex> lock(model.mutex);
    UiWindow* target = FindLocked(message->hwnd);
    if (!target || !IsOwnerThread(target)) return 0;
    if (message->message == WM_KEYDOWN) target->queue->keyDispatched = true;
  }
  if (message->message == WM_TIMER && message->lParam) {
    reinterpret_cast<TIMERPROC>(message->lParam)(message->hwnd, WM_TIMER, message->wParam,
                                                 GetTickCount());
    return 0;
  }
  return CallProc(message->hwnd, message->message, message->wParam, message->lParam);
}

BOOL IsDialogMessageW(HWND dialog, MSG* message) {
  if (!message || !message->hwnd) return FALSE;
  if (message->hwnd != dialog && !IsChild(dialog, message->hwnd)) return FALSE;
  if (CallMessageFilter(message, MSGF_DIALOGBOX)) return TRUE;
  if (IsKeyMessage(message->message) && HandleDialogKeys(dialog, message)) return TRUE;
  DispatchMessageW(message);
  return TRUE;
}

BOOL PumpMessagesUntil(bool (*done)(void* context), void* context, DWORD realTimeoutMs) {
  uint64_t deadline = DeadlineAfter(realTimeoutMs);
  for (;;) {
    if (done(context)) return TRUE;
    MSG message;
    Next next = NextMessage(&message, true, true, deadline);
    if (next == Next::kTimeout) {
      if (RealNowNs() >= deadline) return done(context) ? TRUE : FALSE;
      continue;
    }
    if (next != Next::kMessage) continue;
    if (message.message == WM_QUIT) {
      PostQuitMessage(int(message.wParam));
      return done(context) ? TRUE : FALSE;
    }
    HWND top = message.hwnd ? TopDialogOf(message.hwnd) : nullptr;
    if (top)
      HandleLoopMessage(top, &message, MSGF_DIALOGBOX);
    else
      DispatchMessageW(&message);
  }
}

void RunMessageLoop(HWND window) {
  for (;;) {
    if (!IsWindow(window)) return;
    MSG message;
    if (NextMessage(&message, true, true, UINT64_MAX) != Next::kMessage) continue;
    if (message.message == WM_QUIT) return;
    HWND top = message.hwnd ? TopDialogOf(message.hwnd) : nullptr;
    if (top)
      HandleLoopMessage(top, &message, MSGF_DIALOGBOX);
    else
      DispatchMessageW(&message);
  }
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT milliseconds, TIMERPROC proc) {
  std::shared_ptr<ThreadQueue> queue;
  if (!window) {
    queue = CurrentQueue();
    static std::atomic<UINT_PTR> nextId{0x7FFF0000};
    if (!id) id = nextId++;
  }
  Model& model = GetModel();
  std::lock_guard<std::mutex> lock(model.mutex);
  if (window) {
    UiWindow* target = FindLocked(window);
    if (!target) return 0;
    queue = target->queue;
  }
  uint64_t due = GetTickCount64() + milliseconds;
  auto found = std::find_if(queue->timers.begin(), queue->timers.end(), [&](const Timer& timer) {
    return timer.window == window && timer.id == id;
  });
  if (found != queue->timers.end())
    *found = Timer{window, id, milliseconds, due, proc};
  else
    queue->timers.push_back(Timer{window, id, milliseconds, due, proc});
  WakeLocked(*queue);
  return window ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
  Model& model = GetModel();
  std::lock_guard<std::mutex> lock(model.mutex);
  std::shared_ptr<ThreadQueue> queue;
  if (window) {
    UiWindow* target = FindLocked(window);
    if (!target) return FALSE;
    queue = target->queue;
  } else {
    auto found = model.queues.find(ThisThreadId());
    if (found == model.queues.end()) return FALSE;
    queue = found->second;
  }
  auto& timers = queue->timers;
  auto end = std::remove_if(timers.begin(), timers.end(), [&](const Timer& timer) {
    return timer.window == window && timer.id == id;
  });
  bool found = end != timers.end();
  timers.erase(end, timers.end());
  return found ? TRUE : FALSE;
}

HHOOK SetWindowsHookExW(int kind, HOOKPROC proc, HINSTANCE /*instance*/, DWORD threadId) {
  if (kind != WH_MSGFILTER || !proc) return nullptr;
  std::shared_ptr<ThreadQueue> queue;
  if (threadId == 0 || threadId == ThisThreadId()) queue = CurrentQueue();
  Model& model = GetModel();
  std::lock_guard<std::mutex> lock(model.mutex);
  if (!queue) {
    auto found = model.queues.find(threadId);
    if (found == model.queues.end()) return nullptr;
    queue = found->second;
  }
  auto hook = std::make_shared<UiHook>();
  hook->kind = kind;
  hook->proc = proc;
  hook->threadId = queue->threadId;
  queue->hooks.insert(queue->hooks.begin(), hook);
  return hook.get();
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
  if (!hook) return FALSE;
  Model& model = GetModel();
  std::lock_guard<std::mutex> lock(model.mutex);
  for (auto& [threadId, queue] : model.queues) {
    auto& hooks = queue->hooks;
    auto found = std::find_if(hooks.begin(), hooks.end(),
                              [&](const std::shared_ptr<UiHook>& h) { return h.get() == hook; });
    if (found != hooks.end()) {
      hooks.erase(found);
      return TRUE;
    }
  }
  return FALSE;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
  // The chain as it was when the filter began; a hook removed meanwhile still passes on.
  for (int depth = tChainDepth - 1; depth >= 0; --depth) {
    auto& hooks = *tChains[depth];
    for (size_t i = 0; i < hooks.size(); ++i)
      if (hooks[i].get() == hook) return CallHookAt(hooks, i + 1, code, wParam, lParam);
  }
  return 0;
}

short GetKeyState(int virtualKey) {
  auto me = CurrentQueue();
  Model& model = GetModel();
  std::lock_guard<std::mutex> lock(model.mutex);
  UINT mask = 0;
  if (virtualKey == int(VK_SHIFT)) mask = MK_SHIFT;
  if (virtualKey == int(VK_CONTROL)) mask = MK_CONTROL;
  return (me->modifiers & mask) ? short(-32768) : short(0);
}

BOOL PostUiInput(HWND window, const UiInput& input) {
  Model& model = GetModel();
  std::lock_guard<std::mutex> lock(model.mutex);
  UiWindow* target = FindLocked(window);
  if (!target || !target->queue->alive) return FALSE;
  QueuedItem item;
  item.type = QueuedItem::kInput;
  item.input = input;
  item.target = window;
  target->queue->posted.push_back(std::move(item));
  WakeLocked(*target->queue);
  return TRUE;
}

BOOL UiSyncWindowThread(HWND window, DWORD realTimeoutMs) {
  return PostInputAndSync(window, nullptr, realTimeoutMs);
}

BOOL ui::PostInputAndSync(HWND window, const UiInput* input, DWORD realTimeoutMs) {
  auto token = std::make_shared<bool>(false);
  bool own;
  Model& model = GetModel();
  {
    std::lock_guard<std::mutex> lock(model.mutex);
    UiWindow* target = FindLocked(window);
    if (!target || !target->queue->alive) return FALSE;
    if (input) {
      QueuedItem item;
      item.type = QueuedItem::kInput;
      item.input = *input;
      item.target = window;
      target->queue->posted.push_back(std::move(item));
    }
    QueuedItem item;
    item.type = QueuedItem::kSync;
    item.sync = token;
    target->queue->posted.push_back(std::move(item));
    WakeLocked(*target->queue);
    own = IsOwnerThread(target);
  }
  if (own) {
    auto ready = [&] {
      std::lock_guard<std::mutex> lock(model.mutex);
      return *token;
    };
    return PumpMessages(ready, realTimeoutMs);
  }
  std::unique_lock<std::mutex> lock(model.mutex);
  if (realTimeoutMs == INFINITE)
    model.syncDone.wait(lock, [&] { return *token; });
  else
    model.syncDone.wait_for(lock, std::chrono::milliseconds(realTimeoutMs), [&] { return *token; });
  return *token ? TRUE : FALSE;
}
