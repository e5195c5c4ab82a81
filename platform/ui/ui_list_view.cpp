// List views in report view: columns, rows with item data and states, sorting by callback,
// owner-drawn fixed rows painted into a display list, and their notifications.
#include <algorithm>
#include <optional>

#include "platform/ui/ui_internal.h"

namespace ui {

// Height of the header strip, 0 when the style hides it. Hit testing, painting, paging and
// LVM_GETITEMRECT all take the start of the rows from here, so they agree on where row pixels
// begin.
int ListHeaderHeightLocked(const UiWindow& list) {
  if (list.style & LVS_NOCOLUMNHEADER) return 0;
  return FontHeight(WindowFontLocked(list)) + 8;
}

int ListRowHeightLocked(const UiWindow& list) {
  // A height set by Measure wins. Otherwise the font decides, raised to fit the small icons: a
  // font height of 13 gives 17, and icons 20 high raise that to 21.
  if (list.rowHeight > 0) return list.rowHeight;
  int height = FontHeight(WindowFontLocked(list)) + 4;
  if (list.smallImages) {
    int width = 0, imageHeight = 0;
    ImageList_GetIconSize(list.smallImages, &width, &imageHeight);
    height = std::max(height, imageHeight + 1);
  }
  return height;
}

namespace {

bool IsOwnerDrawn(const UiWindow& w) {
  return (w.style & LVS_OWNERDRAWFIXED) != 0;
}

// Reports a change to the observers and, for an owner-drawn list, first marks it for repainting
// and wakes its thread. Call it without the model's lock: it takes the lock itself, and a
// std::mutex cannot be locked twice by one thread.
void Changed(HWND list, UiProperty property) {
  {
    Model& model = GetModel();
    std::lock_guard<std::mutex> lock(model.mutex);
    UiWindow* w = FindLocked(list);
    if (!w) return;
    if (IsOwnerDrawn(*w)) {
      w->dirty = true;
      WakeLocked(*w->queue);
    }
  }
  NotifyChanged(list, property);
}

// Sends the parent an NMLISTVIEW about one row and returns its answer. The parent's code runs
// here, so the lock must be free. The NMHDR is the structure's first member, which lets the
// receiver cast its pointer back to the whole.
LRESULT NotifyRow(HWND list, UINT code, int row, UINT oldState, UINT newState, LPARAM data) {
  NMLISTVIEW header{};
  header.iItem = row;
  header.uOldState = oldState;
  header.uNewState = newState;
  header.uChanged = code == LVN_ITEMCHANGED || code == LVN_ITEMCHANGING ? LVIF_STATE : 0;
  header.lParam = data;
  return NotifyParent(list, code, &header.hdr);
}

// Gives rows new states in the given order, with LVN_ITEMCHANGING (a nonzero answer keeps the
// row as it is) and LVN_ITEMCHANGED for each row whose state changes.
void ApplyStates(HWND list, const std::vector<std::pair<int, UINT>>& wanted) {
  Model& model = GetModel();
  bool any = false;
  for (auto [row, state] : wanted) {
    UINT old;
    LPARAM data;
    {
      std::lock_guard<std::mutex> lock(model.mutex);
      UiWindow* w = FindLocked(list);
      // Each row is looked up afresh, because the parent's handlers for earlier rows may have
      // deleted rows or destroyed the list. Entries that no longer fit are skipped.
      if (!w || row < 0 || row >= int(w->rows.size())) continue;
      old = w->rows[size_t(row)].state;
      data = w->rows[size_t(row)].data;
    }
    if (old == state) continue;
    // The parent is asked with the lock released, before anything is stored, so its refusal needs
    // no undoing.
    if (NotifyRow(list, LVN_ITEMCHANGING, row, old, state, data)) continue;
    {
      std::lock_guard<std::mutex> lock(model.mutex);
      UiWindow* w = FindLocked(list);
      // The handler may have removed the row while it was being asked, so the upper bound is
      // checked again before writing.
      if (!w || row >= int(w->rows.size())) continue;
      w->rows[size_t(row)].state = state;
    }
    any = true;
    NotifyRow(list, LVN_ITEMCHANGED, row, old, state, data);
  }
  // Observers hear once for the whole batch, and not at all when no state changed.
  if (any) Changed(list, UiProperty::kSelection);
}

// The states that LVM_SETITEMSTATE asks for: one focused row, one selected row in single
// selection; other rows lose those states first.
std::vector<std::pair<int, UINT>> PlanStatesLocked(const UiWindow& w, int row, UINT state,
                                                   UINT mask) {
  std::vector<std::pair<int, UINT>> plan;
  int count = int(w.rows.size());
  // Row -1 addresses every row. The rules for a single focused or selected row are not applied on
  // this path.
  if (row == -1) {
    for (int i = 0; i < count; ++i)
      plan.push_back({i, (w.rows[size_t(i)].state & ~mask) | (state & mask)});
    return plan;
  }
  if (row < 0 || row >= count) return plan;
  // Only bits that are both in the mask and switched on can take a state away from other rows;
  // clearing a state on one row leaves the others alone.
  UINT set = state & mask;
  for (int i = 0; i < count; ++i) {
    if (i == row) continue;
    UINT s = w.rows[size_t(i)].state;
    if (set & LVIS_FOCUSED) s &= ~LVIS_FOCUSED;
    if ((set & LVIS_SELECTED) && (w.style & LVS_SINGLESEL)) s &= ~LVIS_SELECTED;
    // Rows whose state stays the same are left out of the plan.
    if (s != w.rows[size_t(i)].state) plan.push_back({i, s});
  }
  // Bits outside the mask keep their value: a selected row given only LVIS_FOCUSED in state and
  // mask ends up with both. The row comes last so that the old holder loses its state before this
  // one gains it.
  plan.push_back({row, (w.rows[size_t(row)].state & ~mask) | set});
  return plan;
}

// A click on a row as a person makes it: alone, with Ctrl (toggle) or with Shift (range).
void ClickRow(HWND list, int row, UINT modifiers) {
  std::vector<std::pair<int, UINT>> plan;
  {
    Model& model = GetModel();
    std::lock_guard<std::mutex> lock(model.mutex);
    UiWindow* w = FindLocked(list);
    if (!w) return;
    int count = int(w->rows.size());
    bool single = (w->style & LVS_SINGLESEL) != 0;
    if (row < 0 || row >= count) {
      // A click beside the rows clears the selection but leaves the focused row as it is. With
      // Ctrl or Shift held it changes nothing.
      if (!(modifiers & (MK_CONTROL | MK_SHIFT)))
        for (int i = 0; i < count; ++i)
          plan.push_back({i, w->rows[size_t(i)].state & ~LVIS_SELECTED});
    } else if (!single && (modifiers & MK_CONTROL)) {
      // Ctrl toggles only the clicked row. The others keep their selection and lose just the
      // focus, which moves to this row.
      for (int i = 0; i < count; ++i)
        if (i != row) plan.push_back({i, w->rows[size_t(i)].state & ~LVIS_FOCUSED});
      plan.push_back({row, (w->rows[size_t(row)].state ^ LVIS_SELECTED) | LVIS_FOCUSED});
      w->anchor = row;
    } else if (!single && (modifiers & MK_SHIFT) && w->anchor >= 0 && w->anchor < count) {
      // The anchor stays where it is, so further Shift clicks measure from the same row: with
      // anchor 5, a click on 2 selects 2 to 5 and then one on 7 selects 5 to 7. Without a valid
      // anchor, Shift acts as a plain click.
      int low = std::min(w->anchor, row), high = std::max(w->anchor, row);
      for (int i = 0; i < count; ++i) {
        UINT s = w->rows[size_t(i)].state & ~(LVIS_SELECTED | LVIS_FOCUSED);
        if (i >= low && i <= high) s |= LVIS_SELECTED;
        if (i != row) plan.push_back({i, s});
      }
      plan.push_back({row, w->rows[size_t(row)].state | LVIS_SELECTED | LVIS_FOCUSED});
    } else {
      // A plain click, and any click in a single-selection list whatever keys are held, leaves the
      // clicked row as the only one selected and focused.
      for (int i = 0; i < count; ++i)
        if (i != row)
          plan.push_back({i, w->rows[size_t(i)].state & ~(LVIS_SELECTED | LVIS_FOCUSED)});
      plan.push_back({row, w->rows[size_t(row)].state | LVIS_SELECTED | LVIS_FOCUSED});
      w->anchor = row;
    }
  }
  // The plan is applied only after the lock is released, since ApplyStates takes the lock itself
  // and calls the parent.
  ApplyStates(list, plan);
}

// Tells the parent of a click or double click. A click beside the rows is reported too, with row
// -1 and data 0. The row's range is checked here because the notifications sent by ClickRow may
// have changed the list since the hit test.
void SendActivate(HWND list, UINT code, int row, POINT point) {
  NMITEMACTIVATE header{};
  header.iItem = row;
  header.ptAction = point;
  LPARAM data = 0;
  {
    Model& model = GetModel();
    std::lock_guard<std::mutex> lock(model.mutex);
    UiWindow* w = FindLocked(list);
    if (w && row >= 0 && row < int(w->rows.size())) data = w->rows[size_t(row)].data;
  }
  header.lParam = data;
  NotifyParent(list, code, &header.hdr);
}

// Where a point of the client area falls: a header column (row -2) or a row (-1: none).
void HitTest(HWND list, POINT point, int* row, int* column) {
  *row = -1;
  *column = -1;
  Model& model = GetModel();
  std::lock_guard<std::mutex> lock(model.mutex);
  UiWindow* w = FindLocked(list);
  if (!w) return;
  int header = ListHeaderHeightLocked(*w);
  int x = 0;
  for (size_t i = 0; i < w->columns.size(); ++i) {
    // Columns lie side by side from x = 0: with widths 100 and 50, x = 120 is column 1 and x = 150
    // is none. The column comes from x alone, so it is set for points below the header as well.
    if (point.x >= x && point.x < x + w->columns[i].width) *column = int(i);
    x += w->columns[i].width;
  }
  if (point.y < header) {
    *row = -2;
    return;
  }
  // With top index 3, a header of 20 and rows of 16, y = 55 gives 3 + 35 / 16 = row 5. Only y
  // counts here, so a point to the right of the last column still hits the row. The lower bound of
  // 1 keeps the division valid.
  int index = w->topIndex + (point.y - header) / std::max(1, ListRowHeightLocked(*w));
  if (index < int(w->rows.size())) *row = index;
}

void DeleteAll(HWND list) {
  std::vector<LPARAM> data;
  {
    Model& model = GetModel();
    std::lock_guard<std::mutex> lock(model.mutex);
    UiWindow* w = FindLocked(list);
    // An empty list sends no notifications and reports no change.
    if (!w || w->rows.empty()) return;
    // The item data is copied so that the parent can be told without the lock. The rows themselves
    // stay in the list until the notifications are over.
    for (const UiListRow& row : w->rows) data.push_back(row.data);
  }
  // A parent that answers TRUE to LVN_DELETEALLITEMS does not hear of every row.
  if (!NotifyRow(list, LVN_DELETEALLITEMS, -1, 0, 0, 0))
    for (size_t i = 0; i < data.size(); ++i) NotifyRow(list, LVN_DELETEITEM, int(i), 0, 0, data[i]);
  {
    Model& model = GetModel();
    std::lock_guard<std::mutex> lock(model.mutex);
    UiWindow* w = FindLocked(list);
    if (!w) return;
    w->rows.clear();
    w->topIndex = 0;
    w->anchor = -1;
  }
  Changed(list, UiProperty::kItems);
}

// Asks the parent for the row height of an owner-drawn list. It runs at creation and again after
// each font change; other lists return early and keep the height derived from the font.
void Measure(HWND list) {
  MEASUREITEMSTRUCT measure{};
  {
    Model& model = GetModel();
    std::lock_guard<std::mutex> lock(model.mutex);
    UiWindow* w = FindLocked(list);
    if (!w || !IsOwnerDrawn(*w)) return;
    measure.CtlID = UINT(w->id);
    // The previous answer is dropped first. Otherwise ListRowHeightLocked would return it, and the
    // parent would be offered the old height instead of the one for the present font.
    w->rowHeight = 0;
    measure.itemHeight = UINT(ListRowHeightLocked(*w));
  }
  measure.CtlType = ODT_LISTVIEW;
  SendMessageW(GetParent(list), WM_MEASUREITEM, measure.CtlID, LPARAM(&measure));
  Model& model = GetModel();
  std::lock_guard<std::mutex> lock(model.mutex);
  // A parent that leaves the field alone accepts the proposed height. The minimum of 1 matters
  // because a rowHeight of 0 means "not set" to ListRowHeightLocked.
  if (UiWindow* w = FindLocked(list)) w->rowHeight = int(std::max<UINT>(measure.itemHeight, 1));
}

// Every row through WM_DRAWITEM to the parent, recorded row by row.
void PaintRows(HWND list) {
  struct RowPaint {
    UINT state;
    LPARAM data;
    RECT rect;
  };
  // States, data and rectangles are copied under the lock, because each row is then drawn by the
  // parent with the lock released.
  std::vector<RowPaint> rows;
  UINT id;
  bool focused = GetFocus() == list;
  {
    Model& model = GetModel();
    std::lock_guard<std::mutex> lock(model.mutex);
    UiWindow* w = FindLocked(list);
    if (!w) return;
    id = UINT(w->id);
    int header = ListHeaderHeightLocked(*w);
    int height = ListRowHeightLocked(*w);
    int width = 0;
    for (const UiListColumn& column : w->columns) width += column.width;
    for (size_t i = 0; i < w->rows.size(); ++i) {
      // Every row is recorded, including those scrolled out of view. With top index 2, a header of
      // 20 and rows of 16, row 0 gets top 20 - 32 = -12.
      int top = header + (int(i) - w->topIndex) * height;
      rows.push_back({w->rows[i].state, w->rows[i].data, RECT{0, top, width, top + height}});
    }
    // The old records go once, before the loop; each row's commit then appends to the list.
    w->displayList.clear();
  }
  HWND parent = GetParent(list);
  for (size_t i = 0; i < rows.size(); ++i) {
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_LISTVIEW;
    item.CtlID = id;
    item.itemID = UINT(i);
    item.itemAction = ODA_DRAWENTIRE;
    // The focus mark depends on the list having the keyboard focus, which is why a focus change
    // also asks for a repaint.
    item.itemState = ((rows[i].state & LVIS_SELECTED) ? ODS_SELECTED : 0) |
                     ((rows[i].state & LVIS_FOCUSED) && focused ? ODS_FOCUS : 0);
    item.hwndItem = list;
    // Each row gets a context of its own, tagged with its index. The commit deletes that context,
    // so the parent may use it only during WM_DRAWITEM.
    item.hDC = CreateRecordingDC(list, int(i));
    item.rcItem = rows[i].rect;
    item.itemData = ULONG_PTR(rows[i].data);
    SendMessageW(parent, WM_DRAWITEM, id, LPARAM(&item));
    CommitRecordingDC(item.hDC, false);
  }
  // With no rows nothing is committed, so the emptied display list is announced here.
  if (rows.empty()) NotifyChanged(list, UiProperty::kDisplayList);
}

// Stable merge sort that stays safe with any comparison the callback gives.
void MergeSort(std::vector<size_t>& order, const std::function<int(size_t, size_t)>& compare) {
  // Merges runs of 1, 2, 4 and so on between two arrays. The bounds alone limit every index, so a
  // callback with contradictory answers can only produce an odd order: the loops still end and
  // each element is kept exactly once.
  std::vector<size_t> buffer(order.size());
  for (size_t width = 1; width < order.size(); width *= 2) {
    for (size_t left = 0; left < order.size(); left += 2 * width) {
      // The limits cut the last runs short: with 5 elements, width 2 and left 4, middle and right
      // are both 5 and the single element is just copied.
      size_t middle = std::min(left + width, order.size());
      size_t right = std::min(left + 2 * width, order.size());
      size_t a = left, b = middle, out = left;
      // The right run gives its element only when it compares strictly lower. On a tie the left
      // one goes first, which keeps equal rows in their earlier order.
      while (a < middle && b < right)
        buffer[out++] = compare(order[b], order[a]) < 0 ? order[b++] : order[a++];
      while (a < middle) buffer[out++] = order[a++];
      while (b < right) buffer[out++] = order[b++];
    }
    // Each pass has written every slot of the buffer, so after the swap order holds the complete
    // result of the pass.
    order.swap(buffer);
  }
}

int TextWidthLocked(const UiWindow& w, const std::u16string& text) {
  return MeasureLine(WindowFontLocked(w), text).cx;
}

// The columns: inserted, changed, removed and sized.
std::optional<LRESULT> ColumnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Model& model = GetModel();
  switch (message) {
    case LVM_INSERTCOLUMNW: {
      const LVCOLUMNW* column = reinterpret_cast<const LVCOLUMNW*>(lParam);
      if (!column) return -1;
      int index;
      {
        std::lock_guard<std::mutex> lock(model.mutex);
        UiWindow* w = FindLocked(window);
        if (!w) return -1;
        UiListColumn c;
        // Only the fields named in the mask are taken; the others keep the defaults of a new
        // column.
        if (column->mask & LVCF_TEXT) c.text = FromPointer(column->pszText);
        if (column->mask & LVCF_WIDTH) c.width = column->cx;
        if (column->mask & LVCF_FMT) c.format = column->fmt;
        // A position past the last column appends, and a negative one inserts at the front.
        index = std::clamp(int(wParam), 0, int(w->columns.size()));
        w->columns.insert(w->columns.begin() + index, c);
      }
      Changed(window, UiProperty::kColumns);
      return index;
    }
    case LVM_SETCOLUMNW:
    case LVM_GETCOLUMNW: {
      LVCOLUMNW* column = reinterpret_cast<LVCOLUMNW*>(lParam);
      if (!column) return FALSE;
      {
        std::lock_guard<std::mutex> lock(model.mutex);
        UiWindow* w = FindLocked(window);
        // wParam is unsigned, so an index of -1 turns into a huge number and this one comparison
        // rejects it too.
        if (!w || wParam >= w->columns.size()) return FALSE;
        UiListColumn& c = w->columns[wParam];
        // Reading finishes under the lock and returns here. Only a write goes on to report a
        // change.
        if (message == LVM_GETCOLUMNW) {
          if (column->mask & LVCF_TEXT) CopyText(c.text, column->pszText, column->cchTextMax);
          if (column->mask & LVCF_WIDTH) column->cx = c.width;
          if (column->mask & LVCF_FMT) column->fmt = c.format;
          return TRUE;
        }
        if (column->mask & LVCF_TEXT) c.text = FromPointer(column->pszText);
        if (column->mask & LVCF_WIDTH) c.width = column->cx;
        if (column->mask & LVCF_FMT) c.format = column->fmt;
      }
      Changed(window, UiProperty::kColumns);
      return TRUE;
    }
    case LVM_DELETECOLUMN: {
      {
        std::lock_guard<std::mutex> lock(model.mutex);
        UiWindow* w = FindLocked(window);
        if (!w || wParam >= w->columns.size()) return FALSE;
        w->columns.erase(w->columns.begin() + long(wParam));
      }
      Changed(window, UiProperty::kColumns);
      return TRUE;
    }
    case LVM_SETCOLUMNWIDTH: {
      {
        std::lock_guard<std::mutex> lock(model.mutex);
        UiWindow* w = FindLocked(window);
        if (!w || wParam >= w->columns.size()) return FALSE;
        // The width is a signed 16-bit value, because the two automatic modes are negative
        // constants.
        int width = int(short(LOWORD(lParam)));
        if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER) {
          int widest = 0;
          // The widest text sets the width, and rows with no text for this column are passed over.
          // The header mode also counts the title. A margin of 12 is added: texts of at most 80
          // give 92.
          for (const UiListRow& row : w->rows)
            if (wParam < row.texts.size())
              widest = std::max(widest, TextWidthLocked(*w, row.texts[wParam]));
          if (width == LVSCW_AUTOSIZE_USEHEADER)
            widest = std::max(widest, TextWidthLocked(*w, w->columns[wParam].text));
          width = widest + 12;
        }
        w->columns[wParam].width = width;
      }
      Changed(window, UiProperty::kColumns);
      return TRUE;
    }
    case LVM_GETCOLUMNWIDTH: {
      std::lock_guard<std::mutex> lock(model.mutex);
      UiWindow* w = FindLocked(window);
      return w && wParam < w->columns.size() ? w->columns[wParam].width : 0;
    }
    default:
      return std::nullopt;
  }
}

