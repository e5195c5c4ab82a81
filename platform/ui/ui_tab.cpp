// Tab controls: items, the current tab, TCN_SELCHANGING (a veto) and TCN_SELCHANGE.
#include <algorithm>

#include "platform/ui/ui_internal.h"

namespace ui {

namespace {

// The caller must already hold the model mutex. TCM_ADJUSTRECT and TCM_GETITEMRECT both take the
// row height from here, so the display area starts exactly where the tabs end.
int TabRowHeightLocked(const UiWindow& w) {
  return FontHeight(WindowFontLocked(w)) + 9;
}

// The user picks a tab: the parent may refuse it while changing.
void UserSelectTab(HWND tab, int index) {
  int current, count;
  {
    Model& model = GetModel();
    // The lock ends with this block, before the parent is notified. The mutex is not recursive, so
    // a parent that answered by sending this tab a message such as TCM_GETCURSEL would deadlock if
    // it were still held.
    std::lock_guard<std::mutex> lock(model.mutex);
    UiWindow* w = FindLocked(tab);
    if (!w) return;
    current = w->currentIndex;
    count = int(w->items.size());
  }
  // This also stops the arrow keys at both ends: Left on tab 0 asks for -1, and Right on the last
  // tab asks for count.
  if (index < 0 || index >= count || index == current) return;
  NMHDR header{};
  // The old index is still stored here, so a parent that queries the selection now gets the tab
  // being left.
  if (NotifyParent(tab, TCN_SELCHANGING, &header)) return;
  {
    Model& model = GetModel();
    std::lock_guard<std::mutex> lock(model.mutex);
    UiWindow* w = FindLocked(tab);
    // The parent ran without the lock and may have destroyed the control or deleted tabs, so the
    // window and the range are checked again.
    if (!w || index >= int(w->items.size())) return;
    w->currentIndex = index;
  }
  NotifyChanged(tab, UiProperty::kTab);
  NotifyParent(tab, TCN_SELCHANGE, &header);
}

}  // namespace

LRESULT TabProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Model& model = GetModel();
  switch (message) {
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case TCM_INSERTITEMW: {
      const TCITEMW* item = reinterpret_cast<const TCITEMW*>(lParam);
      if (!item) return -1;
      int index;
      {
        std::lock_guard<std::mutex> lock(model.mutex);
        UiWindow* w = FindLocked(window);
        if (!w) return -1;
        // With three tabs, a position of 10 becomes 3 and appends, and -1 becomes 0.
        index = std::clamp(int(intptr_t(wParam)), 0, int(w->items.size()));
        UiListItem entry;
        if (item->mask & TCIF_TEXT) entry.text = FromPointer(item->pszText);
        if (item->mask & TCIF_PARAM) entry.data = item->lParam;
        w->items.insert(w->items.begin() + index, entry);
        // itemImages runs parallel to items, so each insertion or removal must touch both at the
        // same index. -1 marks a tab without an image.
        w->itemImages.insert(w->itemImages.begin() + index,
                             (item->mask & TCIF_IMAGE) ? item->iImage : -1);
        // Without a current tab, tab 0 becomes current wherever the new one went. Otherwise the
        // index follows its tab: with tab 1 current, inserting at 0 moves it to 2.
        if (w->currentIndex < 0)
          w->currentIndex = 0;
        else if (index <= w->currentIndex)
          ++w->currentIndex;
      }
      NotifyChanged(window, UiProperty::kTab);
      return index;
    }
    case TCM_SETITEMW:
    case TCM_GETITEMW: {
      TCITEMW* item = reinterpret_cast<TCITEMW*>(lParam);
      {
        std::lock_guard<std::mutex> lock(model.mutex);
        UiWindow* w = FindLocked(window);
        // wParam is unsigned, so a negative index turns into a huge one and fails this test.
        if (!w || !item || wParam >= w->items.size()) return FALSE;
        UiListItem& entry = w->items[wParam];
        if (message == TCM_GETITEMW) {
          if (item->mask & TCIF_TEXT) CopyText(entry.text, item->pszText, item->cchTextMax);
          if (item->mask & TCIF_PARAM) item->lParam = entry.data;
          if (item->mask & TCIF_IMAGE) item->iImage = w->itemImages[wParam];
          return TRUE;
        }
        if (item->mask & TCIF_TEXT) entry.text = FromPointer(item->pszText);
        if (item->mask & TCIF_PARAM) entry.data = item->lParam;
        if (item->mask & TCIF_IMAGE) w->itemImages[wParam] = item->iImage;
      }
      NotifyChanged(window, UiProperty::kTab);
      return TRUE;
    }
    case TCM_DELETEITEM:
    case TCM_DELETEALLITEMS: {
      {
        std::lock_guard<std::mutex> lock(model.mutex);
        UiWindow* w = FindLocked(window);
        if (!w) return FALSE;
        if (message == TCM_DELETEALLITEMS) {
          w->items.clear();
          w->itemImages.clear();
          w->currentIndex = -1;
        } else {
          if (wParam >= w->items.size()) return FALSE;
          int index = int(wParam);
          w->items.erase(w->items.begin() + index);
          w->itemImages.erase(w->itemImages.begin() + index);
          // Deleting the current tab leaves none selected instead of choosing a neighbour. With
          // tab 2 current, deleting tab 0 makes the index 1.
          if (w->currentIndex == index)
            w->currentIndex = -1;
          else if (w->currentIndex > index)
            --w->currentIndex;
        }
      }
      NotifyChanged(window, UiProperty::kTab);
      return TRUE;
    }
    case TCM_GETITEMCOUNT: {
      std::lock_guard<std::mutex> lock(model.mutex);
      UiWindow* w = FindLocked(window);
      return w ? LRESULT(w->items.size()) : 0;
    }
    case TCM_GETCURSEL:
    case TCM_GETCURFOCUS: {
      std::lock_guard<std::mutex> lock(model.mutex);
      UiWindow* w = FindLocked(window);
      return w ? w->currentIndex : -1;
    }
    case TCM_SETCURSEL:
    case TCM_SETCURFOCUS: {
      int old;
      {
        std::lock_guard<std::mutex> lock(model.mutex);
        UiWindow* w = FindLocked(window);
        if (!w) return -1;
        int index = int(intptr_t(wParam));
        if (index < 0 || index >= int(w->items.size())) return -1;
        old = w->currentIndex;
        if (old == index) return old;
        w->currentIndex = index;
      }
      // A selection set by message sends the parent neither TCN_SELCHANGING nor TCN_SELCHANGE,
      // unlike one made through UserSelectTab.
      NotifyChanged(window, UiProperty::kTab);
      return message == TCM_SETCURSEL ? old : 0;
    }
    case TCM_ADJUSTRECT: {
      RECT* rect = reinterpret_cast<RECT*>(lParam);
      if (!rect) return 0;
      int row;
      {
        std::lock_guard<std::mutex> lock(model.mutex);
        UiWindow* w = FindLocked(window);
        if (!w) return 0;
        row = TabRowHeightLocked(*w);
      }
      // The display area lies inside a 4-pixel frame below the row of tabs.
      int sign = wParam ? -1 : 1;
      // With a row of 22, a zero wParam turns the window rectangle {0, 0, 200, 100} into the
      // display area {4, 24, 196, 96}. A nonzero wParam flips the sign and turns that area back
      // into the window rectangle.
      rect->left += sign * 4;
      rect->top += sign * (row + 2);
      rect->right -= sign * 4;
      rect->bottom -= sign * 4;
      return 0;
    }
    case TCM_GETITEMRECT: {
      RECT* rect = reinterpret_cast<RECT*>(lParam);
      std::lock_guard<std::mutex> lock(model.mutex);
      UiWindow* w = FindLocked(window);
      if (!w || !rect || wParam >= w->items.size()) return FALSE;
      int row = TabRowHeightLocked(*w);
      int x = 2;
      for (size_t i = 0; i < w->items.size(); ++i) {
        // Tabs adjoin without a gap, so a position needs the widths of all tabs before it. Texts
        // 40 and 30 wide give tabs from 2 to 54 and from 54 to 96.
        int width = MeasureLine(WindowFontLocked(*w), w->items[i].text).cx + 12;
        if (i == wParam) {
          *rect = {x, 2, x + width, 2 + row};
          return TRUE;
        }
        x += width;
      }
      return FALSE;
    }
    case kUserSelect:
      if (!(GetWindowLongPtrW(window, GWL_STYLE) & TCS_FOCUSNEVER)) SetFocusOnThread(window);
      UserSelectTab(window, int(intptr_t(wParam)));
      return 0;
    case WM_KEYDOWN: {
      // The mutex must not be held here, because TCM_GETCURSEL locks it.
      int current = int(SendMessageW(window, TCM_GETCURSEL, 0, 0));
      if (wParam == VK_LEFT) UserSelectTab(window, current - 1);
      if (wParam == VK_RIGHT) UserSelectTab(window, current + 1);
      return 0;
    }
    case WM_LBUTTONDOWN:
      if (!(GetWindowLongPtrW(window, GWL_STYLE) & TCS_FOCUSNEVER)) SetFocusOnThread(window);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace ui
