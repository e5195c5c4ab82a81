// Single-line and multi-line edits: typing with limit, digits-only, read-only and password, caret
// and selection, EN_ notifications.
#include <algorithm>

#include "platform/ui/ui_internal.h"

namespace ui {

namespace {

// Runs edit controls over the text, caret and selection held in the shared UiWindow model. Typing,
// deletion and EM_REPLACESEL go through one replacement routine that works under the model's mutex
// and reports what became of the request. The caller then releases the lock and turns that result
// into property notifications and EN_ or CBN_ commands. EditTypeChar can also type for a combo
// box: its comboEdit flag switches off the ES_ style checks and selects the CBN_ codes.
enum class Change { kNone, kChanged, kFull };

// Replaces the selection by `insert` (cut to the limit when `cut`, else refused when it does
// not fit). REQUIRES: the model's lock.
Change ReplaceSelectionLocked(UiWindow& w, std::u16string insert, bool cut) {
  int length = int(w.text.size());
  // The selection ends may come in either order or lie outside the text, so both are sorted and
  // clamped before they serve as offsets.
  int start = std::clamp(std::min(w.selectionStart, w.selectionEnd), 0, length);
  int end = std::clamp(std::max(w.selectionStart, w.selectionEnd), 0, length);
  // Selected characters count as already gone: with a limit of 10, a text of 10 and 3 selected,
  // room is 3.
  int room = w.textLimit - (length - (end - start));
  bool full = false;
  if (!insert.empty() && int(insert.size()) > room) {
    // A refusal leaves text and selection untouched. With `cut`, at least one unit must fit, and
    // the shortened insert is then reported as kChanged.
    if (!cut || room <= 0) return Change::kFull;
    insert.resize(size_t(std::max(0, room)));
    full = true;
  }
  // Nothing to remove and nothing to add: the modified flag stays as it was and callers send no
  // notifications.
  if (insert.empty() && start == end) return full ? Change::kFull : Change::kNone;
  w.text.replace(size_t(start), size_t(end - start), insert);
  w.caret = start + int(insert.size());
  // The old selection no longer exists, so it collapses to the caret behind the inserted text.
  w.selectionStart = w.selectionEnd = w.caret;
  w.modified = true;
  return Change::kChanged;
}

// Must run without the model's lock: the mutex is not recursive, so a parent handler that sent a
// message back to this edit would deadlock. The update code goes out before the change code.
void AnnounceChange(HWND window, bool comboEdit) {
  NotifyChanged(window, UiProperty::kText);
  NotifyChanged(window, UiProperty::kCaret);
  NotifyParentCommand(window, comboEdit ? CBN_EDITUPDATE : EN_UPDATE);
  NotifyParentCommand(window, comboEdit ? CBN_EDITCHANGE : EN_CHANGE);
}

// The up-down control whose buddy is this edit and that takes arrow keys, or null.
HWND ArrowBuddyOf(HWND edit) {
  Model& model = GetModel();
  std::lock_guard<std::mutex> lock(model.mutex);
  UiWindow* w = FindLocked(edit);
  if (!w || !w->parent) return nullptr;
  // Only windows under the same parent are searched, and the first match wins.
  for (UiWindow* sibling : w->parent->children)
    if (sibling->kind == Kind::kUpDown && sibling->buddy == w && (sibling->style & UDS_ARROWKEYS))
      return sibling;
  return nullptr;
}

void MoveCaret(HWND window, UINT key, bool extend) {
  {
    Model& model = GetModel();
    std::lock_guard<std::mutex> lock(model.mutex);
    UiWindow* w = FindLocked(window);
    if (!w) return;
    int length = int(w->text.size());
    // The anchor is the selection end opposite the caret: for 2..5 it is 2 when the caret is at 5,
    // and 5 when the caret is at 2.
    int anchor = w->caret == w->selectionStart ? w->selectionEnd : w->selectionStart;
    int caret = w->caret;
    bool selection = w->selectionStart != w->selectionEnd;
    switch (key) {
      case VK_LEFT:
        // Without Shift, an arrow collapses an existing selection to its edge instead of stepping:
        // from 2..5, Left gives 2 and Right gives 5.
        caret = !extend && selection ? std::min(w->selectionStart, w->selectionEnd) : caret - 1;
        break;
      case VK_RIGHT:
        caret = !extend && selection ? std::max(w->selectionStart, w->selectionEnd) : caret + 1;
        break;
      case VK_HOME:
        caret = 0;
        break;
      case VK_END:
        caret = length;
        break;
      default:
        // Keys that do not move the caret leave here, before the notification below.
        return;
    }
    // Left at 0 yields -1 and Right at the end yields length + 1; both are pulled back.
    caret = std::clamp(caret, 0, length);
    w->caret = caret;
    if (!extend) anchor = caret;
    // The ends are stored in order, and the caret's place tells which one moves. Shift+Left from 5
    // gives 4..5 with the caret at 4, so the next step finds anchor 5.
    w->selectionStart = std::min(anchor, caret);
    w->selectionEnd = std::max(anchor, caret);
  }
  NotifyChanged(window, UiProperty::kCaret);
}

}  // namespace

// Returns true only if the text changed. The result is worked out under the lock and announced
// after it is released.
bool EditTypeChar(HWND window, WCHAR ch, bool comboEdit) {
  Change change;
  {
    Model& model = GetModel();
    std::lock_guard<std::mutex> lock(model.mutex);
    UiWindow* w = FindLocked(window);
    if (!w) return false;
    DWORD style = w->style;
    bool multiline = !comboEdit && (style & ES_MULTILINE);
    if (!comboEdit && (style & ES_READONLY)) return false;
    if (ch == u'\b') {
      if (w->selectionStart == w->selectionEnd) {
        if (w->caret <= 0) return false;
        // Backspace without a selection selects the character before the caret, so the common
        // replacement routine removes it: caret 3 selects 2..3.
        w->selectionStart = w->caret - 1;
        w->selectionEnd = w->caret;
      }
      change = ReplaceSelectionLocked(*w, u"", false);
    } else if (ch == u'\r') {
      if (!multiline || !(style & ES_WANTRETURN)) return false;
      // A line break takes two units of the limit and goes in whole or not at all.
      change = ReplaceSelectionLocked(*w, u"\r\n", false);
    } else {
      // Control characters such as Tab and Escape are not text and are dropped.
      if (ch < 0x20) return false;
      if (!comboEdit && (style & ES_NUMBER) && (ch < u'0' || ch > u'9')) return false;
      // Only ASCII letters change case: 'a' (0x61) less 0x20 is 'A' (0x41).
      if (!comboEdit && (style & ES_UPPERCASE) && ch >= u'a' && ch <= u'z') ch = WCHAR(ch - 0x20);
      if (!comboEdit && (style & ES_LOWERCASE) && ch >= u'A' && ch <= u'Z') ch = WCHAR(ch + 0x20);
      change = ReplaceSelectionLocked(*w, std::u16string(1, ch), false);
    }
  }
  // A character refused for lack of room is reported with EN_MAXTEXT alone, without update or
  // change codes.
  if (change == Change::kFull && !comboEdit) NotifyParentCommand(window, EN_MAXTEXT);
  if (change != Change::kChanged) return false;
  AnnounceChange(window, comboEdit);
  return true;
}

LRESULT EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Model& model = GetModel();
  switch (message) {
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      const MSG* key = reinterpret_cast<const MSG*>(lParam);
      DWORD style = DWORD(GetWindowLongPtrW(window, GWL_STYLE));
      // Enter is claimed only by a multi-line edit with ES_WANTRETURN; otherwise the dialog keeps
      // it for its default button.
      if (key && key->message == WM_KEYDOWN && key->wParam == VK_RETURN && (style & ES_MULTILINE) &&
          (style & ES_WANTRETURN))
        code |= DLGC_WANTALLKEYS;
      return code;
    }
    case WM_CHAR:
      EditTypeChar(window, WCHAR(wParam), false);
      return 0;
    case WM_KEYDOWN: {
      if (wParam == VK_UP || wParam == VK_DOWN) {
        // ArrowBuddyOf has released the lock by the time the spin message is sent.
        if (HWND upDown = ArrowBuddyOf(window))
          SendMessageW(upDown, kUserSpin, WPARAM(wParam == VK_UP ? 1 : -1), 0);
        return 0;
      }
      if (wParam == VK_DELETE) {
        Change change = Change::kNone;
        {
          std::lock_guard<std::mutex> lock(model.mutex);
          UiWindow* w = FindLocked(window);
          if (!w || (w->style & ES_READONLY)) return 0;
          if (w->selectionStart == w->selectionEnd) {
            if (w->caret >= int(w->text.size())) return 0;
            // Delete mirrors Backspace: with no selection it selects the character after the
            // caret, and at the end of the text it does nothing.
            w->selectionStart = w->caret;
            w->selectionEnd = w->caret + 1;
          }
          change = ReplaceSelectionLocked(*w, u"", false);
        }
        if (change == Change::kChanged) AnnounceChange(window, false);
        return 0;
      }
      // GetKeyState is negative while the key is held down.
      MoveCaret(window, UINT(wParam), GetKeyState(VK_SHIFT) < 0);
      return 0;
    }
    case WM_SETTEXT: {
      DefWindowProcW(window, message, wParam, lParam);
      bool multiline;
      {
        std::lock_guard<std::mutex> lock(model.mutex);
        UiWindow* w = FindLocked(window);
        if (!w) return FALSE;
        // The old offsets belonged to the replaced text, and text set by the program does not
        // count as a user's modification.
        w->caret = w->selectionStart = w->selectionEnd = 0;
        w->modified = false;
        multiline = (w->style & ES_MULTILINE) != 0;
      }
      NotifyChanged(window, UiProperty::kCaret);
      // As on Windows, a multi-line edit sends no EN_UPDATE or EN_CHANGE for WM_SETTEXT.
      if (!multiline) {
        NotifyParentCommand(window, EN_UPDATE);
        NotifyParentCommand(window, EN_CHANGE);
      }
      return TRUE;
    }
    case EM_SETSEL: {
      {
        std::lock_guard<std::mutex> lock(model.mutex);
        UiWindow* w = FindLocked(window);
        if (!w) return 0;
        int length = int(w->text.size());
        int start = int(intptr_t(wParam)), end = int(lParam);
        // A start of -1 only drops the selection; the caret stays.
        if (start == -1) {
          w->selectionStart = w->selectionEnd = w->caret;
        } else {
          // A negative or too large end means the end of the text, so 0 and -1 select everything.
          if (end < 0 || end > length) end = length;
          start = std::clamp(start, 0, length);
          // The caret goes to the given end even if it lies before the start: 5 and 2 give the
          // selection 2..5 with the caret at 2.
          w->caret = end;
          w->selectionStart = std::min(start, end);
          w->selectionEnd = std::max(start, end);
        }
      }
      NotifyChanged(window, UiProperty::kCaret);
      return 0;
    }
    case EM_GETSEL: {
      std::lock_guard<std::mutex> lock(model.mutex);
      UiWindow* w = FindLocked(window);
      if (!w) return 0;
      // Either pointer may be null. They receive the full offsets, while the return value has 16
      // bits for each and is capped at 0xFFFF.
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = DWORD(w->selectionStart);
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = DWORD(w->selectionEnd);
      return MAKELRESULT(WORD(std::min(w->selectionStart, 0xFFFF)),
                         WORD(std::min(w->selectionEnd, 0xFFFF)));
    }
    case EM_REPLACESEL: {
      Change change;
      {
        std::lock_guard<std::mutex> lock(model.mutex);
        UiWindow* w = FindLocked(window);
        if (!w) return 0;
        // Text beyond the limit is cut rather than refused, and ES_READONLY is not consulted, so
        // the program can still write to a read-only edit.
        change = ReplaceSelectionLocked(*w, FromPointer(reinterpret_cast<LPCWSTR>(lParam)), true);
      }
      if (change == Change::kChanged) AnnounceChange(window, false);
      return 0;
    }
    case EM_LIMITTEXT: {
      {
        std::lock_guard<std::mutex> lock(model.mutex);
        UiWindow* w = FindLocked(window);
        if (!w) return 0;
        // Zero asks for the largest limit. Text that is already longer stays as it is.
        w->textLimit = wParam ? int(std::min<WPARAM>(wParam, 0x7FFFFFFE)) : 0x7FFFFFFE;
      }
      NotifyChanged(window, UiProperty::kLimit);
      return 0;
    }
    case EM_GETLIMITTEXT: {
      std::lock_guard<std::mutex> lock(model.mutex);
      UiWindow* w = FindLocked(window);
      return w ? w->textLimit : 0;
    }
    case EM_SETREADONLY: {
      {
        std::lock_guard<std::mutex> lock(model.mutex);
        UiWindow* w = FindLocked(window);
        if (!w) return FALSE;
        // The state lives in the style bit, which typing and Delete test.
        w->style = wParam ? (w->style | ES_READONLY) : (w->style & ~ES_READONLY);
      }
      NotifyChanged(window, UiProperty::kLimit);
      return TRUE;
    }
    case EM_SETPASSWORDCHAR: {
      {
        std::lock_guard<std::mutex> lock(model.mutex);
        UiWindow* w = FindLocked(window);
        if (!w) return 0;
        w->passwordChar = WCHAR(wParam);
        // The ES_PASSWORD bit follows the character: zero clears both.
        w->style = wParam ? (w->style | ES_PASSWORD) : (w->style & ~ES_PASSWORD);
      }
      NotifyChanged(window, UiProperty::kLimit);
      return 0;
    }
    case EM_GETPASSWORDCHAR: {
      std::lock_guard<std::mutex> lock(model.mutex);
      UiWindow* w = FindLocked(window);
      return w ? w->passwordChar : 0;
    }
    case EM_GETMODIFY: {
      std::lock_guard<std::mutex> lock(model.mutex);
      UiWindow* w = FindLocked(window);
      return w && w->modified;
    }
    case EM_SETMODIFY: {
      std::lock_guard<std::mutex> lock(model.mutex);
      if (UiWindow* w = FindLocked(window)) w->modified = wParam != 0;
      return 0;
    }
    case WM_LBUTTONDOWN: {
      SetFocusOnThread(window);
      {
        std::lock_guard<std::mutex> lock(model.mutex);
        UiWindow* w = FindLocked(window);
        if (!w) return 0;
        // The click position is not consulted: the caret goes behind the last character and the
        // selection is dropped.
        w->caret = w->selectionStart = w->selectionEnd = int(w->text.size());
      }
      NotifyChanged(window, UiProperty::kCaret);
      return 0;
    }
    case WM_LBUTTONDBLCLK:
      SendMessageW(window, EM_SETSEL, 0, -1);
      return 0;
    case WM_SETFOCUS:
      NotifyParentCommand(window, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      NotifyParentCommand(window, EN_KILLFOCUS);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace ui
