// The test robot: finds dialogs, gives input through the model's input queue, reads snapshots.
#include "platform/ui/ui_robot.h"

#include <algorithm>

#include "platform/thread.h"
#include "platform/ui/ui_internal.h"

using namespace ui;

namespace {

// Lets test code act on windows and look at the result. The finders test the registry under
// model.mutex inside WaitUntil and return plain handles; Control turns a dialog and id into such a
// handle. Actions fill a UiInput and go through Post, which waits for the window's thread. Most
// reads take a copy with Snapshot and pick a field from it. No lock is kept between two calls, so
// a window can go away in between; handles are therefore looked up again each time.
bool Contains(const std::u16string& text, std::u16string_view part) {
  return part.empty() || text.find(part) != std::u16string::npos;
}

// Searches direct children first, then goes depth-first into child dialogs, which are entered but
// not returned themselves. Pass 0 skips hidden child dialogs and pass 1 enters them all: with the
// same id on a hidden and a visible page, pass 0 finds the visible one.
HWND FindControlLocked(UiWindow* dialog, int id, int pass) {
  for (UiWindow* child : dialog->children) {
    if (child->id == id && child->kind != Kind::kDialog) return child;
  }
  for (UiWindow* child : dialog->children) {
    if (child->kind != Kind::kDialog) continue;
    if (pass == 0 && !child->visible) continue;
    if (HWND found = FindControlLocked(child, id, pass)) return found;
  }
  return nullptr;
}

}  // namespace

UiRobot::UiRobot(DWORD defaultTimeoutMs) : defaultTimeoutMs_(defaultTimeoutMs) {
  RegisterUiRobot(true);
}

UiRobot::~UiRobot() {
  RegisterUiRobot(false);
}

HWND UiRobot::WaitForDialog(WORD templateId, DWORD timeoutMs) {
  HWND found = nullptr;
  WaitUntil(
      [&] {
        Model& model = GetModel();
        std::lock_guard<std::mutex> lock(model.mutex);
        UiWindow* best = nullptr;
        for (auto& [pointer, ref] : model.windows) {
          UiWindow* w = ref.get();
          if (w->kind != Kind::kDialog || w->templateId != templateId || !w->shown || w->ended ||
              w->destroying || !EffectivelyVisibleLocked(w))
            continue;
          // The registry is keyed by pointer, so its order says nothing about age; serials rise
          // with each creation, and the highest is the newest dialog.
          if (!best || w->serial > best->serial) best = w;
        }
        found = best;
        return found != nullptr;
      },
      timeoutMs);
  return found;
}

HWND UiRobot::WaitForMessageBox(std::u16string_view textPart, std::u16string_view captionPart,
                                DWORD timeoutMs) {
  HWND found = nullptr;
  WaitUntil(
      [&] {
        Model& model = GetModel();
        std::lock_guard<std::mutex> lock(model.mutex);
        UiWindow* best = nullptr;
        for (auto& [pointer, ref] : model.windows) {
          UiWindow* w = ref.get();
          if (!w->isMessageBox || !w->shown || w->ended || w->destroying || !w->visible) continue;
          if (!Contains(w->text, captionPart)) continue;
          // Stays empty when the box has no text child; just an empty textPart matches then.
          std::u16string body;
          for (UiWindow* child : w->children)
            if (child->id == kMessageBoxTextId) body = child->text;
          if (!Contains(body, textPart)) continue;
          if (!best || w->serial > best->serial) best = w;
        }
        found = best;
        return found != nullptr;
      },
      timeoutMs);
  return found;
}

// A window counts as closed once it has ended, even if it is still registered. A handle that is
// not in the registry, null included, gives true at once.
bool UiRobot::WaitForClosed(HWND window, DWORD timeoutMs) {
  return WaitUntil(
      [&] {
        Model& model = GetModel();
        std::lock_guard<std::mutex> lock(model.mutex);
        UiWindow* w = FindLocked(window);
        return !w || w->ended;
      },
      timeoutMs);
}

HWND UiRobot::Control(HWND dialog, int id) const {
  Model& model = GetModel();
  std::lock_guard<std::mutex> lock(model.mutex);
  UiWindow* d = FindLocked(dialog);
  if (!d) return nullptr;
  // Id 0 stands for the dialog itself, which is how Caption, FlashCount and other reads reach a
  // window's own state through Snapshot.
  if (id == 0) return d;
  for (int pass = 0; pass < 2; ++pass)
    if (HWND found = FindControlLocked(d, id, pass)) return found;
  return nullptr;
}

bool UiRobot::Sync(HWND window, DWORD timeoutMs) {
  return UiSyncWindowThread(window, Timeout(timeoutMs)) != FALSE;
}

