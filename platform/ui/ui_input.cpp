// Injected input: each UiInput becomes the key, character and mouse messages (and the few
// actions without a message of their own) that a person's input would make.
#include <algorithm>

#include "platform/ui/ui_internal.h"

namespace ui {

namespace {

// The key that types a character, and whether Shift is down for it.
UINT KeyForChar(char16_t c, bool* shift) {
  *shift = false;
  if (c >= u'a' && c <= u'z') return UINT(c - u'a' + 'A');
  if (c >= u'A' && c <= u'Z') {
    *shift = true;
    // A letter's virtual-key code is its uppercase ASCII code, so u'b' and u'B' both give 'B' and
    // differ only in the Shift flag.
    return UINT(c);
  }
  if (c >= u'0' && c <= u'9') return UINT(c);
  switch (c) {
    case u' ':
      return VK_SPACE;
    case u'.':
      return VK_OEM_PERIOD;
    case u',':
      return VK_OEM_COMMA;
    case u'-':
      return VK_OEM_MINUS;
    case u'\b':
      return VK_BACK;
    case u'\t':
      return VK_TAB;
    case u'\r':
    // Both line ends are typed with the Return key; ExpandInputLocked also turns the character of
    // '\n' into '\r', as that key sends it.
    case u'\n':
      return VK_RETURN;
    default:
      // Any other character has no key here and goes as VK_PACKET, with the character itself
      // carried in the message's lParam.
      return VK_PACKET;
  }
}

// The character a key types, or 0.
char16_t CharForKey(UINT key, UINT modifiers) {
  bool shift = (modifiers & MK_SHIFT) != 0;
  if (key >= 'A' && key <= 'Z') return char16_t(shift ? key : key - 'A' + 'a');
  // With Shift down a digit key falls through to the switch and gives 0, so no character message
  // follows it.
  if (key >= '0' && key <= '9' && !shift) return char16_t(key);
  if (key >= VK_NUMPAD0 && key <= VK_NUMPAD0 + 9) return char16_t(u'0' + (key - VK_NUMPAD0));
  switch (key) {
    case VK_SPACE:
      return u' ';
    case VK_OEM_PERIOD:
    case VK_DECIMAL:
      return u'.';
    case VK_OEM_COMMA:
      return u',';
    case VK_OEM_MINUS:
      return u'-';
    case VK_BACK:
      return u'\b';
    case VK_TAB:
      return u'\t';
    case VK_RETURN:
      return u'\r';
    case VK_ESCAPE:
      return 0x1B;
    default:
      return 0;
  }
}

// A point inside a list-view row, scrolling it into view.
POINT RowPointLocked(UiWindow& list, int row) {
  int header = ListHeaderHeightLocked(list);
  // At least 1, since the height divides below.
  int height = std::max(1, ListRowHeightLocked(list));
  RECT offsets = ClientOffsetsLocked(list);
  int client = list.rect.bottom - list.rect.top - offsets.top - offsets.bottom;
  // At least one row counts as visible even when the list is lower than a row; with 0 the scroll
  // below would set topIndex to row + 1 and push the row off the top.
  int perPage = std::max(1, (client - header) / height);
  // Scrolls by the least amount. With a header of 20, rows of 16 and a client height of 100,
  // perPage is 5; row 7 from topIndex 0 sets topIndex to 3, and the point's y is 20 + 4 * 16 + 8 =
  // 92. A row out of range leaves the scroll position alone.
  if (row >= 0 && row < int(list.rows.size())) {
    if (row < list.topIndex) list.topIndex = row;
    if (row >= list.topIndex + perPage) list.topIndex = row - perPage + 1;
  }
  return POINT{2, header + (row - list.topIndex) * height + height / 2};
}

}  // namespace

// Turns one input into a list of small steps and puts them at the front of the thread's queue.
// Nothing is sent from here: the steps run after this call returns, so their lambdas capture the
// window handle and plain values by copy, never the UiWindow pointer, which may be gone by then.
void ExpandInputLocked(ThreadQueue& queue, const QueuedItem& item) {
  UiWindow* w = FindLocked(item.target);
  // A window that no longer exists drops the input.
  if (!w) return;
  HWND target = item.target;
  const UiInput& input = item.input;
  UINT modifiers = input.modifiers;
  // For a dialog or top-level window, typing and key presses leave the focus where it is.
  bool control = w->isChild && w->kind != Kind::kDialog;
  bool usable = EffectivelyEnabledLocked(w) && EffectivelyVisibleLocked(w);
  std::vector<QueuedItem> steps;
  auto action = [&](std::function<void()> call) {
    QueuedItem step;
    step.type = QueuedItem::kAction;
    step.target = target;
    step.action = std::move(call);
    steps.push_back(std::move(step));
  };
  auto mouse = [&](UINT message, POINT point, UINT keys) {
    QueuedItem step;
    step.type = QueuedItem::kMouseStep;
    // The wParam holds the buttons still down after the event, so the release has no button bit: a
    // Shift click sends 0x5 down and 0x4 up.
    WPARAM buttons = message == WM_LBUTTONUP ? 0 : 0x1 /* MK_LBUTTON */;
    step.msg =
        MSG{target, message, buttons | keys, MAKELPARAM(WORD(point.x), WORD(point.y)), 0, point};
    step.modifiers = keys;
    steps.push_back(std::move(step));
  };
  auto key = [&](UINT message, UINT virtualKey, UINT keys, char16_t packet) {
    QueuedItem step;
    step.type = QueuedItem::kKeyStep;
    // The low word is the repeat count 1; a release also sets bits 30 and 31 (was down, going up).
    // A packet's character sits in the high word, so pressing '!' (0x21) gives 0x00210001.
    LPARAM flags = 1 | (message == WM_KEYUP ? LPARAM(0xC0000000u) : 0) |
                   (virtualKey == VK_PACKET ? LPARAM(packet) << 16 : 0);
    step.msg = MSG{nullptr, message, virtualKey, flags, 0, {}};
    step.target = target;
    step.modifiers = keys;
    steps.push_back(std::move(step));
  };
  auto character = [&](char16_t c, UINT keys) {
    QueuedItem step;
    step.type = QueuedItem::kCharStep;
    step.msg = MSG{nullptr, WM_CHAR, WPARAM(c), 1, 0, {}};
    step.modifiers = keys;
    steps.push_back(std::move(step));
  };
  // Focus moves as a step of its own, queued ahead of the keys that rely on it.
  auto focus = [&] { action([target] { SetFocusOnThread(target); }); };
  // Typing into a field that has no focus yet starts at the end of its text, as after a click.
  auto focusToType = [&] {
    action([target] {
      // Checked when the step runs; a field that already has the focus keeps its caret and
      // selection, so typing goes in there.
      if (GetFocus() == target) return;
      SetFocusOnThread(target);
      int length = GetWindowTextLengthW(target);
      char16_t name[32] = {};
      GetClassNameW(target, name, 32);
      // Start and end both equal to the length make an empty selection at the end. A combo box
      // needs its own message, which packs both into one lParam; other windows are asked whether
      // they take EM_SETSEL.
      if (CompareNoCase(name, kClassComboBox) == 0)
        SendMessageW(target, CB_SETEDITSEL, 0, MAKELPARAM(WORD(length), WORD(length)));
      else if (SendMessageW(target, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
        SendMessageW(target, EM_SETSEL, WPARAM(length), length);
    });
  };
  switch (input.kind) {
    case UiInputKind::kClick:
    case UiInputKind::kToggle:
      // A disabled or hidden control is not filtered out here; the mouse steps are queued for it
      // all the same.
      if (!control) break;
      mouse(WM_LBUTTONDOWN, {1, 1}, modifiers);
      mouse(WM_LBUTTONUP, {1, 1}, modifiers);
      break;
    case UiInputKind::kDoubleClick:
      if (!control || !usable) break;
      if (w->kind == Kind::kListBox) {
        int index = input.index;
        action([target, index] { SendMessageW(target, kUserDblClk, WPARAM(index), 0); });
      } else {
        // RowPointLocked scrolls the list at once, so the point fits the scroll position that
        // results.
        POINT point = w->kind == Kind::kListView ? RowPointLocked(*w, input.index) : POINT{1, 1};
        // A double click is down, up, double-click, up; the second press arrives as
        // WM_LBUTTONDBLCLK in place of a second WM_LBUTTONDOWN.
        mouse(WM_LBUTTONDOWN, point, modifiers);
        mouse(WM_LBUTTONUP, point, modifiers);
        mouse(WM_LBUTTONDBLCLK, point, modifiers);
        mouse(WM_LBUTTONUP, point, modifiers);
      }
      break;
    case UiInputKind::kTypeText:
      if (control && !usable) break;
      if (control) focusToType();
      for (char16_t c : input.text) {
        bool shift;
        UINT virtualKey = KeyForChar(c, &shift);
        UINT keys = modifiers | (shift ? MK_SHIFT : 0);
        key(WM_KEYDOWN, virtualKey, keys, c);
        character(c == u'\n' ? u'\r' : c, keys);
        key(WM_KEYUP, virtualKey, keys, c);
      }
      break;
    case UiInputKind::kKeyPress: {
      if (control && !usable) break;
      if (control) focus();
      key(WM_KEYDOWN, input.virtualKey, modifiers, 0);
      char16_t c = CharForKey(input.virtualKey, modifiers);
      // With Control down no character follows, so Ctrl+C gives a key down and a key up alone; the
      // same goes for keys that CharForKey maps to 0.
      if (c && !(modifiers & MK_CONTROL)) character(c, modifiers);
      key(WM_KEYUP, input.virtualKey, modifiers, 0);
      break;
    }
    case UiInputKind::kSelectItem:
      if (!usable) break;
      // A list view is selected through real mouse messages, so Shift and Control travel in their
      // wParam; the other kinds get the index and modifiers in one message.
      if (w->kind == Kind::kListView) {
        POINT point = RowPointLocked(*w, input.index);
        mouse(WM_LBUTTONDOWN, point, modifiers);
        mouse(WM_LBUTTONUP, point, modifiers);
      } else if (w->kind == Kind::kListBox || w->kind == Kind::kComboBox || w->kind == Kind::kTab) {
        int index = input.index;
        action([target, index, modifiers] {
          SendMessageW(target, kUserSelect, WPARAM(index), modifiers);
        });
      }
      break;
    case UiInputKind::kColumnClick: {
      if (!usable || w->kind != Kind::kListView || ListHeaderHeightLocked(*w) == 0) break;
      if (input.index < 0 || input.index >= int(w->columns.size())) break;
      // One pixel inside the column: with widths 80, 60 and 100, index 2 gives x = 1 + 80 + 60 =
      // 141. The y of 1 lies in the header, whose height was checked above.
      int x = 1;
      for (int i = 0; i < input.index; ++i) x += w->columns[size_t(i)].width;
      mouse(WM_LBUTTONDOWN, {x, 1}, modifiers);
      mouse(WM_LBUTTONUP, {x, 1}, modifiers);
      break;
    }
    case UiInputKind::kSpin:
      if (!usable || w->kind != Kind::kUpDown) break;
      {
        int delta = input.index;
        // Widening through intptr_t keeps the sign, so a delta of -1 can be read back from the
        // WPARAM as -1.
        action([target, delta] { SendMessageW(target, kUserSpin, WPARAM(intptr_t(delta)), 0); });
      }
      break;
    case UiInputKind::kClose:
      if (w->isChild) break;
      action([target] {
        bool allowed;
        {
          // The state is read when the step runs, since earlier steps may have changed it. The
          // mutex is not recursive, so it is released before SendMessageW runs window code that
          // may lock it again.
          Model& model = GetModel();
          std::lock_guard<std::mutex> lock(model.mutex);
          UiWindow* t = FindLocked(target);
          allowed = t && !t->closeRemoved && t->enabled && t->visible;
        }
        if (allowed) SendMessageW(target, WM_SYSCOMMAND, SC_CLOSE, 0);
      });
      break;
    case UiInputKind::kSetFocus:
      if (usable) focus();
      break;
  }
  // Going in front keeps one input's steps together and ahead of what was already posted: [A, B]
  // becomes [down, up, A, B].
  queue.posted.insert(queue.posted.begin(), std::make_move_iterator(steps.begin()),
                      std::make_move_iterator(steps.end()));
}

}  // namespace ui
