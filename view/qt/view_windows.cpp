// Dialogs (top-level windows and pages inside other windows) and message boxes.
#include <QApplication>
#include <QBoxLayout>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "platform/ui/ui_window.h"
#include "view/qt/view_control.h"
#include "view/qt/view_fonts.h"
#include "view/qt/view_mirror.h"
#include "view/qt/view_paint.h"
#include "view/qt/view_screen.h"
#include "view/qt/view_surface.h"

namespace {

constexpr int kMessageTextWidth = 480;
constexpr int kMessageButtonWidth = 88;
constexpr int kMessageButtonGap = 8;

Qt::WindowFlags TopLevelFlags(const UiSnapshot& snapshot) {
  Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (!snapshot.closeRemoved && (snapshot.info.style & WS_SYSMENU)) {
    flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  }
  if (snapshot.topmost) flags |= Qt::WindowStaysOnTopHint;
  return flags;
}

// Changing flags hides a shown window; it is shown again.
void SetTopLevelFlags(QWidget* widget, Qt::WindowFlags flags) {
  if (widget->windowFlags() == flags) return;
  bool shown = widget->isVisible();
  widget->setWindowFlags(flags);
  if (shown) widget->show();
}

// Top-level windows share the caption, the flags and getting the user's attention.
class TopLevelControl : public ViewControl {
 public:
  using ViewControl::ViewControl;

 protected:
  void SyncTopLevel(const UiSnapshot& snapshot) {
    QString title = QStringFromModel(snapshot.text);
    if (widget_->windowTitle() != title) widget_->setWindowTitle(title);
    SetTopLevelFlags(widget_, TopLevelFlags(snapshot));
  }

  void SyncVisible(const UiSnapshot& snapshot) override {
    if (snapshot.visible && !widget_->isVisible()) {
      widget_->show();
    } else if (!snapshot.visible && widget_->isVisible()) {
      widget_->hide();
    }
  }

  void SyncAttention(const UiSnapshot& snapshot, UiProperty property) override {
    if (!widget_->isVisible()) return;
    if ((property == UiProperty::kForeground || property == UiProperty::kDialogShown) &&
        snapshot.foreground) {
      widget_->raise();
      widget_->activateWindow();
    }
    if (property == UiProperty::kFlash && snapshot.flashCount != flashCount_) {
      QApplication::alert(widget_);
    }
    flashCount_ = snapshot.flashCount;
  }

 private:
  int flashCount_ = 0;
};

// A dialog made from a template: a top-level window whose client area holds the controls
// at the model's positions, or a page placed in its parent.
class DialogControl : public TopLevelControl {
 public:
  DialogControl(ViewMirror* mirror, const UiWindowInfo& info, QWidget* parent)
      : TopLevelControl(mirror, info) {
    bool child = (info.style & WS_CHILD) && parent;
    surface_ = child ? new ViewSurface(parent) : new ViewSurface(nullptr, Qt::Dialog);
    surface_->onClose = [this] { PostKind(UiInputKind::kClose); };
    SetWidget(surface_);
  }

 protected:
  void SyncGeometry(const UiSnapshot& snapshot) override {
    if (!IsTopLevel()) {
      ViewControl::SyncGeometry(snapshot);
      return;
    }
    // The model's rectangle is the outer window; Qt places the client area.
    QRect outer = RectFromModel(snapshot.rect);
    QRect client = RectFromModel(snapshot.clientRect);
    if (client.isEmpty()) client = QRect(QPoint(), outer.size());
    int frame = std::max(0, (outer.width() - client.width()) / 2);
    int top = std::max(0, outer.height() - client.height() - frame);
    QRect placed(outer.left() + frame, outer.top() + top, client.width(), client.height());
    placed.translate(ModelScreenArea().topLeft());
    if (surface_->geometry() != placed) {
      if (!(snapshot.info.style & WS_THICKFRAME)) surface_->setFixedSize(placed.size());
      surface_->setGeometry(placed);
    }
  }

  void SyncState(const UiSnapshot& snapshot) override {
    if (IsTopLevel()) SyncTopLevel(snapshot);
    surface_->SetDisplayList(snapshot.displayList);
  }

  void SyncVisible(const UiSnapshot& snapshot) override {
    if (IsTopLevel()) {
      TopLevelControl::SyncVisible(snapshot);
    } else {
      ViewControl::SyncVisible(snapshot);
    }
  }

  void SyncAttention(const UiSnapshot& snapshot, UiProperty property) override {
    if (IsTopLevel()) TopLevelControl::SyncAttention(snapshot, property);
  }

