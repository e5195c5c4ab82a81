// Dialogs: creation from templates, modal loops, the dialog procedure's frame and dialog keys.
#include <algorithm>
#include <atomic>

#include "platform/thread.h"
#include "platform/ui/ui_internal.h"

namespace ui {

namespace {

// Creates dialogs from templates, runs their modal loops, frames the calls of their dialog
// procedures and handles the Tab, Return, Escape and arrow keys. CreateDialogInternal builds the
// hidden window and its controls, sends WM_INITDIALOG and sets the focus; RunModalLoop then shows
// a modal dialog and feeds it messages until EndDialog marks it ended. Functions ending in Locked
// expect the caller to hold the model's mutex, and the window pointers they give are meant for use
// under it. Messages are sent with the mutex released, since window procedures take it again. This
// handler is atomic so that it can be exchanged while dialogs are being shown.
std::atomic<UiDialogShownHandler> gpDialogShown{nullptr};

// Owner-drawn buttons count as push buttons here, so Return presses them when they have the focus.
bool IsPushButtonLocked(const UiWindow* w) {
  if (w->kind != Kind::kButton) return false;
  DWORD type = w->style & BS_TYPEMASK;
  return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW;
}

bool IsRadioLocked(const UiWindow* w) {
  if (w->kind != Kind::kButton) return false;
  DWORD type = w->style & BS_TYPEMASK;
  return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

// Tells pages apart from controls. A page is walked into for its controls and is itself neither a
// tab stop nor a result of a search by id.
bool ContainsControls(const UiWindow* w) {
  return w->kind == Kind::kDialog &&
         ((w->style & DS_CONTROL) || (w->exStyle & WS_EX_CONTROLPARENT));
}

// Lists the controls in sibling order, with the controls of a page in the place of the page. A
// hidden or disabled page drops out with its whole content, while a hidden control outside such a
// page still gets into the list, so callers check the candidates themselves.
void CollectTabOrder(UiWindow* parent, std::vector<UiWindow*>* out) {
  for (UiWindow* child : parent->children) {
    if (ContainsControls(child)) {
      if (child->visible && child->enabled) CollectTabOrder(child, out);
    } else {
      out->push_back(child);
    }
  }
}

// Looks at the control and the pages above it but stops before the dialog. The dialog itself may
// still be hidden, as it is when CreateDialogInternal looks for the first control to focus.
bool CanTakeFocusLocked(const UiWindow* w, const UiWindow* dialog) {
  for (const UiWindow* x = w; x && x != dialog; x = x->isChild ? x->parent : nullptr)
    if (!x->visible || !x->enabled) return false;
  return true;
}

// The checked radio of the control's group, when the control is a radio of a group that has one.
UiWindow* CheckedOfGroupLocked(UiWindow* control) {
  if (!IsRadioLocked(control) || !control->parent) return control;
  auto& siblings = control->parent->children;
  auto at = std::find(siblings.begin(), siblings.end(), control);
  if (at == siblings.end()) return control;
  size_t index = size_t(at - siblings.begin());
  size_t start = index;
  while (start > 0 && !(siblings[start]->style & WS_GROUP)) --start;
  size_t end = index + 1;
  while (end < siblings.size() && !(siblings[end]->style & WS_GROUP)) ++end;
  // Hidden and disabled radios are passed over even when checked, as they could not take the
  // focus. If none is left, the control that was asked about is the answer.
  for (size_t i = start; i < end; ++i)
    if (IsRadioLocked(siblings[i]) && siblings[i]->check == BST_CHECKED && siblings[i]->visible &&
        siblings[i]->enabled)
      return siblings[i];
  return control;
}

// Asks the control instead of looking at its kind. This sends a message, so the mutex must not be
// held.
bool TakesSelectAll(HWND window) {
  return (SendMessageW(window, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) != 0;
}

// Focuses a control as the dialog manager does: edits get their whole text selected.
void FocusAsDialog(HWND control) {
  SetFocusOnThread(control);
  if (TakesSelectAll(control)) SendMessageW(control, EM_SETSEL, 0, -1);
}

// The dialog's own controls come before those of its pages. Hidden pages are not searched, so when
// several tab pages use the same id, the one on the visible page is found.
HWND FindDeepLocked(UiWindow* dialog, int id) {
  for (UiWindow* child : dialog->children)
    if (child->id == id && !ContainsControls(child)) return child;
  for (UiWindow* child : dialog->children)
    if (ContainsControls(child) && child->visible)
      if (HWND found = FindDeepLocked(child, id)) return found;
  return nullptr;
}

void SetButtonStyle(HWND button, DWORD type) {
  DWORD style = DWORD(GetWindowLongPtrW(button, GWL_STYLE));
  // BM_SETSTYLE replaces the low word as a whole, so the other button styles are passed along with
  // the new type. A low word of 0x2001 (multi-line, default) turned into a plain push button is
  // sent as 0x2000.
  SendMessageW(button, BM_SETSTYLE, (style & ~BS_TYPEMASK & 0xFFFF) | type, TRUE);
}

}  // namespace

std::vector<UiWindow*> TabOrderLocked(UiWindow* dialog) {
  std::vector<UiWindow*> order;
  CollectTabOrder(dialog, &order);
  return order;
}

// Walks in a circle through the control's group and gives the first other member that is visible
// and enabled, or the control itself if there is none. With start 2, end 5 and the control at
// index 4, the next is 2 + (2 + 1) % 3 = 2 and the previous is 2 + (2 + 3 - 1) % 3 = 3. Adding
// count before subtracting keeps the unsigned value from wrapping below zero.
UiWindow* NextInGroupLocked(UiWindow* control, bool previous) {
  if (!control->parent) return control;
  auto& siblings = control->parent->children;
  auto at = std::find(siblings.begin(), siblings.end(), control);
  if (at == siblings.end()) return control;
  size_t index = size_t(at - siblings.begin());
  size_t start = index;
  while (start > 0 && !(siblings[start]->style & WS_GROUP)) --start;
  size_t end = index + 1;
  while (end < siblings.size() && !(siblings[end]->style & WS_GROUP)) ++end;
  size_t count = end - start;
  for (size_t step = 1; step < count; ++step) {
    size_t i = previous ? start + (index - start + count - step) % count
                        : start + (index - start + step) % count;
    if (siblings[i]->visible && siblings[i]->enabled) return siblings[i];
  }
  return control;
}

HWND CreateControlInternal(HWND parent, const ControlTemplate& control) {
  RECT rect{control.x, control.y, control.x + control.width, control.y + control.height};
  Kind kind = KindOfClass(control.className);
  std::u16string className = FromPointer(control.className);
  HWND window;
  {
    Model& model = GetModel();
    std::unique_lock<std::mutex> lock(model.mutex);
    UiWindow* p = FindLocked(parent);
    if (!p) return nullptr;
    lock.unlock();
    window = CreateWindowInternal(kind, className, control.text, control.style | WS_CHILD,
                                  control.exStyle, rect, p, true, control.id, 0);
  }
  if (!window) return nullptr;
  // Runs the control's own setup once the window exists; its answer is not looked at.
  CallProc(window, WM_CREATE, 0, 0);
  return window;
}

// Places and creates the window, then its controls, then sends WM_INITDIALOG, and after that sets
// the focus, so the dialog procedure finds its controls ready. Returns null without a template,
// for a page without a parent, or when the window is gone after WM_INITDIALOG. A modal dialog
// comes back still hidden.
HWND CreateDialogInternal(const DialogTemplate* dialogTemplate, HWND parent, DLGPROC proc,
                          LPARAM parameter, bool modal, bool isMessageBox, UINT messageBoxStyle) {
  if (!dialogTemplate) return nullptr;
  const DialogTemplate& t = *dialogTemplate;
  bool child = (t.style & WS_CHILD) != 0;
  RECT rect{t.x, t.y, t.x + t.width, t.y + t.height};
  UiWindow* p;
  {
    Model& model = GetModel();
    std::lock_guard<std::mutex> lock(model.mutex);
    p = FindLocked(parent);
    if (child && !p) return nullptr;
    if (!child) {
      // Top-level: relative to the owner's client area, or centred on the owner or the screen.
      if ((t.style & DS_CENTER) || isMessageBox) {
        RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        RECT around = p ? TopLevelLocked(p)->rect : screen;
        // Without an owner, a dialog of 330 x 280 on a screen of 1024 x 768 lands at 347, 244. In
        // the limits below the outer max wins, so a dialog larger than the screen starts at its
        // left or top edge.
        LONG x = around.left + ((around.right - around.left) - t.width) / 2;
        LONG y = around.top + ((around.bottom - around.top) - t.height) / 2;
        // An owner near an edge does not push the dialog off the screen.
        x = std::max(screen.left, std::min<LONG>(x, screen.right - t.width));
        y = std::max(screen.top, std::min<LONG>(y, screen.bottom - t.height));
        rect = {x, y, x + t.width, y + t.height};
      } else if (p && !(t.style & DS_ABSALIGN)) {
        // The template's position counts from the owner's client area: 10, 20 with that area at
        // 100, 150 on the screen gives 110, 170.
        POINT origin = ClientOriginOnScreenLocked(*p);
        rect = {origin.x + t.x, origin.y + t.y, origin.x + t.x + t.width,
                origin.y + t.y + t.height};
      }
    }
  }
  // WS_VISIBLE is held back so that the dialog does not appear half built. The callback fills the
  // fields that just dialogs have.
  HWND dialog = CreateWindowInternal(Kind::kDialog, isMessageBox ? kClassMessageBox : kClassDialog,
                                     t.caption, t.style & ~WS_VISIBLE, t.exStyle, rect, p, child, 0,
                                     t.id, [&](UiWindow& w) {
                                       w.dlgProc = proc;
                                       w.modal = modal;
                                       w.isMessageBox = isMessageBox;
                                       w.messageBoxStyle = messageBoxStyle;
                                     });
  if (!dialog) return nullptr;
  for (size_t i = 0; i < t.controlCount; ++i) {
    HWND control = CreateControlInternal(dialog, t.controls[i]);
    // The class is checked as well, because the value 1 in the low bits means something else
    // elsewhere, such as ES_CENTER on an edit. The first default button of the template wins.
    if (control && (t.controls[i].style & BS_TYPEMASK) == BS_DEFPUSHBUTTON &&
        KindOfClass(t.controls[i].className) == Kind::kButton) {
      Model& model = GetModel();
      std::lock_guard<std::mutex> lock(model.mutex);
      if (UiWindow* w = FindLocked(dialog); w && !w->defaultId) w->defaultId = t.controls[i].id;
    }
  }
  HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
  // The proposed first control goes along as wParam. A procedure that answers FALSE has placed the
  // focus itself, and it is then left alone.
  LRESULT focusFirst = CallProc(dialog, WM_INITDIALOG, WPARAM(first), parameter);
  // The procedure may have destroyed the dialog while setting it up.
  if (!IsWindow(dialog)) return nullptr;
  bool visible = modal || (t.style & WS_VISIBLE);
  // A page that stays hidden does not pull the focus away from the window in use.
  if (focusFirst && (!child || visible)) {
    HWND target = first ? first : nullptr;
    if (target && IsWindow(target)) FocusAsDialog(target);
  }
  if (t.style & DS_SETFOREGROUND) SetForegroundWindow(dialog);
  // A modal dialog is shown by its loop once the owner is disabled.
  if (!modal) {
    if (visible) ShowWindow(dialog, SW_SHOW);
    AnnounceDialogShown(dialog);
  }
  return dialog;
}

// Marks the dialog as shown, then tells the listeners with the mutex released. The installed
// handler hears of top-level dialogs and not of pages.
void AnnounceDialogShown(HWND dialog) {
  bool top;
  WORD templateId;
  {
    Model& model = GetModel();
    std::lock_guard<std::mutex> lock(model.mutex);
    UiWindow* w = FindLocked(dialog);
    if (!w) return;
    w->shown = true;
    top = !w->isChild;
    templateId = w->templateId;
  }
  NotifyChanged(dialog, UiProperty::kDialogShown);
  UiDialogShownHandler handler = gpDialogShown.load();
  if (top && handler) handler(templateId, dialog);
}

UiDialogShownHandler GetDialogShownHandler() {
  return gpDialogShown.load();
}

// Disables the owner, shows the dialog and handles messages until the dialog is ended or gone,
// then undoes this and destroys the dialog. The result is the value given to EndDialog, or 0 if
// the loop stopped for another reason.
INT_PTR RunModalLoop(HWND dialog, HWND owner, int hookCode) {
  HWND previousFocus = GetFocus();
  // Remembers whether this loop disabled the owner. An owner that was disabled before, say by an
  // outer dialog, must stay so afterwards.
  bool disabledOwner = owner && IsWindowEnabled(owner);
  if (disabledOwner) EnableWindow(owner, FALSE);
  ShowWindow(dialog, SW_SHOW);
  AnnounceDialogShown(dialog);
  Model& model = GetModel();
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(model.mutex);
      // Tested before a message is taken, so a dialog that was already ended in WM_INITDIALOG does
      // not wait for input.
      UiWindow* w = FindLocked(dialog);
      if (!w || w->ended) break;
    }
    MSG message;
    // Another outcome than a message leads back to the test above. This is how an EndDialog from
    // another thread, which wakes the queue, gets noticed.
    if (NextMessage(&message, true, true, UINT64_MAX) != Next::kMessage) continue;
    if (message.message == WM_QUIT) {
      // WM_QUIT is meant for the whole thread, so it is posted again for the loop outside this
      // one.
      PostQuitMessage(int(message.wParam));
      break;
    }
    HandleLoopMessage(dialog, &message, hookCode);
  }
  INT_PTR result = 0;
  {
    std::lock_guard<std::mutex> lock(model.mutex);
    if (UiWindow* w = FindLocked(dialog); w && w->ended) result = w->result;
  }
  if (IsWindow(dialog)) ShowWindow(dialog, SW_HIDE);
  // The owner is enabled before it is brought forward and before the dialog is destroyed; a
  // disabled window could not take over the activation.
  if (disabledOwner) EnableWindow(owner, TRUE);
  if (owner && GetForegroundWindow() == dialog) SetForegroundWindow(owner);
  DestroyWindow(dialog);
  // The focus goes back last, when the owner can take it again, and just if that window still
  // exists.
  if (previousFocus && IsWindow(previousFocus)) SetFocusOnThread(previousFocus);
  return result;
}

// Calls the dialog procedure and turns its answer into a message result. A zero return means not
// handled, and the message goes on to DefDlgProcW.
LRESULT DialogWindowProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DLGPROC proc;
  LONG_PTR saved;
  Model& model = GetModel();
  {
    std::lock_guard<std::mutex> lock(model.mutex);
    UiWindow* w = FindLocked(dialog);
    if (!w) return 0;
    proc = w->dlgProc;
    // Messages can nest: while the procedure handles one, it may cause another to the same dialog.
    // The inner call starts from 0 and puts the outer value back at its end, so a DWLP_MSGRESULT
    // that was set earlier is not lost.
    saved = w->messageResult;
    w->messageResult = 0;
  }
  INT_PTR handled = proc ? proc(dialog, message, wParam, lParam) : FALSE;
  LONG_PTR answer = 0;
  {
    std::lock_guard<std::mutex> lock(model.mutex);
    // The procedure may have destroyed the dialog; the answer then stays 0.
    if (UiWindow* w = FindLocked(dialog)) {
      answer = w->messageResult;
      w->messageResult = saved;
    }
  }
  // For these messages the procedure's return value is itself the result, and DWLP_MSGRESULT is
  // not used.
  bool direct = message == WM_INITDIALOG ||
                (message >= WM_CTLCOLOREDIT && message <= WM_CTLCOLORSTATIC) ||
                message == 0x0132 /* WM_CTLCOLORMSGBOX */ ||
                message == 0x0039 /* WM_COMPAREITEM */ || message == 0x002E /* WM_VKEYTOITEM */ ||
                message == 0x002F /* WM_CHARTOITEM */ || message == 0x0037 /* WM_QUERYDRAGICON */;
  // Handed back even when 0, since CreateDialogInternal reads it as whether to set the focus.
  if (message == WM_INITDIALOG) return handled;
  if (handled) return direct ? LRESULT(handled) : answer;
  return DefDlgProcW(dialog, message, wParam, lParam);
}