// The rows: inserted, changed, read, removed, counted, sorted and found.
std::optional<LRESULT> RowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Model& model = GetModel();
  switch (message) {
    case LVM_INSERTITEMW: {
      const LVITEMW* item = reinterpret_cast<const LVITEMW*>(lParam);
      // Only whole rows can be inserted. Texts for further columns are set afterwards through
      // LVM_SETITEMTEXTW or LVM_SETITEMW.
      if (!item || item->iSubItem != 0) return -1;
      int index;
      {
        std::lock_guard<std::mutex> lock(model.mutex);
        UiWindow* w = FindLocked(window);
        if (!w) return -1;
        UiListRow row;
        // A new row has at least one text even when there are no columns yet, since sorted
        // insertion and LVM_FINDITEMW read texts[0] without a check.
        row.texts.assign(std::max<size_t>(1, w->columns.size()), std::u16string());
        if (item->mask & LVIF_TEXT) row.texts[0] = FromPointer(item->pszText);
        if (item->mask & LVIF_PARAM) row.data = item->lParam;
        if (item->mask & LVIF_STATE) row.state = item->state & item->stateMask;
        if (item->mask & LVIF_IMAGE) row.image = item->iImage;
        index = std::clamp(item->iItem, 0, int(w->rows.size()));
        if (w->style & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) {
          bool descending = (w->style & LVS_SORTDESCENDING) != 0;
          // With a sort style the requested position is ignored. The row goes before the first one
          // that sorts after it, behind any equals: in a descending list of "d", "b", a new "c"
          // passes "d", stops at "b" and takes index 1.
          index = 0;
          while (index < int(w->rows.size())) {
            int order = CompareNoCase(w->rows[size_t(index)].texts[0], row.texts[0]);
            if (descending ? order < 0 : order > 0) break;
            ++index;
          }
        }
        w->rows.insert(w->rows.begin() + index, std::move(row));
        // The anchor is an index, so it moves on with its row when something is inserted at or
        // before it.
        if (w->anchor >= index) ++w->anchor;
      }
      // The row is already in the list, at its final index, when the parent hears of it.
      NotifyRow(window, LVN_INSERTITEM, index, 0, 0, 0);
      Changed(window, UiProperty::kItems);
      return index;
    }
    case LVM_SETITEMW:
    case LVM_SETITEMTEXTW: {
      const LVITEMW* item = reinterpret_cast<const LVITEMW*>(lParam);
      if (!item) return FALSE;
      // The text message carries its row in wParam and always means the text, so the structure's
      // own iItem and mask are not consulted for it.
      int row = message == LVM_SETITEMW ? item->iItem : int(wParam);
      UINT mask = message == LVM_SETITEMW ? item->mask : LVIF_TEXT;
      std::vector<std::pair<int, UINT>> plan;
      {
        std::lock_guard<std::mutex> lock(model.mutex);
        UiWindow* w = FindLocked(window);
        if (!w || row < 0 || row >= int(w->rows.size()) || item->iSubItem < 0) return FALSE;
        UiListRow& r = w->rows[size_t(row)];
        if (mask & LVIF_TEXT) {
          // The texts grow on demand: setting sub-item 3 on a row with one text makes four, with
          // empty ones between.
          if (r.texts.size() <= size_t(item->iSubItem)) r.texts.resize(size_t(item->iSubItem) + 1);
          r.texts[size_t(item->iSubItem)] = FromPointer(item->pszText);
        }
        // Data, image and state belong to the whole row, so they are taken only when sub-item 0 is
        // addressed.
        if (item->iSubItem == 0) {
          if (mask & LVIF_PARAM) r.data = item->lParam;
          if (mask & LVIF_IMAGE) r.image = item->iImage;
          // The new states are only planned here. ApplyStates carries them out below, once the
          // lock is free, because it asks the parent about each change.
          if (mask & LVIF_STATE) plan = PlanStatesLocked(*w, row, item->state, item->stateMask);
        }
      }
      Changed(window, UiProperty::kItems);
      if (!plan.empty()) ApplyStates(window, plan);
      return TRUE;
    }
    case LVM_GETITEMTEXTW: {
      LVITEMW* item = reinterpret_cast<LVITEMW*>(lParam);
      std::lock_guard<std::mutex> lock(model.mutex);
      UiWindow* w = FindLocked(window);
      if (!w || !item || wParam >= w->rows.size() || item->iSubItem < 0) return 0;
      const UiListRow& r = w->rows[wParam];
      static const std::u16string kEmpty;
      const std::u16string& text =
          size_t(item->iSubItem) < r.texts.size() ? r.texts[size_t(item->iSubItem)] : kEmpty;
      return CopyText(text, item->pszText, item->cchTextMax);
    }
    case LVM_GETITEMW: {
      LVITEMW* item = reinterpret_cast<LVITEMW*>(lParam);
      std::lock_guard<std::mutex> lock(model.mutex);
      UiWindow* w = FindLocked(window);
      if (!w || !item || item->iItem < 0 || item->iItem >= int(w->rows.size())) return FALSE;
      const UiListRow& r = w->rows[size_t(item->iItem)];
      if (item->mask & LVIF_TEXT) {
        static const std::u16string kEmpty;
        // Reading treats a negative sub-item as 0, and one beyond the stored texts gives empty
        // text.
        size_t sub = size_t(std::max(0, item->iSubItem));
        CopyText(sub < r.texts.size() ? r.texts[sub] : kEmpty, item->pszText, item->cchTextMax);
      }
      if (item->mask & LVIF_PARAM) item->lParam = r.data;
      // The caller gets just the state bits named in its stateMask, so a mask of 0 always yields
      // 0.
      if (item->mask & LVIF_STATE) item->state = r.state & item->stateMask;
      if (item->mask & LVIF_IMAGE) item->iImage = r.image;
      return TRUE;
    }
    case LVM_DELETEITEM: {
      LPARAM data;
      int row = int(wParam);
      {
        std::lock_guard<std::mutex> lock(model.mutex);
        UiWindow* w = FindLocked(window);
        if (!w || row < 0 || row >= int(w->rows.size())) return FALSE;
        data = w->rows[size_t(row)].data;
      }
      // The parent is told while the row still exists, so it can read the row or release what the
      // data refers to.
      NotifyRow(window, LVN_DELETEITEM, row, 0, 0, data);
      {
        std::lock_guard<std::mutex> lock(model.mutex);
        UiWindow* w = FindLocked(window);
        // The handler ran without the lock and may have shortened the list or destroyed the
        // window, so both are checked again before erasing.
        if (!w || row >= int(w->rows.size())) return FALSE;
        w->rows.erase(w->rows.begin() + row);
        if (w->anchor == row)
          w->anchor = -1;
        else if (w->anchor > row)
          --w->anchor;
        // The top index must stay on an existing row: with 5 rows and top 4, deleting one leaves 4
        // rows and moves the top to 3. An empty list gives 0.
        w->topIndex = std::min(w->topIndex, std::max(0, int(w->rows.size()) - 1));
      }
      Changed(window, UiProperty::kItems);
      return TRUE;
    }
    case LVM_DELETEALLITEMS:
      DeleteAll(window);
      return TRUE;
    case LVM_GETITEMCOUNT: {
      std::lock_guard<std::mutex> lock(model.mutex);
      UiWindow* w = FindLocked(window);
      return w ? LRESULT(w->rows.size()) : 0;
    }
    case LVM_SORTITEMS: {
      PFNLVCOMPARE compare = reinterpret_cast<PFNLVCOMPARE>(lParam);
      if (!compare) return FALSE;
      std::vector<UiListRow> rows;
      {
        std::lock_guard<std::mutex> lock(model.mutex);
        UiWindow* w = FindLocked(window);
        if (!w) return FALSE;
        // The comparison is the caller's code and runs without the lock, so it works on a copy of
        // the rows.
        rows = w->rows;
      }
      // Indexes are sorted instead of rows. The callback receives the item data of two rows, not
      // their positions.
      std::vector<size_t> order(rows.size());
      for (size_t i = 0; i < order.size(); ++i) order[i] = i;
      LPARAM sortParameter = LPARAM(wParam);
      MergeSort(order, [&](size_t a, size_t b) {
        return compare(rows[a].data, rows[b].data, sortParameter);
      });
      {
        std::lock_guard<std::mutex> lock(model.mutex);
        UiWindow* w = FindLocked(window);
        // If the number of rows changed during the comparisons, the computed order no longer fits
        // and the sort is given up, with the list left as it is.
        if (!w || w->rows.size() != rows.size()) return FALSE;
        std::vector<UiListRow> sorted;
        sorted.reserve(rows.size());
        // Each entry of order is an old position: 2, 0, 1 puts old row 2 first. Whole rows move,
        // so selection and focus stay with their items.
        for (size_t i : order) sorted.push_back(std::move(w->rows[i]));
        w->rows = std::move(sorted);
        // The anchor is a position and would point to some other row after sorting, so it is
        // cleared.
        w->anchor = -1;
      }
      Changed(window, UiProperty::kItems);
      return TRUE;
    }
    case LVM_FINDITEMW: {
      const LVFINDINFOW* find = reinterpret_cast<const LVFINDINFOW*>(lParam);
      std::lock_guard<std::mutex> lock(model.mutex);
      UiWindow* w = FindLocked(window);
      if (!w || !find) return -1;
      std::u16string text = (find->flags & LVFI_STRING) ? FromPointer(find->psz) : std::u16string();
      // The search begins after the given row, so -1 starts at row 0. It runs to the end without
      // wrapping.
      for (int i = std::max(0, int(intptr_t(wParam)) + 1); i < int(w->rows.size()); ++i) {
        const UiListRow& r = w->rows[size_t(i)];
        // When both flags are given, a row must match the data and the text. The text is compared
        // as a whole, ignoring case.
        if ((find->flags & LVFI_PARAM) && r.data != find->lParam) continue;
        if ((find->flags & LVFI_STRING) && CompareNoCase(r.texts[0], text) != 0) continue;
        return i;
      }
      return -1;
    }
    default:
      return std::nullopt;
  }
}

