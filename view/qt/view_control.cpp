// The part of a mirrored window that every kind shares: geometry, font, enabled and visible
// states, focus, and posting the user's input to the model.
#include "view/qt/view_control.h"

#include "platform/ui/ui_window.h"
#include "view/qt/view_fonts.h"
#include "view/qt/view_mirror.h"
#include "view/qt/view_paint.h"

ViewControl::ViewControl(ViewMirror* mirror, const UiWindowInfo& info)
    : mirror_(mirror), info_(info) {}

ViewControl::~ViewControl() {
  // widget_ is a QPointer: when a parent widget has already deleted the widget it reads null, and
  // there is no second delete.
  if (widget_) {
    mirror_->Unregister(widget_);
    delete widget_.data();
  }
}

void ViewControl::SetWidget(QWidget* widget) {
  widget_ = widget;
  widget->setProperty("harbraneWindow", QVariant::fromValue(quintptr(info_.window)));
  mirror_->Register(widget, this);
}

// last_ is stored first, so that Revert works from the new state, and applying_ is set so that
// signals raised by the setters are not posted back as user input. The enabled state and SyncState
// are written for any property; geometry, font, visibility and focus wait for their own or for
// `everything`.
void ViewControl::Apply(const UiSnapshot& snapshot, UiProperty property, bool everything) {
  if (!widget_) return;
  last_ = snapshot;
  applying_ = true;
  if ((everything || property == UiProperty::kRect) && !adopted_) SyncGeometry(snapshot);
  if (everything || property == UiProperty::kFont) {
    QFont font = FontFromLogFont(snapshot.font);
    if (widget_->font() != font) widget_->setFont(font);
  }
  widget_->setEnabled(snapshot.enabled);
  SyncState(snapshot);
  if (everything || property == UiProperty::kVisible || property == UiProperty::kDialogShown) {
    SyncVisible(snapshot);
  }
  SyncAttention(snapshot, property);
  // Focus comes after enabling and showing, since a disabled widget does not take it. Losing it
  // needs no step here: the widget that gains the focus takes it over.
  if ((everything || property == UiProperty::kFocus) && snapshot.focused) {
    widget_->setFocus(Qt::OtherFocusReason);
  }
  applying_ = false;
}

void ViewControl::SyncGeometry(const UiSnapshot& snapshot) {
  QRect rect = RectFromModel(snapshot.rect);
  if (widget_->geometry() != rect) widget_->setGeometry(rect);
}

void ViewControl::SyncVisible(const UiSnapshot& snapshot) {
  // isVisibleTo gives a child's own state even while its parent is hidden; isVisible would be
  // false then.
  if (widget_->isVisibleTo(widget_->parentWidget()) != snapshot.visible ||
      !widget_->parentWidget()) {
    widget_->setVisible(snapshot.visible);
  }
}

void ViewControl::Post(const UiInput& input) const {
  PostUiInput(info_.window, input);
}

void ViewControl::PostKind(UiInputKind kind, int index, UINT modifiers) const {
  UiInput input;
  input.kind = kind;
  input.index = index;
  input.modifiers = modifiers;
  Post(input);
}

void ViewControl::PostMessageToModel(UINT message, WPARAM wParam, LPARAM lParam) const {
  PostMessageW(info_.window, message, wParam, lParam);
}

// Covers what SyncState writes, not geometry, font or visibility.
void ViewControl::Revert() {
  if (!widget_) return;
  applying_ = true;
  SyncState(last_);
  applying_ = false;
}

UINT ModifiersFromQt(Qt::KeyboardModifiers modifiers) {
  UINT result = 0;
  if (modifiers & Qt::ShiftModifier) result |= MK_SHIFT;
  if (modifiers & Qt::ControlModifier) result |= MK_CONTROL;
  return result;
}

// "Save && &Quit" gives "Save & Quit": pairs are taken from the left, and the bound check lets a
// lone "&" at the end drop out.
QString StripMnemonics(const QString& text) {
  QString result;
  result.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == u'&') {
      if (i + 1 < text.size() && text[i + 1] == u'&') {
        result += u'&';
        ++i;
      }
      continue;
    }
    result += text[i];
  }
  return result;
}
