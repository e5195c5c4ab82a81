// The GUI thread's mirror of the model's windows.
#include "view/qt/view_mirror.h"

#include <QApplication>
#include <QCursor>
#include <vector>

#include "platform/ui/styles.h"

namespace {

// The whole name must match, ignoring case, as window class names do on Windows. The constant has
// to end in a null character.
bool IsClass(const std::u16string& className, const char16_t* name) {
  return QString::fromStdU16String(className).compare(QString::fromUtf16(name),
                                                      Qt::CaseInsensitive) == 0;
}

}  // namespace

ViewMirror::ViewMirror() = default;

// The controls must go while byWidget_ still exists, since a dying widget erases itself from it.
// Members are destroyed in reverse order, so byWidget_ would otherwise go before controls_.
ViewMirror::~ViewMirror() {
  DestroyAll();
}

// The order of the tests decides: the message box and dialog flags win over the class name, and a
// message box is made without a host. A child of an unknown class gets the painted control.
std::unique_ptr<ViewControl> ViewMirror::Make(const UiWindowInfo& info, ViewControl* parent) {
  const std::u16string& name = info.className;
  if (info.isMessageBox || IsClass(name, kClassMessageBox)) {
    return MakeMessageBoxControl(this, info);
  }
  QWidget* host = parent ? parent->ChildHost() : nullptr;
  if (info.isDialog || IsClass(name, kClassDialog)) return MakeDialogControl(this, info, host);
  if (!host) return nullptr;  // other top-level windows have nothing to show
  if (IsClass(name, kClassButton)) return MakeButtonControl(this, info, host);
  if (IsClass(name, kClassStatic)) return MakeStaticControl(this, info, host);
  if (IsClass(name, kClassEdit)) return MakeEditControl(this, info, host);
  if (IsClass(name, kClassComboBox)) return MakeComboControl(this, info, host);
  if (IsClass(name, kClassListBox)) return MakeListBoxControl(this, info, host);
  if (IsClass(name, kClassListView)) return MakeListViewControl(this, info, host);
  if (IsClass(name, kClassTabControl)) return MakeTabControl(this, info, host);
  if (IsClass(name, kClassUpDown)) return MakeUpDownControl(this, info, host);
  return MakePaintedControl(this, info, host);
}

// The snapshot is read now, not when the change was reported, so the window may have vanished
// meanwhile. A child is skipped when its parent has no control or no place for children, so
// parents must be created first.
void ViewMirror::Created(const UiWindowInfo& info) {
  if (controls_.count(info.window)) DestroyTree(info.window);  // a handle made again
  UiSnapshot snapshot;
  if (!GetUiSnapshot(info.window, &snapshot)) return;  // already gone again
  ViewControl* parent = nullptr;
  if (info.style & WS_CHILD) {
    parent = Find(info.parent);
    if (!parent || !parent->ChildHost()) return;
  }
  std::unique_ptr<ViewControl> control = Make(info, parent);
  if (!control || !control->Widget()) return;
  ViewControl* made = control.get();
  // The control enters the map before it is applied, so lookups by handle find it from then on.
  // The raw pointer stays valid because the map owns the control.
  controls_[info.window] = std::move(control);
  if (parent && parent->AdoptChild(made)) made->SetAdopted();
  made->Apply(snapshot, UiProperty::kStyle, true);
  // New widgets are stacked on top, so a passive one is sent below its siblings to avoid covering
  // them.
  if (made->IsPassive()) made->Widget()->lower();
  if (parent) parent->ChildApplied(made);
}

// The property says what triggered the call, but the snapshot holds the state as it is now;
// several queued changes may therefore apply the same state.
void ViewMirror::Changed(HWND window, UiProperty property) {
  // A cursor change without a window concerns the whole application and has no control to look up.
  if (property == UiProperty::kCursor && !window) {
    CursorChanged();
    return;
  }
  ViewControl* control = Find(window);
  if (!control) return;
  UiSnapshot snapshot;
  if (!GetUiSnapshot(window, &snapshot)) return;
  if (property == UiProperty::kDialogShown) shown_[window] = true;
  control->Apply(snapshot, property, property == UiProperty::kStyle);
  if (!control->IsTopLevel()) {
    if (ViewControl* parent = Find(control->Info().parent)) parent->ChildApplied(control);
  }
  if (property == UiProperty::kDefaultButton) {
    // The default frame moved between the dialog's buttons.
    for (auto& [child, childControl] : controls_) {
      UiSnapshot childSnapshot;
      if (childControl->Info().parent == window && GetUiSnapshot(child, &childSnapshot)) {
        childControl->Apply(childSnapshot, UiProperty::kStyle, false);
      }
    }
  }
  if (control->IsTopLevel() &&
      (property == UiProperty::kDialogShown || property == UiProperty::kVisible)) {
    RestoreFocus(control);  // focus given while the window was hidden takes effect now
  }
}

