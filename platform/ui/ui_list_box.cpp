// List boxes (sorted or not) and combo boxes (drop-down and drop-down list).
#include <algorithm>

#include "platform/ui/ui_internal.h"

namespace ui {

namespace {

// The index an item takes: sorted lists keep case-insensitive order.
int AddItemLocked(UiWindow& w, std::u16string text, bool sorted) {
  // Unsorted lists append, so the new index is the old item count.
  size_t at = w.items.size();
  if (sorted) {
    // The scan passes items that compare equal or lower, so a duplicate lands after the ones
    // already there: adding "b" to "a", "B", "c" stops at "c" and takes index 2.
    at = 0;
    while (at < w.items.size() && CompareNoCase(w.items[at].text, text) <= 0) ++at;
  }
  w.items.insert(w.items.begin() + long(at), UiListItem{std::move(text), 0});
  // The new item pushes later ones on by one, so a current item at or after the insertion point
  // keeps its selection: with item 2 current, inserting at 1 makes it 3. With no selection (-1)
  // nothing moves, as the index is never negative.
  if (w.currentIndex >= int(at)) ++w.currentIndex;
  return int(at);
}

// Puts the text at the given index without regard to any sort order. Index -1 appends, and so does
// an index equal to the count; any other index out of range returns -1 and leaves the list as it
// was.
int InsertItemLocked(UiWindow& w, int index, std::u16string text) {
  if (index < 0 || index > int(w.items.size())) {
    if (index != -1) return -1;
    index = int(w.items.size());
  }
  w.items.insert(w.items.begin() + index, UiListItem{std::move(text), 0});
  if (w.currentIndex >= index) ++w.currentIndex;
  return index;
}

// Returns the number of items left, or -1 for a bad index. Removing the last item gives 0, which
// is a success, so callers must test for >= 0.
int DeleteItemLocked(UiWindow& w, int index) {
  if (index < 0 || index >= int(w.items.size())) return -1;
  w.items.erase(w.items.begin() + index);
  // Deleting the current item clears the selection instead of passing it to a neighbour. Deleting
  // an earlier one shifts it: current 3 becomes 2, still the same item.
  if (w.currentIndex == index)
    w.currentIndex = -1;
  else if (w.currentIndex > index)
    --w.currentIndex;
  return int(w.items.size());
}

// Case-insensitive search after `start` (-1: from the first), wrapping round once.
int FindItemLocked(const UiWindow& w, int start, const std::u16string& text, bool exact) {
  int count = int(w.items.size());
  if (count == 0) return -1;
  // A start out of range counts as -1, which makes the first step test index 0.
  if (start < -1 || start >= count) start = -1;
  for (int step = 1; step <= count; ++step) {
    // With 4 items and start 2 the order is 3, 0, 1, 2. The start item is tested last, so a search
    // can come back to it when nothing else matches.
    int i = (start + step) % count;
    const std::u16string& item = w.items[size_t(i)].text;
    if (exact ? CompareNoCase(item, text) == 0
              : item.size() >= text.size() && CompareNoCase(item.substr(0, text.size()), text) == 0)
      return i;
  }
  return -1;
}

// The item messages that list boxes and combo boxes share, by the combo box's numbers.
bool HandleItemMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool combo,
                       LRESULT* result) {
  // Returns true when the message was dealt with, its answer in result, and false to let the
  // caller go on. Changes are made under the lock and only noted in flags; observers are told
  // after the block, because the lock must not be held while their code runs.
  Model& model = GetModel();
  UiProperty changed = UiProperty::kItems;
  bool notify = false, textChanged = false;
  {
    std::lock_guard<std::mutex> lock(model.mutex);
    UiWindow* w = FindLocked(window);
    // A window that is not registered ends here with -1 for any message, even one that the switch
    // below does not know.
    if (!w) {
      *result = -1;
      return true;
    }
    bool sorted = combo ? (w->style & CBS_SORT) != 0 : (w->style & LBS_SORT) != 0;
    // Only these messages carry a string in lParam. This code runs for every message a combo box
    // gets, and in others lParam may be an output buffer, item data or no pointer at all, so it
    // must not be read as text.
    bool textArgument = message == CB_ADDSTRING || message == CB_INSERTSTRING ||
                        message == CB_FINDSTRING || message == CB_FINDSTRINGEXACT;
    std::u16string text =
        textArgument ? FromPointer(reinterpret_cast<LPCWSTR>(lParam)) : std::u16string();
    int count = int(w->items.size());
    // The signed cast brings back negative indexes: WPARAM(-1) becomes -1 again.
    int index = int(intptr_t(wParam));
    switch (message) {
      case CB_ADDSTRING:
        *result = AddItemLocked(*w, text, sorted);
        notify = true;
        break;
      case CB_INSERTSTRING:
        *result = InsertItemLocked(*w, index, text);
        notify = *result >= 0;
        break;
      case CB_DELETESTRING:
        *result = DeleteItemLocked(*w, index);
        notify = *result >= 0;
        break;
      case CB_RESETCONTENT:
        w->items.clear();
        w->currentIndex = -1;
        // The text of a drop-down list mirrors its selection, so it goes with the items. A combo
        // box with an edit part keeps what was typed.
        if (combo && (w->style & CBS_TYPEMASK) == CBS_DROPDOWNLIST && !w->text.empty()) {
          w->text.clear();
          textChanged = true;
        }
        *result = 0;
        notify = true;
        break;
      case CB_GETCOUNT:
        *result = count;
        break;
      case CB_GETCURSEL:
        *result = w->currentIndex;
        break;
      case CB_SETCURSEL:
        // Index -1 is the regular way to clear the selection, and any index out of range does the
        // same and answers -1.
        if (index < -1 || index >= count) index = -1;
        changed = UiProperty::kSelection;
        // Selection and text are compared separately. An editable combo box can hold other text
        // while its index stays the same; selecting that index again then reports only the text.
        notify = w->currentIndex != index;
        w->currentIndex = index;
        if (combo) {
          std::u16string now = index >= 0 ? w->items[size_t(index)].text : std::u16string();
          if (now != w->text) {
            w->text = now;
            w->caret = w->selectionStart = w->selectionEnd = 0;
            textChanged = true;
          }
        }
        *result = index;
        break;
      case CB_GETLBTEXT:
        // The message has no room for a buffer size, so the copy below gets a limit that no item
        // reaches. The caller must bring a large enough buffer; CB_GETLBTEXTLEN gives the text's
        // length.
        if (index < 0 || index >= count) {
          *result = -1;
          break;
        }
        *result =
            CopyText(w->items[size_t(index)].text, reinterpret_cast<LPWSTR>(lParam), 0x7FFFFFFF);
        break;
      case CB_GETLBTEXTLEN:
        *result = index < 0 || index >= count ? -1 : LRESULT(w->items[size_t(index)].text.size());
        break;
      case CB_FINDSTRING:
      case CB_FINDSTRINGEXACT:
        *result = FindItemLocked(*w, index, text, message == CB_FINDSTRINGEXACT);
        break;
      case CB_GETITEMDATA:
        *result = index < 0 || index >= count ? -1 : w->items[size_t(index)].data;
        break;
      case CB_SETITEMDATA:
        if (index < 0 || index >= count) {
          *result = -1;
          break;
        }
        w->items[size_t(index)].data = lParam;
        *result = 0;
        break;
      default:
        return false;
    }
  }
  // One message can report twice: selecting another item in a combo box tells of kSelection first
  // and then of kText.
  if (notify) NotifyChanged(window, changed);
  if (textChanged) NotifyChanged(window, UiProperty::kText);
  return true;
}

// Maps a list-box message to the combo box's number of the same meaning.
UINT ComboNumber(UINT message) {
  // Zero stands for "not a shared message", which lets ListBoxProc use the result directly as its
  // condition.
  switch (message) {
    case LB_ADDSTRING:
      return CB_ADDSTRING;
    case LB_INSERTSTRING:
      return CB_INSERTSTRING;
    case LB_DELETESTRING:
      return CB_DELETESTRING;
    case LB_RESETCONTENT:
      return CB_RESETCONTENT;
    case LB_GETCOUNT:
      return CB_GETCOUNT;
    case LB_GETCURSEL:
      return CB_GETCURSEL;
    case LB_SETCURSEL:
      return CB_SETCURSEL;
    case LB_GETTEXT:
      return CB_GETLBTEXT;
    case LB_GETTEXTLEN:
      return CB_GETLBTEXTLEN;
    case LB_FINDSTRING:
      return CB_FINDSTRING;
    case LB_FINDSTRINGEXACT:
      return CB_FINDSTRINGEXACT;
    case LB_GETITEMDATA:
      return CB_GETITEMDATA;
    case LB_SETITEMDATA:
      return CB_SETITEMDATA;
    default:
      return 0;
  }
}

// Gives -1 both for no selection and for a missing window. In the latter case count is not
// written, so callers that pass it set it to 0 first.
int CurrentIndex(HWND window, int* count) {
  Model& model = GetModel();
  std::lock_guard<std::mutex> lock(model.mutex);
  UiWindow* w = FindLocked(window);
  if (!w) return -1;
  if (count) *count = int(w->items.size());
  return w->currentIndex;
}

DWORD StyleOf(HWND window) {
  return DWORD(GetWindowLongPtrW(window, GWL_STYLE));
}

// Arrow keys move the current item.
int IndexAfterKey(HWND window, UINT key) {
  int count = 0;
  int current = CurrentIndex(window, &count);
  // Three kinds of answer: an index to move to, -1 for an empty list, and -2 for a key that moves
  // nothing.
  if (count == 0) return -1;
  switch (key) {
    case VK_UP:
    case VK_LEFT:
      // Without a selection (-1) Up gives max(0, -2) = 0 and Down gives min(count - 1, 0) = 0, so
      // either picks the first item. At the ends the result equals the current index, which
      // callers treat as no move.
      return std::max(0, current - 1);
    case VK_DOWN:
    case VK_RIGHT:
      return std::min(count - 1, current + 1);
    case VK_HOME:
      return 0;
    case VK_END:
      return count - 1;
    default:
      return -2;
  }
}

}  // namespace