bool UiRobot::Post(HWND target, const UiInput& input, DWORD timeoutMs) {
  // Control gives null for a missing control, so the actions built on it fail here without
  // waiting. They pass a time limit of 0, which Timeout turns into the robot's default.
  if (!target) return false;
  return PostInputAndSync(target, &input, Timeout(timeoutMs)) != FALSE;
}

bool UiRobot::Click(HWND dialog, int id) {
  return Click(Control(dialog, id));
}

bool UiRobot::Click(HWND control) {
  UiInput input;
  input.kind = UiInputKind::kClick;
  return Post(control, input, 0);
}

bool UiRobot::DoubleClick(HWND dialog, int id, int row) {
  UiInput input;
  input.kind = UiInputKind::kDoubleClick;
  input.index = row;
  return Post(Control(dialog, id), input, 0);
}

bool UiRobot::Type(HWND dialog, int id, std::u16string_view text) {
  UiInput input;
  input.kind = UiInputKind::kTypeText;
  input.text = std::u16string(text);
  return Post(Control(dialog, id), input, 0);
}

bool UiRobot::Replace(HWND dialog, int id, std::u16string_view text) {
  HWND control = Control(dialog, id);
  // The focus must come first: typing into a field without focus puts the caret at the end of its
  // text, which would undo the selection. With all of "abc" selected, typing "xy" leaves "xy";
  // without that it would give "abcxy".
  if (!SetFocus(dialog, id)) return false;
  SendMessageW(control, EM_SETSEL, 0, -1);
  return Type(dialog, id, text);
}

bool UiRobot::Toggle(HWND dialog, int id) {
  UiInput input;
  input.kind = UiInputKind::kToggle;
  return Post(Control(dialog, id), input, 0);
}

bool UiRobot::Select(HWND dialog, int id, int index, UINT modifiers) {
  UiInput input;
  input.kind = UiInputKind::kSelectItem;
  input.index = index;
  input.modifiers = modifiers;
  return Post(Control(dialog, id), input, 0);
}

bool UiRobot::ClickColumn(HWND dialog, int id, int column) {
  UiInput input;
  input.kind = UiInputKind::kColumnClick;
  input.index = column;
  return Post(Control(dialog, id), input, 0);
}

bool UiRobot::Spin(HWND dialog, int id, int delta) {
  UiInput input;
  input.kind = UiInputKind::kSpin;
  input.index = delta;
  return Post(Control(dialog, id), input, 0);
}

bool UiRobot::PressKey(HWND dialog, int id, UINT virtualKey, UINT modifiers) {
  UiInput input;
  input.kind = UiInputKind::kKeyPress;
  input.virtualKey = virtualKey;
  input.modifiers = modifiers;
  return Post(id ? Control(dialog, id) : dialog, input, 0);
}

bool UiRobot::SetFocus(HWND dialog, int id) {
  UiInput input;
  input.kind = UiInputKind::kSetFocus;
  return Post(Control(dialog, id), input, 0);
}

bool UiRobot::CloseWindow(HWND window) {
  UiInput input;
  input.kind = UiInputKind::kClose;
  return Post(window, input, 0);
}

// Control and GetUiSnapshot lock separately. If the window goes away before or between them, the
// default-made snapshot is returned, so callers cannot tell a missing window from one with default
// values.
UiSnapshot UiRobot::Snapshot(HWND dialog, int id) const {
  UiSnapshot snapshot;
  HWND window = Control(dialog, id);
  if (window) GetUiSnapshot(window, &snapshot);
  return snapshot;
}

std::u16string UiRobot::Text(HWND dialog, int id) const {
  return Snapshot(dialog, id).text;
}

std::u16string UiRobot::Caption(HWND window) const {
  return Snapshot(window, 0).text;
}

bool UiRobot::IsChecked(HWND dialog, int id) const {
  // A three-state box in its indeterminate state counts as not checked.
  return Snapshot(dialog, id).check == BST_CHECKED;
}

bool UiRobot::IsEnabled(HWND dialog, int id) const {
  HWND window = Control(dialog, id);
  Model& model = GetModel();
  std::lock_guard<std::mutex> lock(model.mutex);
  // Looked up again because Control has released the mutex. The snapshot's enabled flag would not
  // do, as it leaves out the parents.
  UiWindow* w = FindLocked(window);
  return w && EffectivelyEnabledLocked(w);
}

bool UiRobot::IsVisible(HWND dialog, int id) const {
  HWND window = Control(dialog, id);
  return window && IsWindowVisible(window);
}