 private:
  ViewSurface* surface_;
};

// A message box laid out by Qt: the icon and the text side by side, the buttons centred
// below. Its child windows (text, icon, one button per answer) are the model's own. Its size
// follows from its text, font and buttons alone: it is shown once all of them are there, and
// sized again whenever one of them changes.
class MessageBoxControl : public TopLevelControl {
 public:
  MessageBoxControl(ViewMirror* mirror, const UiWindowInfo& info) : TopLevelControl(mirror, info) {
    surface_ = new ViewSurface(nullptr, Qt::Dialog);
    surface_->onClose = [this] { PostKind(UiInputKind::kClose); };
    grid_ = new QGridLayout(surface_);
    grid_->setSizeConstraint(QLayout::SetFixedSize);
    grid_->setContentsMargins(16, 16, 16, 12);
    grid_->setHorizontalSpacing(14);
    grid_->setVerticalSpacing(16);
    buttons_ = new QHBoxLayout();
    buttons_->setSpacing(kMessageButtonGap);
    buttons_->addStretch(1);
    buttons_->addStretch(1);
    grid_->addLayout(buttons_, 1, 0, 1, 2);
    grid_->setColumnStretch(1, 1);
    SetWidget(surface_);
    surface_->installEventFilter(this);  // centred again whenever the layout resizes it
  }

  bool AdoptChild(ViewControl* child) override {
    QWidget* widget = child->Widget();
    if (!widget) return false;
    const UiWindowInfo& info = child->Info();
    if (info.id == kMessageBoxIconId) {
      grid_->addWidget(widget, 0, 0, Qt::AlignTop);
    } else if (info.id == kMessageBoxTextId) {
      text_ = widget;
      grid_->addWidget(widget, 0, 1, Qt::AlignVCenter);
    } else {
      widget->setMinimumWidth(kMessageButtonWidth);
      buttons_->insertWidget(buttons_->count() - 1, widget);
    }
    return true;
  }

  void ChildApplied(ViewControl* /*child*/) override {
    if (!surface_->isVisible()) {
      SyncVisible(Last());
      if (surface_->isVisible()) {
        SyncAttention(Last(), UiProperty::kDialogShown);
        mirror_->RestoreFocus(this);
      }
      return;
    }
    Fit();
  }

 protected:
  void SyncGeometry(const UiSnapshot& /*snapshot*/) override { Fit(); }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == surface_ && event->type() == QEvent::Resize) Centre();
    return false;
  }

  void SyncState(const UiSnapshot& snapshot) override { SyncTopLevel(snapshot); }

  void SyncVisible(const UiSnapshot& snapshot) override {
    if (snapshot.visible && !mirror_->HasChildrenOf(snapshot)) return;  // shown when complete
    if (snapshot.visible && !surface_->isVisible()) Fit();
    TopLevelControl::SyncVisible(snapshot);
  }

 private:
  // Long texts wrap at a readable width; short ones keep to one line each. The box is
  // centred on its owner's window, or on the screen without one, and kept on the screen (the
  // model centred a box of its own estimated size the same way).
  void Fit() {
    if (auto* label = qobject_cast<QLabel*>(text_.data())) {
      QFontMetrics metrics(label->font());
      int widest = 0;
      for (const QString& line : label->text().split(u'\n')) {
        widest = std::max(widest, metrics.horizontalAdvance(line));
      }
      label->setMinimumWidth(std::min(widest + 4, kMessageTextWidth));
    }
    surface_->adjustSize();
    Centre();
  }

  void Centre() {
    QRect screen = ModelScreenArea();
    QWidget* owner = mirror_->FindWidget(Info().parent);
    QPoint centre = owner ? owner->frameGeometry().center() : screen.center();
    QSize size = surface_->size();
    QPoint topLeft = centre - QPoint(size.width() / 2, size.height() / 2);
    topLeft.setX(std::max(screen.left(), std::min(topLeft.x(), screen.right() + 1 - size.width())));
    topLeft.setY(
        std::max(screen.top(), std::min(topLeft.y(), screen.bottom() + 1 - size.height())));
    if (surface_->pos() != topLeft) surface_->move(topLeft);
  }

  ViewSurface* surface_;
  QGridLayout* grid_;
  QHBoxLayout* buttons_;
  QPointer<QWidget> text_;
};

}  // namespace

std::unique_ptr<ViewControl> MakeDialogControl(ViewMirror* mirror, const UiWindowInfo& info,
                                               QWidget* parent) {
  return std::make_unique<DialogControl>(mirror, info, parent);
}

std::unique_ptr<ViewControl> MakeMessageBoxControl(ViewMirror* mirror, const UiWindowInfo& info) {
  return std::make_unique<MessageBoxControl>(mirror, info);
}
