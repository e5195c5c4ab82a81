// Static controls, buttons (push, default, check box, radio, group box) and parent notifications.
#include <algorithm>

#include "platform/ui/ui_internal.h"

namespace ui {

// Gives buttons and static controls their behaviour: clicks, check marks, the pushed state, images
// and owner drawing, and carries their notices to the parent as WM_COMMAND or WM_NOTIFY. A mouse
// or space press marks a button pushed, and the release turns that into a click, which updates the
// check marks before the parent hears BN_CLICKED. The window state sits in the shared model behind
// one non-recursive mutex. Code here therefore reads or changes it in a short locked block and
// sends messages and change notices after the block has ended, because the receivers take the same
// mutex.
LRESULT NotifyParentCommand(HWND control, WORD code) {
  HWND parent = GetParent(control);
  if (!parent) return 0;
  return SendMessageW(parent, WM_COMMAND, MAKEWPARAM(WORD(GetDlgCtrlID(control)), code),
                      LPARAM(control));
}

// Fills in the sender's part of the header, so callers set just the fields that follow it in their
// larger notice structure. The header may live on the caller's stack, as the message is sent and
// not posted. The parent's answer comes back to the caller; without a parent it is 0 and the
// header stays untouched.
LRESULT NotifyParent(HWND control, UINT code, NMHDR* header) {
  HWND parent = GetParent(control);
  if (!parent) return 0;
  header->hwndFrom = control;
  header->idFrom = UINT_PTR(GetDlgCtrlID(control));
  header->code = code;
  return SendMessageW(parent, WM_NOTIFY, header->idFrom, LPARAM(header));
}

namespace {

// Paints an owner-drawn static or button through WM_DRAWITEM to the parent.
void PaintOwnerDrawn(HWND window, UINT type) {
  DRAWITEMSTRUCT item{};
  // Read before the mutex is taken; the locked block below works with the copy.
  bool focused = GetFocus() == window;
  {
    Model& model = GetModel();
    std::lock_guard<std::mutex> lock(model.mutex);
    UiWindow* w = FindLocked(window);
    if (!w) return;
    item.CtlID = UINT(w->id);
    item.itemState = (w->enabled ? 0 : ODS_DISABLED) | (w->check == BST_CHECKED ? ODS_CHECKED : 0) |
                     (w->pushed ? ODS_SELECTED : 0) | (focused ? ODS_FOCUS : 0);
    // The item rectangle is the client area, starting at 0,0: the window's size less its borders.
    // A window 80 wide with offsets of 2 on the left and right gives a rectangle 76 wide.
    RECT offsets = ClientOffsetsLocked(*w);
    item.rcItem = {0, 0, w->rect.right - w->rect.left - offsets.left - offsets.right,
                   w->rect.bottom - w->rect.top - offsets.top - offsets.bottom};
  }
  item.CtlType = type;
  item.itemAction = ODA_DRAWENTIRE;
  item.hwndItem = window;
  item.hDC = CreateRecordingDC(window, -1);
  {
    Model& model = GetModel();
    std::lock_guard<std::mutex> lock(model.mutex);
    // Empties the display list before the parent draws, so that the drawing of an earlier paint is
    // gone. The window is looked up again because the mutex was released in between.
    if (UiWindow* w = FindLocked(window)) w->displayList.clear();
  }
  SendMessageW(GetParent(window), WM_DRAWITEM, item.CtlID, LPARAM(&item));
  CommitRecordingDC(item.hDC, false);
}

DWORD ButtonType(HWND window) {
  return DWORD(GetWindowLongPtrW(window, GWL_STYLE)) & BS_TYPEMASK;
}

// The types that hold a check mark. BM_GETCHECK answers BST_UNCHECKED for other types and
// BM_SETCHECK ignores them.
bool IsCheckable(DWORD type) {
  return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON ||
         type == BS_AUTORADIOBUTTON || type == BS_3STATE || type == BS_AUTO3STATE;
}

void SetCheck(HWND window, int check) {
  {
    Model& model = GetModel();
    std::lock_guard<std::mutex> lock(model.mutex);
    UiWindow* w = FindLocked(window);
    // An unchanged check ends here, without a repaint or a change notice.
    if (!w || w->check == check) return;
    w->check = check;
    if (PaintsItself(*w)) w->dirty = true;
  }
  NotifyChanged(window, UiProperty::kCheck);
}

// What a click does: auto check boxes toggle, auto radios check themselves and clear the
// others of their group; then the parent hears BN_CLICKED.
void Click(HWND window) {
  DWORD type = ButtonType(window);
  if (type == BS_AUTOCHECKBOX) {
    SetCheck(window,
             SendMessageW(window, BM_GETCHECK, 0, 0) == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
  } else if (type == BS_AUTO3STATE) {
    int check = int(SendMessageW(window, BM_GETCHECK, 0, 0));
    // Steps through the three states in a circle: 0, 1, 2 and back to 0.
    SetCheck(window, (check + 1) % 3);
  } else if (type == BS_AUTORADIOBUTTON) {
    // The other radios are collected under the lock and told after it, because BM_SETCHECK runs
    // ButtonProc, which locks the mutex itself.
    std::vector<HWND> others;
    {
      Model& model = GetModel();
      std::lock_guard<std::mutex> lock(model.mutex);
      UiWindow* w = FindLocked(window);
      if (!w || !w->parent) return;
      auto& siblings = w->parent->children;
      auto at = std::find(siblings.begin(), siblings.end(), w);
      size_t index = size_t(at - siblings.begin());
      // Finds the group around the clicked radio. With siblings A (WS_GROUP), B, C, D (WS_GROUP)
      // and a click on C at index 2, start goes back to 0 and end stops at 3, so A and B are
      // cleared and D is left alone. Siblings in the range that are not radio buttons are passed
      // over.
      size_t start = index;
      while (start > 0 && !(siblings[start]->style & WS_GROUP)) --start;
      size_t end = index + 1;
      while (end < siblings.size() && !(siblings[end]->style & WS_GROUP)) ++end;
      for (size_t i = start; i < end; ++i) {
        UiWindow* s = siblings[i];
        DWORD t = s->style & BS_TYPEMASK;
        if (s != w && s->kind == Kind::kButton && (t == BS_AUTORADIOBUTTON || t == BS_RADIOBUTTON))
          others.push_back(s);
      }
    }
    for (HWND other : others) SendMessageW(other, BM_SETCHECK, BST_UNCHECKED, 0);
    SendMessageW(window, BM_SETCHECK, BST_CHECKED, 0);
  }
  NotifyParentCommand(window, BN_CLICKED);
}

void SetPushed(HWND window, bool pushed) {
  Model& model = GetModel();
  std::lock_guard<std::mutex> lock(model.mutex);
  if (UiWindow* w = FindLocked(window)) {
    w->pushed = pushed;
    if (PaintsItself(*w)) w->dirty = true;
  }
}

bool IsPushed(HWND window) {
  Model& model = GetModel();
  std::lock_guard<std::mutex> lock(model.mutex);
  UiWindow* w = FindLocked(window);
  return w && w->pushed;
}

}  // namespace

LRESULT ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Read before the switch because it goes through GetWindowLongPtrW, while several cases below
  // hold the mutex.
  DWORD type = ButtonType(window);
  switch (message) {
    case WM_GETDLGCODE:
      switch (type) {
        case BS_DEFPUSHBUTTON:
          return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_PUSHBUTTON:
        case BS_OWNERDRAW:
          return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
          return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case BS_GROUPBOX:
          return DLGC_STATIC;
        default:
          return DLGC_BUTTON;
      }
    case BM_GETCHECK: {
      Model& model = GetModel();
      std::lock_guard<std::mutex> lock(model.mutex);
      UiWindow* w = FindLocked(window);
      return w && IsCheckable(type) ? w->check : BST_UNCHECKED;
    }
    case BM_SETCHECK:
      if (IsCheckable(type)) SetCheck(window, int(wParam) & 3);
      return 0;
    case BM_GETSTATE: {
      int check = int(SendMessageW(window, BM_GETCHECK, 0, 0));
      return check | (IsPushed(window) ? BST_PUSHED : 0) | (GetFocus() == window ? BST_FOCUS : 0);
    }
    case BM_SETSTATE:
      SetPushed(window, wParam != 0);
      return 0;
    case BM_SETSTYLE: {
      {
        Model& model = GetModel();
        std::lock_guard<std::mutex> lock(model.mutex);
        UiWindow* w = FindLocked(window);
        if (!w) return 0;
        // Just the low word, the button's own styles, is replaced; the window styles in the high
        // word stay. Style 0x50010000 with wParam 1 becomes 0x50010001.
        DWORD style = (w->style & 0xFFFF0000) | (DWORD(wParam) & 0xFFFF);
        if (style == w->style) return 0;
        w->style = style;
        if (PaintsItself(*w)) w->dirty = true;
      }
      NotifyChanged(window, UiProperty::kStyle);
      return 0;
    }
    // Plays a press and a release, so a click by message takes the focus and passes the same
    // checks as one by mouse.
    case BM_CLICK:
      SendMessageW(window, WM_LBUTTONDOWN, 0, 0);
      SendMessageW(window, WM_LBUTTONUP, 0, 0);
      return 0;
    // Buttons keep their image in the same window fields as static controls, so the static code
    // serves both.
    case BM_SETIMAGE:
      return StaticProc(window, STM_SETIMAGE, wParam, lParam);
    case BM_GETIMAGE:
      return StaticProc(window, STM_GETIMAGE, wParam, lParam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (type == BS_GROUPBOX) return 0;
      // On these types the second press of a double click is reported by itself and does not mark
      // the button pushed. On push buttons and check boxes it counts as another press, and its
      // release clicks again.
      if (message == WM_LBUTTONDBLCLK &&
          (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON || type == BS_OWNERDRAW)) {
        NotifyParentCommand(window, BN_DOUBLECLICKED);
        return 0;
      }
      SetFocusOnThread(window);
      SetPushed(window, true);
      return 0;
    case WM_LBUTTONUP:
      // A release without a press on this button does nothing.
      if (type == BS_GROUPBOX || !IsPushed(window)) return 0;
      SetPushed(window, false);
      Click(window);
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_SPACE && type != BS_GROUPBOX) SetPushed(window, true);
      return 0;
    case WM_KEYUP:
      if (wParam == VK_SPACE && IsPushed(window)) {
        SetPushed(window, false);
        Click(window);
      }
      return 0;
    case WM_CHAR:
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // The focus is part of the state that PaintOwnerDrawn hands to the parent, so the picture
      // has to be drawn anew.
      if (type == BS_OWNERDRAW) Invalidate(window);
      if (GetWindowLongPtrW(window, GWL_STYLE) & BS_NOTIFY)
        NotifyParentCommand(window, message == WM_SETFOCUS ? BN_SETFOCUS : BN_KILLFOCUS);
      // Losing the focus cancels a press: a space bar released afterwards finds the button not
      // pushed and does not click.
      if (message == WM_KILLFOCUS) SetPushed(window, false);
      return 0;
    case WM_PAINT:
      if (type == BS_OWNERDRAW) PaintOwnerDrawn(window, ODT_BUTTON);
      return DefWindowProcW(window, message, wParam, lParam);
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

LRESULT StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case STM_SETICON:
      return StaticProc(window, STM_SETIMAGE, IMAGE_ICON, LPARAM(wParam));
    case STM_GETICON:
      return StaticProc(window, STM_GETIMAGE, IMAGE_ICON, 0);
    case STM_SETIMAGE: {
      LRESULT old = 0;
      // Looked up before the lock is taken and stored further down beside the handle.
      int resourceId = GetImageResourceId(reinterpret_cast<void*>(lParam));
      {
        Model& model = GetModel();
        std::lock_guard<std::mutex> lock(model.mutex);
        UiWindow* w = FindLocked(window);
        if (!w) return 0;
        // A window shows one image, so setting a bitmap drops the icon and the reverse. The handle
        // returned is the former one of the kind being set. Nothing is destroyed here, which
        // leaves a replaced handle to the caller.
        if (wParam == IMAGE_BITMAP) {
          old = LRESULT(w->bitmap);
          w->bitmap = reinterpret_cast<HBITMAP>(lParam);
          w->icon = nullptr;
        } else {
          old = LRESULT(w->icon);
          w->icon = reinterpret_cast<HICON>(lParam);
          w->bitmap = nullptr;
        }
        w->imageResourceId = lParam ? resourceId : 0;
      }
      NotifyChanged(window, UiProperty::kImage);
      return old;
    }
    case STM_GETIMAGE: {
      Model& model = GetModel();
      std::lock_guard<std::mutex> lock(model.mutex);
      UiWindow* w = FindLocked(window);
      if (!w) return 0;
      return wParam == IMAGE_BITMAP ? LRESULT(w->bitmap) : LRESULT(w->icon);
    }
    case WM_LBUTTONUP:
      // Code 0 is STN_CLICKED. A static control without SS_NOTIFY keeps clicks to itself.
      if (GetWindowLongPtrW(window, GWL_STYLE) & SS_NOTIFY) NotifyParentCommand(window, 0);
      return 0;
    case WM_PAINT:
      if ((GetWindowLongPtrW(window, GWL_STYLE) & SS_TYPEMASK) == SS_OWNERDRAW)
        PaintOwnerDrawn(window, ODT_STATIC);
      return DefWindowProcW(window, message, wParam, lParam);
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace ui