// Climbs from the focused window until a parent is the dialog, so a control on a nested page
// counts too. For an edit with id 1005 on a page of the dialog, the edit's parent is the page and
// the page's parent is the dialog, so the result is 1005, not the page's id. Focus on the dialog
// itself gives -1.
int UiRobot::Focus(HWND dialog) const {
  Model& model = GetModel();
  std::lock_guard<std::mutex> lock(model.mutex);
  UiWindow* d = FindLocked(dialog);
  if (!d) return -1;
  UiWindow* focus = d->queue->focus;
  for (UiWindow* w = focus; w && w->isChild; w = w->parent)
    if (w->parent == d) return focus->id;
  return -1;
}

int UiRobot::DefaultButton(HWND dialog) const {
  return Snapshot(dialog, 0).defaultId;
}

RECT UiRobot::Rect(HWND dialog, int id) const {
  return Snapshot(dialog, id).rect;
}

RECT UiRobot::WindowRect(HWND window) const {
  RECT rect{};
  GetWindowRect(window, &rect);
  return rect;
}

DWORD UiRobot::Style(HWND dialog, int id) const {
  return Snapshot(dialog, id).info.style;
}

std::vector<std::u16string> UiRobot::Items(HWND dialog, int id) const {
  UiSnapshot snapshot = Snapshot(dialog, id);
  std::vector<std::u16string> items;
  if (!snapshot.rows.empty() || snapshot.info.className == kClassListView) {
    for (const UiListRow& row : snapshot.rows)
      items.push_back(row.texts.empty() ? u"" : row.texts[0]);
  } else {
    for (const UiListItem& item : snapshot.items) items.push_back(item.text);
  }
  return items;
}

std::vector<std::u16string> UiRobot::Row(HWND dialog, int id, int row) const {
  UiSnapshot snapshot = Snapshot(dialog, id);
  if (row < 0 || row >= int(snapshot.rows.size())) return {};
  std::vector<std::u16string> texts = snapshot.rows[size_t(row)].texts;
  // Pads short rows to the number of columns but does not cut long ones: 2 texts under 4 columns
  // give 4 entries, the last two empty.
  texts.resize(std::max(texts.size(), snapshot.columns.size()));
  return texts;
}

// A list view keeps selection as a state bit on each row, so the lowest selected row is reported,
// or -1; other controls have a single currentIndex.
int UiRobot::SelectedIndex(HWND dialog, int id) const {
  UiSnapshot snapshot = Snapshot(dialog, id);
  if (snapshot.info.className == kClassListView) {
    for (size_t i = 0; i < snapshot.rows.size(); ++i)
      if (snapshot.rows[i].state & LVIS_SELECTED) return int(i);
    return -1;
  }
  return snapshot.currentIndex;
}

std::vector<int> UiRobot::SelectedRows(HWND dialog, int id) const {
  UiSnapshot snapshot = Snapshot(dialog, id);
  std::vector<int> rows;
  for (size_t i = 0; i < snapshot.rows.size(); ++i)
    if (snapshot.rows[i].state & LVIS_SELECTED) rows.push_back(int(i));
  return rows;
}

int UiRobot::FocusedRow(HWND dialog, int id) const {
  UiSnapshot snapshot = Snapshot(dialog, id);
  for (size_t i = 0; i < snapshot.rows.size(); ++i)
    if (snapshot.rows[i].state & LVIS_FOCUSED) return int(i);
  return -1;
}

std::vector<UiDrawRecord> UiRobot::DisplayList(HWND dialog, int id) const {
  return Snapshot(dialog, id).displayList;
}

int UiRobot::UpDownPosition(HWND dialog, int id) const {
  return Snapshot(dialog, id).position;
}

int UiRobot::ImageResourceId(HWND dialog, int id) const {
  return Snapshot(dialog, id).imageResourceId;
}

int UiRobot::FlashCount(HWND window) const {
  return Snapshot(window, 0).flashCount;
}

bool UiRobot::CloseRemoved(HWND window) const {
  return Snapshot(window, 0).closeRemoved;
}

bool UiRobot::IsForeground(HWND window) const {
  return Snapshot(window, 0).foreground;
}

bool UiRobot::IsTopmost(HWND window) const {
  return Snapshot(window, 0).topmost;
}

int UiRobot::CursorId() const {
  return GetUiCursorId();
}

std::u16string UiRobot::MessageBoxText(HWND messageBox) const {
  return Text(messageBox, kMessageBoxTextId);
}

// Reads each child with its own lock, so one destroyed meanwhile is skipped. Checking the class
// leaves out the text control; the remaining ids are the values Answer takes.
std::vector<int> UiRobot::MessageBoxButtons(HWND messageBox) const {
  std::vector<int> answers;
  UiSnapshot box = Snapshot(messageBox, 0);
  for (HWND child : box.children) {
    UiSnapshot control;
    if (GetUiSnapshot(child, &control) && control.info.className == kClassButton)
      answers.push_back(control.info.id);
  }
  return answers;
}