// The focus flag comes from the last applied snapshot. Comparing window() reaches controls at any
// depth below the top-level widget.
void ViewMirror::RestoreFocus(ViewControl* top) {
  for (auto& [child, childControl] : controls_) {
    QWidget* widget = childControl->Widget();
    if (widget && childControl->Last().focused && widget->window() == top->Widget()) {
      widget->setFocus(Qt::OtherFocusReason);
    }
  }
}

// A snapshot that lists no children gives true.
bool ViewMirror::HasChildrenOf(const UiSnapshot& snapshot) const {
  for (HWND child : snapshot.children) {
    if (!Find(child)) return false;
  }
  return true;
}

void ViewMirror::Destroyed(HWND window) {
  DestroyTree(window);
}

// The handles are collected first, because the recursive calls erase from controls_ and would
// invalidate the loop's iterator. Top-level windows that name this one as parent are left alone.
// For an unknown handle the erases do nothing.
void ViewMirror::DestroyTree(HWND window) {
  std::vector<HWND> children;
  for (auto& [child, control] : controls_) {
    if (control->Info().parent == window && !control->IsTopLevel()) children.push_back(child);
  }
  for (HWND child : children) DestroyTree(child);
  controls_.erase(window);
  shown_.erase(window);
}

void ViewMirror::DestroyAll() {
  // Children go with their parents' widgets; the controls follow in any order.
  std::vector<HWND> topLevel;
  for (auto& [window, control] : controls_) {
    if (control->IsTopLevel()) topLevel.push_back(window);
  }
  for (HWND window : topLevel) DestroyTree(window);
  // This removes controls that no top-level window led to.
  controls_.clear();
  shown_.clear();
  if (waitCursor_) QApplication::restoreOverrideCursor();
  waitCursor_ = false;
}

// Qt stacks override cursors, so each set needs exactly one restore. waitCursor_ remembers whether
// one is in place, and repeated reports do not pile up.
void ViewMirror::CursorChanged() {
  int cursor = GetUiCursorId();
  bool wait = cursor == 32514 || cursor == 32650;
  if (wait && !waitCursor_) {
    QApplication::setOverrideCursor(cursor == 32514 ? Qt::WaitCursor : Qt::BusyCursor);
  } else if (!wait && waitCursor_) {
    QApplication::restoreOverrideCursor();
  }
  waitCursor_ = wait;
}

ViewControl* ViewMirror::Find(HWND window) const {
  auto found = controls_.find(window);
  return found == controls_.end() ? nullptr : found->second.get();
}

QWidget* ViewMirror::FindWidget(HWND window) const {
  ViewControl* control = Find(window);
  return control ? control->Widget() : nullptr;
}

// The walk goes from the object up through its parents, and the nearest registered widget wins. An
// inner line edit, for example, leads to the combo box that holds it.
ViewControl* ViewMirror::FindOwning(const QObject* object) const {
  for (const QObject* at = object; at; at = at->parent()) {
    if (!at->isWidgetType()) continue;
    auto found = byWidget_.find(static_cast<const QWidget*>(at));
    if (found != byWidget_.end()) return found->second;
  }
  return nullptr;
}

int ViewMirror::CountWidgets() const {
  int count = 0;
  for (auto& [window, control] : controls_) {
    if (control->Widget()) ++count;
  }
  return count;
}

// DestroyTree drops the entry, so a reused handle starts as not shown.
bool ViewMirror::WasShown(HWND window) const {
  auto found = shown_.find(window);
  return found != shown_.end() && found->second;
}

// Qt may delete the widget along with its parent, and the connection then removes the entry. By
// that time the pointer serves only as a key and must not be dereferenced. After an earlier
// Unregister, the second erase finds nothing.
void ViewMirror::Register(QWidget* widget, ViewControl* control) {
  byWidget_[widget] = control;
  connect(widget, &QObject::destroyed, this, [this, widget] { byWidget_.erase(widget); });
}

void ViewMirror::Unregister(QWidget* widget) {
  byWidget_.erase(widget);
}
