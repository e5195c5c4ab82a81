// Up-down controls: range, position, the buddy field that shows the number, UDN_DELTAPOS.
#include <algorithm>

#include "platform/ui/ui_internal.h"

namespace ui {

namespace {

// The number as the buddy shows it: thousands separated unless UDS_NOTHOUSANDS.
std::u16string FormatPosition(int position, bool thousands) {
  // Negation happens in long long because the magnitude of the lowest int doesn't fit in an int.
  // The sign is put back last, so the grouping below counts digits only.
  std::u16string digits = FormatDecimal(position < 0 ? -(long long)position : position);
  // Working from the right keeps the remaining insert positions valid: 1234567 becomes 1234,567 at
  // 4, then 1,234,567 at 1. Stopping at 0 keeps 123 from getting a leading comma.
  if (thousands)
    for (int at = int(digits.size()) - 3; at > 0; at -= 3) digits.insert(size_t(at), 1, u',');
  return position < 0 ? u"-" + digits : digits;
}

// Reverses FormatPosition, but skips commas wherever they stand, so 1,2,3 reads as 123. On failure
// *value is left untouched.
bool ParsePosition(const std::u16string& text, int* value) {
  size_t at = 0;
  while (at < text.size() && text[at] == u' ') ++at;
  bool negative = at < text.size() && text[at] == u'-';
  if (negative) ++at;
  long long number = 0;
  bool digits = false;
  for (; at < text.size(); ++at) {
    char16_t c = text[at];
    if (c == u',') continue;
    if (c < u'0' || c > u'9') break;
    number = number * 10 + (c - u'0');
    // Tested after each digit, so number can't overflow however long the text is. The limit
    // applies to the magnitude, before the sign.
    if (number > 0x7FFFFFFF) return false;
    digits = true;
  }
  while (at < text.size() && text[at] == u' ') ++at;
  // Refuses text without a digit, such as a lone minus, and text with anything but spaces after
  // the number, such as 12a.
  if (!digits || at != text.size()) return false;
  *value = int(negative ? -number : number);
  return true;
}

// The caller must hold model.mutex. The range may run backwards, and std::clamp needs its bounds
// in order: with lower 100 and upper 0, position 120 becomes 100.
int ClampLocked(const UiWindow& w, int position) {
  return std::clamp(position, std::min(w.rangeLower, w.rangeUpper),
                    std::max(w.rangeLower, w.rangeUpper));
}

// Shows the position in the buddy when the control sets its number.
void UpdateBuddy(HWND upDown) {
  HWND buddy = nullptr;
  std::u16string text;
  {
    Model& model = GetModel();
    std::lock_guard<std::mutex> lock(model.mutex);
    UiWindow* w = FindLocked(upDown);
    if (!w || !(w->style & UDS_SETBUDDYINT) || !FindLocked(w->buddy)) return;
    buddy = w->buddy;
    text = FormatPosition(w->position, !(w->style & UDS_NOTHOUSANDS));
  }
  // Done after the lock is released, since a text change reaches observers, which must not be
  // called with the lock held.
  SetWindowTextW(buddy, text.c_str());
}

// Takes the buddy's number as the position; false when it holds none.
bool ReadBuddy(HWND upDown) {
  HWND buddy = nullptr;
  {
    Model& model = GetModel();
    std::lock_guard<std::mutex> lock(model.mutex);
    UiWindow* w = FindLocked(upDown);
    // With no buddy to read, the stored position stands and counts as good; false is kept for text
    // that isn't a number.
    if (!w || !(w->style & UDS_SETBUDDYINT) || !FindLocked(w->buddy)) return true;
    buddy = w->buddy;
  }
  // One extra place for the terminator; the resize then cuts the string to the characters really
  // copied.
  std::u16string text(size_t(GetWindowTextLengthW(buddy)) + 1, u'\0');
  text.resize(size_t(GetWindowTextW(buddy, text.data(), int(text.size()))));
  int value;
  if (!ParsePosition(text, &value)) return false;
  Model& model = GetModel();
  std::lock_guard<std::mutex> lock(model.mutex);
  // Looked up again because the lock was free while the text was read. The clamped value is stored
  // without rewriting the buddy's text.
  if (UiWindow* w = FindLocked(upDown)) w->position = ClampLocked(*w, value);
  return true;
}

// Puts the control at the buddy's right (or left) edge and makes the buddy narrower.
void AlignToBuddy(HWND upDown) {
  HWND buddy;
  RECT buddyRect, own;
  DWORD style;
  {
    Model& model = GetModel();
    std::lock_guard<std::mutex> lock(model.mutex);
    UiWindow* w = FindLocked(upDown);
    UiWindow* b = w ? FindLocked(w->buddy) : nullptr;
    // The rectangles are relative to the parent's client area, so they can be combined only when
    // both windows share a parent.
    if (!b || !(w->style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) || b->parent != w->parent) return;
    buddy = b;
    buddyRect = b->rect;
    own = w->rect;
    style = w->style;
  }
  int width = own.right - own.left;
  if (style & UDS_ALIGNRIGHT) {
    // Both moves use the rectangles copied above. With a buddy from 10 to 110 and a width of 16,
    // the control starts at 94 and the buddy shrinks to 84, ending there.
    MoveWindow(upDown, buddyRect.right - width, buddyRect.top, width,
               buddyRect.bottom - buddyRect.top, TRUE);
    MoveWindow(buddy, buddyRect.left, buddyRect.top, buddyRect.right - buddyRect.left - width,
               buddyRect.bottom - buddyRect.top, TRUE);
  } else {
    MoveWindow(upDown, buddyRect.left, buddyRect.top, width, buddyRect.bottom - buddyRect.top,
               TRUE);
    MoveWindow(buddy, buddyRect.left + width, buddyRect.top,
               buddyRect.right - buddyRect.left - width, buddyRect.bottom - buddyRect.top, TRUE);
  }
}

// Returns the position stored before the call. Observers are told after the buddy is updated, even
// when clamping leaves the position unchanged.
LRESULT SetPosition(HWND upDown, int position) {
  int old;
  {
    Model& model = GetModel();
    std::lock_guard<std::mutex> lock(model.mutex);
    UiWindow* w = FindLocked(upDown);
    if (!w) return 0;
    old = w->position;
    w->position = ClampLocked(*w, position);
  }
  UpdateBuddy(upDown);
  NotifyChanged(upDown, UiProperty::kUpDown);
  return old;
}

// An arrow pressed: the parent may change or refuse the step; then the new position is shown
// and reported as a scroll.
void Spin(HWND upDown, int delta) {
  // A number typed into the buddy becomes the starting point; unreadable text leaves the stored
  // position as the start.
  ReadBuddy(upDown);
  NMUPDOWN change{};
  bool horizontal;
  bool wrap;
  int lower, upper;
  {
    Model& model = GetModel();
    std::lock_guard<std::mutex> lock(model.mutex);
    UiWindow* w = FindLocked(upDown);
    if (!w || !EffectivelyEnabledLocked(w)) return;
    change.iPos = w->position;
    // A positive delta means towards rangeUpper. With lower 100 and upper 0, a delta of +1 becomes
    // -1, so 50 steps to 49.
    change.iDelta = w->rangeUpper >= w->rangeLower ? delta : -delta;
    horizontal = (w->style & UDS_HORZ) != 0;
    wrap = (w->style & UDS_WRAP) != 0;
    lower = std::min(w->rangeLower, w->rangeUpper);
    upper = std::max(w->rangeLower, w->rangeUpper);
  }
  // Sent without the lock. A nonzero answer refuses the step before anything is stored; otherwise
  // the fields of change, as the parent left them, are used below.
  if (NotifyParent(upDown, UDN_DELTAPOS, &change.hdr)) return;
  // Added in long long, since a large step near the int limits would overflow.
  long long wanted = (long long)change.iPos + change.iDelta;
  int position;
  // Wrapping lands on the opposite end and drops the excess: in 0 to 10, a step of 3 from 9 gives
  // 0, not 1.
  if (wrap && wanted > upper)
    position = lower;
  else if (wrap && wanted < lower)
    position = upper;
  else
    position = int(std::clamp<long long>(wanted, lower, upper));
  // At an end without wrapping nothing moves, so the parent gets no scroll messages.
  if (position == change.iPos) return;
  SetPosition(upDown, position);
  UINT scroll = horizontal ? WM_HSCROLL : WM_VSCROLL;
  HWND parent = GetParent(upDown);
  // The message carries only the low 16 bits: position 70000 arrives as 4464. The full value is
  // available through UDM_GETPOS32.
  SendMessageW(parent, scroll, MAKEWPARAM(SB_THUMBPOSITION, WORD(position)), LPARAM(upDown));
  SendMessageW(parent, scroll, MAKEWPARAM(SB_ENDSCROLL, WORD(position)), LPARAM(upDown));
}

}  // namespace

// Each lock is confined to a scope that closes before helpers such as AlignToBuddy or SetPosition
// run, because they take the same non-recursive mutex.
LRESULT UpDownProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Model& model = GetModel();
  switch (message) {
    case WM_CREATE: {
      {
        std::lock_guard<std::mutex> lock(model.mutex);
        UiWindow* w = FindLocked(window);
        if (!w || !(w->style & UDS_AUTOBUDDY) || !w->parent) return 0;
        auto& siblings = w->parent->children;
        auto at = std::find(siblings.begin(), siblings.end(), w);
        // The buddy is the sibling just before this one in the parent's list; a first child has
        // none.
        if (at != siblings.begin() && at != siblings.end()) w->buddy = *(at - 1);
      }
      AlignToBuddy(window);
      return 0;
    }
    case UDM_SETRANGE:
    case UDM_SETRANGE32: {
      {
        std::lock_guard<std::mutex> lock(model.mutex);
        UiWindow* w = FindLocked(window);
        if (!w) return 0;
        if (message == UDM_SETRANGE) {
          // The short casts keep the sign, so 0xFFFF means -1. The stored position isn't clamped
          // to the new range here, but when it is next set or read from the buddy.
          w->rangeUpper = short(LOWORD(lParam));
          w->rangeLower = short(HIWORD(lParam));
        } else {
          w->rangeLower = int(intptr_t(wParam));
          w->rangeUpper = int(lParam);
        }
      }
      NotifyChanged(window, UiProperty::kUpDown);
      return 0;
    }
    case UDM_GETRANGE: {
      std::lock_guard<std::mutex> lock(model.mutex);
      UiWindow* w = FindLocked(window);
      return w ? LRESULT(MAKELONG(WORD(w->rangeUpper), WORD(w->rangeLower))) : 0;
    }
    case UDM_GETRANGE32: {
      std::lock_guard<std::mutex> lock(model.mutex);
      UiWindow* w = FindLocked(window);
      if (!w) return 0;
      if (wParam) *reinterpret_cast<int*>(wParam) = w->rangeLower;
      if (lParam) *reinterpret_cast<int*>(lParam) = w->rangeUpper;
      return 0;
    }
    case UDM_SETPOS:
      return SetPosition(window, short(LOWORD(lParam)));
    case UDM_SETPOS32:
      return SetPosition(window, int(lParam));
    case UDM_GETPOS:
    case UDM_GETPOS32: {
      // Asking for the position can change it, since the buddy's number is stored first. This must
      // precede the lock below, which ReadBuddy takes itself.
      bool ok = ReadBuddy(window);
      int position;
      {
        std::lock_guard<std::mutex> lock(model.mutex);
        UiWindow* w = FindLocked(window);
        if (!w) return 0;
        position = w->position;
      }
      if (message == UDM_GETPOS32) {
        // The flag reports an error, so it is the opposite of ok; the high word of the UDM_GETPOS
        // result works the same way.
        if (lParam) *reinterpret_cast<BOOL*>(lParam) = ok ? FALSE : TRUE;
        return position;
      }
      return MAKELRESULT(WORD(position), ok ? 0 : 1);
    }
    case UDM_SETBUDDY: {
      LRESULT old;
      {
        std::lock_guard<std::mutex> lock(model.mutex);
        UiWindow* w = FindLocked(window);
        if (!w) return 0;
        old = LRESULT(w->buddy);
        // A handle that FindLocked doesn't find leaves the control without a buddy.
        w->buddy = FindLocked(reinterpret_cast<HWND>(wParam));
      }
      AlignToBuddy(window);
      NotifyChanged(window, UiProperty::kUpDown);
      return old;
    }
    case UDM_GETBUDDY: {
      std::lock_guard<std::mutex> lock(model.mutex);
      UiWindow* w = FindLocked(window);
      // Checked again because the buddy may have been destroyed since it was set.
      return w && FindLocked(w->buddy) ? LRESULT(w->buddy) : 0;
    }
    case kUserSpin:
      Spin(window, int(intptr_t(wParam)));
      return 0;
    case WM_GETDLGCODE:
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace ui