// Selection and focus of the rows.
std::optional<LRESULT> StateMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Model& model = GetModel();
  switch (message) {
    case LVM_GETSELECTEDCOUNT: {
      std::lock_guard<std::mutex> lock(model.mutex);
      UiWindow* w = FindLocked(window);
      if (!w) return 0;
      return std::count_if(w->rows.begin(), w->rows.end(),
                           [](const UiListRow& r) { return (r.state & LVIS_SELECTED) != 0; });
    }
    case LVM_GETNEXTITEM: {
      std::lock_guard<std::mutex> lock(model.mutex);
      UiWindow* w = FindLocked(window);
      if (!w) return -1;
      UINT flags = UINT(LOWORD(lParam));
      // Starts after the given row, with -1 for the beginning. With both flags set a row needs
      // both states; with neither, simply the next row is returned.
      for (int i = std::max(0, int(intptr_t(wParam)) + 1); i < int(w->rows.size()); ++i) {
        UINT state = w->rows[size_t(i)].state;
        if ((flags & LVNI_SELECTED) && !(state & LVIS_SELECTED)) continue;
        if ((flags & LVNI_FOCUSED) && !(state & LVIS_FOCUSED)) continue;
        return i;
      }
      return -1;
    }
    case LVM_SETITEMSTATE: {
      const LVITEMW* item = reinterpret_cast<const LVITEMW*>(lParam);
      if (!item) return FALSE;
      std::vector<std::pair<int, UINT>> plan;
      {
        std::lock_guard<std::mutex> lock(model.mutex);
        UiWindow* w = FindLocked(window);
        if (!w) return FALSE;
        int row = int(intptr_t(wParam));
        // Row -1 is let through because it stands for all rows in PlanStatesLocked.
        if (row != -1 && (row < 0 || row >= int(w->rows.size()))) return FALSE;
        plan = PlanStatesLocked(*w, row, item->state, item->stateMask);
        // Selecting a row by message moves the anchor as a click does, so a following Shift click
        // extends from this row. Row -1 leaves the anchor alone.
        if (row >= 0 && (item->state & item->stateMask & LVIS_SELECTED)) w->anchor = row;
      }
      ApplyStates(window, plan);
      return TRUE;
    }
    case LVM_GETITEMSTATE: {
      std::lock_guard<std::mutex> lock(model.mutex);
      UiWindow* w = FindLocked(window);
      if (!w || wParam >= w->rows.size()) return 0;
      return w->rows[wParam].state & UINT(lParam);
    }
    default:
      return std::nullopt;
  }
}