// Returns true when the key was used up here and must not reach the control. The control is asked
// first through WM_GETDLGCODE and may claim all keys, Tab or the arrows for itself.
bool HandleDialogKeys(HWND dialog, MSG* message) {
  if (message->message != WM_KEYDOWN) return false;
  UINT key = UINT(message->wParam);
  if (key != VK_TAB && key != VK_RETURN && key != VK_ESCAPE && key != VK_LEFT && key != VK_RIGHT &&
      key != VK_UP && key != VK_DOWN)
    return false;
  LRESULT code = SendMessageW(message->hwnd, WM_GETDLGCODE, key, LPARAM(message));
  if (code & DLGC_WANTALLKEYS) return false;
  Model& model = GetModel();
  switch (key) {
    case VK_TAB: {
      if (code & DLGC_WANTTAB) return false;
      // The high bit of the key state means held down, which makes the value negative.
      bool previous = GetKeyState(VK_SHIFT) < 0;
      HWND focus = GetFocus();
      HWND next = GetNextDlgTabItem(dialog, focus, previous);
      if (next) FocusAsDialog(next);
      return true;
    }
    case VK_RETURN: {
      HWND focus = GetFocus();
      HWND target = nullptr;
      int id = IDOK;
      {
        std::lock_guard<std::mutex> lock(model.mutex);
        UiWindow* f = FindLocked(focus);
        UiWindow* d = FindLocked(dialog);
        if (!d) return true;
        if (f && IsPushButtonLocked(f) && CanTakeFocusLocked(f, d)) {
          target = f;
          id = f->id;
        }
      }
      if (target) {
        // A focused push button is pressed itself; its parent hears of it.
        SendMessageW(GetParent(target), WM_COMMAND, MAKEWPARAM(WORD(id), BN_CLICKED),
                     LPARAM(target));
        return true;
      }
      // Asked by message, so that a dialog procedure can give its own answer. Without a default
      // button the id stays IDOK.
      LRESULT defId = SendMessageW(dialog, DM_GETDEFID, 0, 0);
      if (HIWORD(defId) == DC_HASDEFID) id = LOWORD(defId);
      {
        std::lock_guard<std::mutex> lock(model.mutex);
        UiWindow* d = FindLocked(dialog);
        if (!d) return true;
        target = FindDeepLocked(d, id);
        // A disabled default button swallows the key. If no control has the id, the command is
        // still sent, with a null handle.
        if (UiWindow* t = FindLocked(target); t && !EffectivelyEnabledLocked(t)) return true;
      }
      SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(WORD(id), BN_CLICKED), LPARAM(target));
      return true;
    }
    case VK_ESCAPE: {
      HWND cancel;
      {
        std::lock_guard<std::mutex> lock(model.mutex);
        UiWindow* d = FindLocked(dialog);
        if (!d) return true;
        cancel = FindDeepLocked(d, IDCANCEL);
        // Escape follows the same rule: a disabled Cancel button blocks it, while a dialog without
        // one still receives IDCANCEL.
        if (UiWindow* c = FindLocked(cancel); c && !EffectivelyEnabledLocked(c)) return true;
      }
      SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), LPARAM(cancel));
      return true;
    }
    default: {
      if (code & DLGC_WANTARROWS) return false;
      HWND next = nullptr;
      bool autoRadio = false;
      {
        std::lock_guard<std::mutex> lock(model.mutex);
        UiWindow* f = FindLocked(message->hwnd);
        // Arrows move between buttons; for other kinds of control the key is left to the control.
        if (!f || f->kind != Kind::kButton) return false;
        UiWindow* n = NextInGroupLocked(f, key == VK_LEFT || key == VK_UP);
        if (n == f) return true;
        next = n;
        autoRadio = n->kind == Kind::kButton && (n->style & BS_TYPEMASK) == BS_AUTORADIOBUTTON;
      }
      SetFocusOnThread(next);
      // The click checks the radio, clears the others of its group and tells the parent, so moving
      // by arrow key also selects.
      if (autoRadio) SendMessageW(next, BM_CLICK, 0, 0);
      return true;
    }
  }
}

}  // namespace ui