LRESULT ListBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // Translating the number lets both classes share one implementation; passing false for combo
  // selects LBS_SORT and leaves the window text alone.
  if (UINT combo = ComboNumber(message)) {
    if (message == LB_SETCURSEL) {
      result = 0;
      HandleItemMessage(window, combo, wParam, lParam, false, &result);
      return int(intptr_t(wParam)) == -1 ? LB_ERR : result;
    }
    HandleItemMessage(window, combo, wParam, lParam, false, &result);
    return result;
  }
  bool notify = (StyleOf(window) & LBS_NOTIFY) != 0;
  switch (message) {
    case LB_SELECTSTRING: {
      // Sending the messages to the window, instead of calling the helpers, lets a replaced window
      // procedure see them. When nothing matches, the selection stays as it was.
      LRESULT found = SendMessageW(window, LB_FINDSTRING, wParam, lParam);
      if (found >= 0) SendMessageW(window, LB_SETCURSEL, WPARAM(found), 0);
      return found;
    }
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case kUserSelect:
    case kUserDblClk: {
      SetFocusOnThread(window);
      int count = 0;
      // The old index is read before LB_SETCURSEL so that LBN_SELCHANGE goes out only for a real
      // change. LB_SETCURSEL itself sends the parent no command; that is left to user actions like
      // this one.
      int before = CurrentIndex(window, &count);
      int index = int(intptr_t(wParam));
      if (index < 0 || index >= count) return 0;
      SendMessageW(window, LB_SETCURSEL, WPARAM(index), 0);
      if (notify && before != index) NotifyParentCommand(window, LBN_SELCHANGE);
      if (notify && message == kUserDblClk) NotifyParentCommand(window, LBN_DBLCLK);
      return 0;
    }
    case WM_KEYDOWN: {
      int index = IndexAfterKey(window, UINT(wParam));
      // The negative test covers both the empty list and keys that do not move the selection.
      if (index < 0 || index == CurrentIndex(window, nullptr)) return 0;
      SendMessageW(window, LB_SETCURSEL, WPARAM(index), 0);
      if (notify) NotifyParentCommand(window, LBN_SELCHANGE);
      return 0;
    }
    case WM_LBUTTONDOWN:
      SetFocusOnThread(window);
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      if (notify)
        NotifyParentCommand(window, message == WM_SETFOCUS ? LBN_SETFOCUS : LBN_KILLFOCUS);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

LRESULT ComboBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (HandleItemMessage(window, message, wParam, lParam, true, &result)) return result;
  Model& model = GetModel();
  bool list = (StyleOf(window) & CBS_TYPEMASK) == CBS_DROPDOWNLIST;
  switch (message) {
    case CB_SELECTSTRING: {
      LRESULT found = SendMessageW(window, CB_FINDSTRING, wParam, lParam);
      if (found >= 0) SendMessageW(window, CB_SETCURSEL, WPARAM(found), 0);
      return found;
    }
    case CB_LIMITTEXT: {
      {
        std::lock_guard<std::mutex> lock(model.mutex);
        UiWindow* w = FindLocked(window);
        if (!w) return FALSE;
        // Zero asks for no limit and is stored as 0x7FFFFFFE, the same ceiling that larger
        // requests are cut to, so the value always fits an int.
        w->textLimit = wParam ? int(std::min<WPARAM>(wParam, 0x7FFFFFFE)) : 0x7FFFFFFE;
      }
      NotifyChanged(window, UiProperty::kLimit);
      return TRUE;
    }
    case CB_GETEDITSEL: {
      std::lock_guard<std::mutex> lock(model.mutex);
      UiWindow* w = FindLocked(window);
      if (!w) return CB_ERR;
      // Either pointer may be null. The return value packs both ends into 16 bits each, so
      // positions above 65535 come out whole only through the pointers.
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = DWORD(w->selectionStart);
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = DWORD(w->selectionEnd);
      return MAKELRESULT(WORD(w->selectionStart), WORD(w->selectionEnd));
    }
    case CB_SETEDITSEL: {
      {
        std::lock_guard<std::mutex> lock(model.mutex);
        UiWindow* w = FindLocked(window);
        // A drop-down list has no edit part to select in.
        if (!w || list) return CB_ERR;
        int length = int(w->text.size());
        // The halves are signed 16-bit numbers. A negative end means the end of the text, and a
        // negative start collapses to the end: in a text of 5, (0, -1) selects 0 to 5 and (-1, 3)
        // gives an empty selection at 3.
        int start = short(LOWORD(lParam)), end = short(HIWORD(lParam));
        if (end < 0 || end > length) end = length;
        start = start < 0 ? end : std::min(start, length);
        // The stored ends are always in order, while the caret stays at the end that was asked
        // for: (4, 1) selects 1 to 4 with the caret at 1.
        w->selectionStart = std::min(start, end);
        w->selectionEnd = std::max(start, end);
        w->caret = end;
      }
      NotifyChanged(window, UiProperty::kCaret);
      return TRUE;
    }
    case CB_SHOWDROPDOWN:
      return TRUE;
    case WM_SETTEXT: {
      // A drop-down list can show only one of its items, so setting its text means selecting an
      // exact match, ignoring case. The item's own spelling is shown: "RED" selects and displays
      // "Red". Without a match the box is unchanged.
      if (list) {
        LRESULT found = SendMessageW(window, CB_FINDSTRINGEXACT, WPARAM(-1), lParam);
        if (found < 0) return CB_ERR;
        SendMessageW(window, CB_SETCURSEL, WPARAM(found), 0);
        return TRUE;
      }
      DefWindowProcW(window, message, wParam, lParam);
      {
        std::lock_guard<std::mutex> lock(model.mutex);
        // The old selection could lie past the end of the new text, so caret and selection go back
        // to 0.
        if (UiWindow* w = FindLocked(window)) w->caret = w->selectionStart = w->selectionEnd = 0;
      }
      return TRUE;
    }
    case WM_GETDLGCODE:
      return DLGC_WANTCHARS | DLGC_WANTARROWS | (list ? 0 : DLGC_HASSETSEL);
    case WM_CHAR: {
      if (list) {
        // A letter picks the next item that starts with it.
        int count = 0;
        // The search starts after the current item, so typing the same letter again steps through
        // the matches. If only the current item matches, the search wraps round to it and no
        // change is reported.
        int current = CurrentIndex(window, &count);
        std::u16string prefix(1, char16_t(wParam));
        LRESULT found =
            SendMessageW(window, CB_FINDSTRING, WPARAM(current), LPARAM(prefix.c_str()));
        if (found >= 0 && found != current) {
          SendMessageW(window, CB_SETCURSEL, WPARAM(found), 0);
          NotifyParentCommand(window, CBN_SELCHANGE);
        }
        return 0;
      }
      if (!EditTypeChar(window, WCHAR(wParam), true)) return 0;
      {
        std::lock_guard<std::mutex> lock(model.mutex);
        UiWindow* w = FindLocked(window);
        if (!w) return 0;
        // The index follows the typed text: it names the item equal to the whole text, or becomes
        // -1 when there is none.
        w->currentIndex = FindItemLocked(*w, -1, w->text, true);
      }
      NotifyChanged(window, UiProperty::kSelection);
      return 0;
    }
    case WM_KEYDOWN: {
      int index = IndexAfterKey(window, UINT(wParam));
      // With an edit part, Left, Right, Home and End are caret keys, so only Up and Down may
      // change the selection there.
      if (index == -2 || (!list && (wParam == VK_LEFT || wParam == VK_RIGHT || wParam == VK_HOME ||
                                    wParam == VK_END)))
        return 0;
      if (index < 0 || index == CurrentIndex(window, nullptr)) return 0;
      SendMessageW(window, CB_SETCURSEL, WPARAM(index), 0);
      NotifyParentCommand(window, CBN_SELCHANGE);
      return 0;
    }
    case kUserSelect: {
      SetFocusOnThread(window);
      int count = 0;
      int before = CurrentIndex(window, &count);
      int index = int(intptr_t(wParam));
      if (index < 0 || index >= count) return 0;
      // The parent gets the sequence of a person opening the list, choosing and closing it.
      // CB_SETCURSEL comes before CBN_SELCHANGE so that a handler which asks for the selection
      // gets the new one.
      NotifyParentCommand(window, CBN_DROPDOWN);
      SendMessageW(window, CB_SETCURSEL, WPARAM(index), 0);
      if (before != index) NotifyParentCommand(window, CBN_SELCHANGE);
      NotifyParentCommand(window, CBN_SELENDOK);
      NotifyParentCommand(window, CBN_CLOSEUP);
      return 0;
    }
    case WM_LBUTTONDOWN:
      SetFocusOnThread(window);
      return 0;
    case WM_SETFOCUS:
      NotifyParentCommand(window, CBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      NotifyParentCommand(window, CBN_KILLFOCUS);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace ui