// Images, extended styles, scrolling and where the rows are.
std::optional<LRESULT> LookMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Model& model = GetModel();
  switch (message) {
    case LVM_SETIMAGELIST:
    case LVM_GETIMAGELIST: {
      LRESULT old;
      {
        std::lock_guard<std::mutex> lock(model.mutex);
        UiWindow* w = FindLocked(window);
        if (!w) return 0;
        // The small list has its own slot and every other kind shares the normal one. Setting
        // returns the previous list, which is not destroyed here.
        HIMAGELIST& slot = wParam == LVSIL_SMALL ? w->smallImages : w->normalImages;
        old = LRESULT(slot);
        if (message == LVM_GETIMAGELIST) return old;
        slot = reinterpret_cast<HIMAGELIST>(lParam);
      }
      Changed(window, UiProperty::kImage);
      return old;
    }
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      DWORD old;
      {
        std::lock_guard<std::mutex> lock(model.mutex);
        UiWindow* w = FindLocked(window);
        if (!w) return 0;
        old = w->listExStyle;
        // A mask of 0 means that all bits are replaced. Otherwise bits outside it survive: old
        // 0x21 with mask 0x20 and value 0 gives 0x01.
        DWORD mask = wParam ? DWORD(wParam) : 0xFFFFFFFF;
        w->listExStyle = (old & ~mask) | (DWORD(lParam) & mask);
      }
      Changed(window, UiProperty::kStyle);
      return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: {
      std::lock_guard<std::mutex> lock(model.mutex);
      UiWindow* w = FindLocked(window);
      return w ? w->listExStyle : 0;
    }
    case LVM_ENSUREVISIBLE:
    case LVM_GETTOPINDEX:
    case LVM_GETCOUNTPERPAGE: {
      bool moved = false;
      LRESULT result;
      {
        std::lock_guard<std::mutex> lock(model.mutex);
        UiWindow* w = FindLocked(window);
        if (!w) return 0;
        RECT offsets = ClientOffsetsLocked(*w);
        int client = w->rect.bottom - w->rect.top - offsets.top - offsets.bottom;
        // Only whole rows count: a client height of 200 with a header of 20 and rows of 16 gives
        // 180 / 16 = 11. A list too low for one row still counts as showing one, which the
        // scrolling below needs.
        int perPage = std::max(
            1, (client - ListHeaderHeightLocked(*w)) / std::max(1, ListRowHeightLocked(*w)));
        if (message == LVM_GETTOPINDEX) return w->topIndex;
        if (message == LVM_GETCOUNTPERPAGE) return perPage;
        int row = int(wParam);
        if (row < 0 || row >= int(w->rows.size())) return FALSE;
        // Scrolls no further than needed. With top 0 and 11 rows per page, row 15 moves the top to
        // 5, showing 5 to 15; a row above the top becomes the top itself.
        int top = w->topIndex;
        if (row < top) top = row;
        if (row >= top + perPage) top = row - perPage + 1;
        moved = top != w->topIndex;
        w->topIndex = top;
        result = TRUE;
      }
      if (moved) Changed(window, UiProperty::kItems);
      return result;
    }
    case LVM_GETITEMRECT: {
      RECT* rect = reinterpret_cast<RECT*>(lParam);
      std::lock_guard<std::mutex> lock(model.mutex);
      UiWindow* w = FindLocked(window);
      if (!w || !rect || wParam >= w->rows.size()) return FALSE;
      int header = ListHeaderHeightLocked(*w);
      int height = ListRowHeightLocked(*w);
      int top = header + (int(wParam) - w->topIndex) * height;
      int width = 0;
      for (const UiListColumn& column : w->columns) width += column.width;
      int icon = w->smallImages ? ImageListWidth(w->smallImages) : 0;
      // The label part ends at the right edge of the first column. Without columns the total
      // width, 0, is used.
      int first = w->columns.empty() ? width : w->columns[0].width;
      // The caller names the wanted part in rect->left, so that field is read before the answer
      // overwrites it.
      switch (rect->left) {
        case LVIR_ICON:
          *rect = {0, top, icon, top + height};
          break;
        case LVIR_LABEL:
          *rect = {icon, top, first, top + height};
          break;
        default:
          *rect = {0, top, width, top + height};
          break;
      }
      return TRUE;
    }
    case LVM_SETBKCOLOR:
      return TRUE;
    default:
      return std::nullopt;
  }
}