using namespace ui;

INT_PTR DialogBoxIndirectParamW(const DialogTemplate* dialogTemplate, HWND owner, DLGPROC proc,
                                LPARAM parameter) {
  HWND top = nullptr;
  {
    Model& model = GetModel();
    std::lock_guard<std::mutex> lock(model.mutex);
    // The owner may be a control or a page. The top-level window above it is the one to disable
    // while the dialog runs.
    top = TopLevelLocked(FindLocked(owner));
  }
  if (dialogTemplate && (dialogTemplate->style & WS_CHILD)) return -1;
  HWND dialog = CreateDialogInternal(dialogTemplate, top, proc, parameter, true, false, 0);
  if (!dialog) return -1;
  return RunModalLoop(dialog, top, MSGF_DIALOGBOX);
}

HWND CreateDialogIndirectParamW(const DialogTemplate* dialogTemplate, HWND parent, DLGPROC proc,
                                LPARAM parameter) {
  return CreateDialogInternal(dialogTemplate, parent, proc, parameter, false, false, 0);
}

// Marks the dialog and wakes its queue but destroys nothing: a modal dialog is destroyed by its
// loop, while a modeless one is just hidden here. Returns FALSE for a window that is not a dialog.
BOOL EndDialog(HWND dialog, INT_PTR result) {
  bool hideNow;
  {
    Model& model = GetModel();
    std::lock_guard<std::mutex> lock(model.mutex);
    UiWindow* w = FindLocked(dialog);
    if (!w || w->kind != Kind::kDialog) return FALSE;
    w->ended = true;
    w->result = result;
    WakeLocked(*w->queue);
    // A modal dialog ended from another thread is hidden by its own loop.
    hideNow = !w->modal || IsOwnerThread(w);
  }
  BumpChange();
  if (hideNow) ShowWindow(dialog, SW_HIDE);
  return TRUE;
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  Model& model = GetModel();
  std::lock_guard<std::mutex> lock(model.mutex);
  UiWindow* d = FindLocked(dialog);
  if (!d) return nullptr;
  std::vector<UiWindow*> order = TabOrderLocked(d);
  if (order.empty()) return nullptr;
  UiWindow* c = FindLocked(control);
  auto at = c ? std::find(order.begin(), order.end(), c) : order.end();
  size_t count = order.size();
  // Without a known control the start is chosen so that the first step lands on an end of the
  // list. With 3 controls, forward starts at 2 and steps to (2 + 1) % 3 = 0, backward starts at 0
  // and steps to (0 + 3 - 1) % 3 = 2.
  size_t start = at == order.end() ? (previous ? 0 : count - 1) : size_t(at - order.begin());
  // Runs up to count, so the control itself is tried last and is the answer when it is the one tab
  // stop.
  for (size_t step = 1; step <= count; ++step) {
    size_t i = previous ? (start + count - step) % count : (start + step) % count;
    UiWindow* candidate = order[i];
    if (!(candidate->style & WS_TABSTOP) || !CanTakeFocusLocked(candidate, d)) continue;
    // Tabbing into a radio group lands on its checked radio, even if another member of the group
    // has the tab stop.
    return CheckedOfGroupLocked(candidate);
  }
  return nullptr;
}

LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  Model& model = GetModel();
  switch (message) {
    case WM_CLOSE: {
      HWND cancel = GetDlgItem(dialog, IDCANCEL);
      if (cancel && !IsWindowEnabled(cancel)) return 0;
      // Posted, so WM_CLOSE has returned before the command ends the dialog. A disabled Cancel
      // button blocks closing.
      PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), LPARAM(cancel));
      return 0;
    }
    case DM_GETDEFID: {
      std::lock_guard<std::mutex> lock(model.mutex);
      UiWindow* w = FindLocked(dialog);
      return w && w->defaultId ? MAKELRESULT(WORD(w->defaultId), DC_HASDEFID) : 0;
    }
    // Stores the new id and moves the default look from the old button to the new one. The id is
    // kept even when no button with it is found.
    case DM_SETDEFID: {
      int old;
      HWND oldButton, newButton;
      {
        std::lock_guard<std::mutex> lock(model.mutex);
        UiWindow* w = FindLocked(dialog);
        if (!w) return FALSE;
        old = w->defaultId;
        w->defaultId = int(wParam);
        oldButton = old ? FindDeepLocked(w, old) : nullptr;
        newButton = FindDeepLocked(w, int(wParam));
        // Leaves out owner-drawn buttons, because writing a push button type into their style
        // would remove BS_OWNERDRAW.
        auto pushLike = [](HWND b) {
          UiWindow* x = FindLocked(b);
          return x && x->kind == Kind::kButton &&
                 ((x->style & BS_TYPEMASK) == BS_PUSHBUTTON ||
                  (x->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
        };
        if (!pushLike(oldButton)) oldButton = nullptr;
        if (!pushLike(newButton)) newButton = nullptr;
      }
      if (oldButton && oldButton != newButton) SetButtonStyle(oldButton, BS_PUSHBUTTON);
      if (newButton) SetButtonStyle(newButton, BS_DEFPUSHBUTTON);
      NotifyChanged(dialog, UiProperty::kDefaultButton);
      return TRUE;
    }
    case WM_NEXTDLGCTL: {
      // With lParam set, wParam is the control to focus; otherwise it is the direction, non-zero
      // for backward.
      HWND target = lParam ? reinterpret_cast<HWND>(wParam)
                           : GetNextDlgTabItem(dialog, GetFocus(), wParam != 0);
      if (target) FocusAsDialog(target);
      return 0;
    }
    case WM_SETFOCUS: {
      HWND target = nullptr;
      {
        std::lock_guard<std::mutex> lock(model.mutex);
        UiWindow* w = FindLocked(dialog);
        if (!w) return 0;
        // A dialog passes the focus on to the control that had it last. The walk up the parents
        // confirms that this window still belongs to the dialog; otherwise the first tab stop is
        // taken.
        UiWindow* last = FindLocked(w->lastFocus);
        if (last && last != w) {
          for (UiWindow* x = last; x && x->isChild; x = x->parent)
            if (x->parent == w) target = last;
        }
      }
      if (!target) target = GetNextDlgTabItem(dialog, nullptr, FALSE);
      // Sets the plain focus and not FocusAsDialog, so the selection in an edit stays as the user
      // left it.
      if (target) SetFocusOnThread(target);
      return 0;
    }
    case WM_SYSCOMMAND:
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
    case WM_SETFONT:
    case WM_GETFONT:
    case WM_PAINT:
    case WM_ERASEBKGND:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
      return DefWindowProcW(dialog, message, wParam, lParam);
    default:
      return 0;
  }
}

UiDialogShownHandler SetDialogShownHandler(UiDialogShownHandler handler) {
  // Installs the message box handler as well, so setting this handler has that second effect even
  // when null is passed. The former handler is returned, which lets a caller put it back.
  InstallMessageBoxHandler();
  return gpDialogShown.exchange(handler);
}