// The window itself: creation, font, keyboard and mouse, focus and painting.
std::optional<LRESULT> WindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Model& model = GetModel();
  switch (message) {
    case WM_CREATE:
      Measure(window);
      return 0;
    case WM_SETFONT:
      // The default handling stores the font first, since Measure derives the height it proposes
      // to the parent from it.
      DefWindowProcW(window, message, wParam, lParam);
      Measure(window);
      Changed(window, UiProperty::kFont);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_DESTROY:
      // Rows are removed while the window is still registered, so the parent gets its delete
      // notifications and can release what the item data refers to.
      DeleteAll(window);
      return DefWindowProcW(window, message, wParam, lParam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // The halves are signed, as a point can lie left of or above the client area.
      POINT point{short(LOWORD(lParam)), short(HIWORD(lParam))};
      int row, column;
      // The hit is worked out before the focus moves, because focus notifications run the parent's
      // code, which could scroll or change the list.
      HitTest(window, point, &row, &column);
      SetFocusOnThread(window);
      if (row == -2) {
        // Only a single press on a column title counts as a column click. Whatever was hit in the
        // header, the rows stay untouched.
        if (message == WM_LBUTTONDOWN && column >= 0 &&
            !(GetWindowLongPtrW(window, GWL_STYLE) & LVS_NOSORTHEADER)) {
          NMLISTVIEW header{};
          header.iItem = -1;
          header.iSubItem = column;
          NotifyParent(window, LVN_COLUMNCLICK, &header.hdr);
        }
        return 0;
      }
      if (message == WM_LBUTTONDOWN) {
        // The selection is settled before NM_CLICK, so a handler sees the new state. A double
        // click only notifies; it does not touch the selection itself.
        ClickRow(window, row, UINT(wParam));
        SendActivate(window, NM_CLICK, row, point);
      } else {
        SendActivate(window, NM_DBLCLK, row, point);
      }
      return 0;
    }
    case WM_KEYDOWN: {
      NMLVKEYDOWN key{};
      key.wVKey = WORD(wParam);
      // The parent hears of every key, including those that move nothing. It may change the rows
      // in response, so count and focus are read afterwards.
      NotifyParent(window, LVN_KEYDOWN, &key.hdr);
      int count = int(SendMessageW(window, LVM_GETITEMCOUNT, 0, 0));
      if (count == 0) return 0;
      // No focused row gives -1, and then both Up and Down lead to row 0.
      int focus = int(SendMessageW(window, LVM_GETNEXTITEM, WPARAM(-1), LVNI_FOCUSED));
      int next = focus;
      switch (wParam) {
        case VK_UP:
          next = std::max(0, focus - 1);
          break;
        case VK_DOWN:
          next = std::min(count - 1, focus + 1);
          break;
        case VK_HOME:
          next = 0;
          break;
        case VK_END:
          next = count - 1;
          break;
        default:
          return 0;
      }
      // With Shift the move extends the selection from the anchor, through the same code as a
      // Shift click. GetKeyState is negative while the key is down.
      ClickRow(window, next, GetKeyState(VK_SHIFT) < 0 ? MK_SHIFT : 0);
      SendMessageW(window, LVM_ENSUREVISIBLE, WPARAM(next), FALSE);
      return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      NMHDR header{};
      NotifyParent(window, message == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS, &header);
      Invalidate(window);
      return 0;
    }
    case WM_PAINT: {
      bool ownerDrawn;
      {
        std::lock_guard<std::mutex> lock(model.mutex);
        UiWindow* w = FindLocked(window);
        if (!w) return 0;
        ownerDrawn = IsOwnerDrawn(*w);
        // The mark is cleared before painting, so a change made while the parent draws sets it
        // again and leads to another paint.
        w->dirty = false;
      }
      if (ownerDrawn) PaintRows(window);
      return 0;
    }
    default:
      return std::nullopt;
  }
}

}  // namespace

LRESULT ListViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The groups are tried in turn, and an empty optional means the message is not theirs. An answer
  // of 0 still ends the search, because the test is for a present value, not for a nonzero one.
  for (auto group : {ColumnMessage, RowMessage, StateMessage, LookMessage, WindowMessage}) {
    if (std::optional<LRESULT> result = group(window, message, wParam, lParam)) return *result;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace ui
