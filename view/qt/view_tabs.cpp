// Tab controls (a tab bar over a framed pane that holds the pages) and up-down controls
// (a pair of arrow buttons). A click on a tab asks the model to change the tab; the bar
// shows whatever tab the model then has, so a vetoed change stays where it was.
#include <QBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>
#include <QToolButton>

#include "view/qt/view_control.h"
#include "view/qt/view_fonts.h"

namespace {

// The pane of a tab control: the bar at the top, the frame below it.
class TabPane : public QWidget {
 public:
  explicit TabPane(QWidget* parent) : QWidget(parent) {
    bar = new QTabBar(this);
    // The pane paints the frame itself, so the bar must not draw a base line of its own. Without
    // expanding, tabs keep their natural width, and scroll buttons appear when they don't fit.
    bar->setDrawBase(false);
    bar->setExpanding(false);
    bar->setUsesScrollButtons(true);
  }
  QTabBar* bar;

 protected:
  // The bar is in no layout, so nothing else would widen it when the pane is resized.
  void resizeEvent(QResizeEvent*) override { PlaceBar(); }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    QStyleOptionTabWidgetFrame option;
    option.initFrom(this);
    int barHeight = bar->sizeHint().height();
    // The frame starts one pixel above the bar's lower edge, so that the two overlap. With a bar
    // 24 high in a pane 200 high, the frame starts at 23 and is 177 high, ending at 200.
    option.rect = QRect(0, barHeight - 1, width(), height() - barHeight + 1);
    option.tabBarSize = bar->sizeHint();
    option.shape = QTabBar::RoundedNorth;
    style()->drawPrimitive(QStyle::PE_FrameTabWidget, &option, &painter, this);
  }

 public:
  // The height comes from the size hint, which depends on the tabs and their font, so this must
  // run again after either changes. Raising the bar keeps it above the pane's other children where
  // they overlap.
  void PlaceBar() {
    bar->setGeometry(0, 0, width(), bar->sizeHint().height());
    bar->raise();
  }
};

class TabControl : public ViewControl {
 public:
  TabControl(ViewMirror* mirror, const UiWindowInfo& info, QWidget* parent)
      : ViewControl(mirror, info) {
    pane_ = new TabPane(parent);
    // The filter sees the bar's events before the bar does, which lets a click become a request to
    // the model instead of a local change.
    pane_->bar->installEventFilter(this);
    SetWidget(pane_);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != pane_->bar) return false;
    switch (event->type()) {
      case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) return true;
        int index = pane_->bar->tabAt(mouse->position().toPoint());
        // tabAt gives -1 beside the tabs, and a click there or on the tab the model already has
        // posts nothing. Focus is posted ahead of the selection, unless TCS_FOCUSNEVER forbids it.
        if (index >= 0 && index != Last().currentIndex) {
          if (!(Last().info.style & TCS_FOCUSNEVER)) PostKind(UiInputKind::kSetFocus);
          PostKind(UiInputKind::kSelectItem, index);
        }
        return true;
      }
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
        return true;  // Qt would change the tab by itself
      default:
        return false;
    }
  }

  void SyncState(const UiSnapshot& snapshot) override {
    QTabBar* bar = pane_->bar;
    // Tabs are added and removed at the end and then renamed in place, so going from 3 items to 5
    // keeps the first three tabs and appends two empty ones for the loop below to name.
    int count = int(snapshot.items.size());
    while (bar->count() > count) bar->removeTab(bar->count() - 1);
    while (bar->count() < count) bar->addTab(QString());
    for (int i = 0; i < count; ++i) {
      QString text = QStringFromModel(snapshot.items[size_t(i)].text);
      if (bar->tabText(i) != text) bar->setTabText(i, text);
    }
    // This comes after the count is right, because Qt may move the current tab itself when tabs
    // come and go. An index at or past the count is ignored. No signal of the bar is connected
    // here, so setting the index sends nothing back to the model.
    if (bar->currentIndex() != snapshot.currentIndex && snapshot.currentIndex < count) {
      bar->setCurrentIndex(snapshot.currentIndex);
    }
    // The bar takes the pane's font before it is placed, since the font affects the height
    // PlaceBar reads.
    if (bar->font() != pane_->font()) bar->setFont(pane_->font());
    pane_->PlaceBar();
  }

 private:
  TabPane* pane_;
};

class UpDownControl : public ViewControl {
 public:
  UpDownControl(ViewMirror* mirror, const UiWindowInfo& info, QWidget* parent)
      : ViewControl(mirror, info) {
    box_ = new QWidget(parent);
    bool horizontal = (info.style & UDS_HORZ) != 0;
    auto* layout =
        new QBoxLayout(horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, box_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Up (or right) moves the position towards the upper end of the range.
    less_ = MakeArrow(horizontal ? Qt::LeftArrow : Qt::DownArrow, -1);
    more_ = MakeArrow(horizontal ? Qt::RightArrow : Qt::UpArrow, +1);
    if (horizontal) {
      layout->addWidget(less_);
      layout->addWidget(more_);
    } else {
      layout->addWidget(more_);
      layout->addWidget(less_);
    }
    SetWidget(box_);
  }

 protected:
  void SyncState(const UiSnapshot& snapshot) override {
    bool wrap = (snapshot.info.style & UDS_WRAP) != 0;
    // Comparing with != rather than < also serves a reversed range: with lower 10, upper 0 and
    // position 0, the increasing arrow is disabled and the other stays enabled. With UDS_WRAP
    // neither end stops the position.
    more_->setEnabled(wrap || snapshot.position != snapshot.rangeUpper);
    less_->setEnabled(wrap || snapshot.position != snapshot.rangeLower);
    box_->setToolTip(QString::number(snapshot.position));
  }

 private:
  QToolButton* MakeArrow(Qt::ArrowType arrow, int delta) {
    auto* button = new QToolButton(box_);
    button->setArrowType(arrow);
    // While held down, the button emits clicked repeatedly, and each one posts another step.
    // NoFocus leaves the keyboard focus where it was, and the expanding policy lets the two
    // buttons fill the box.
    button->setAutoRepeat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // A click posts just the step, -1 or +1, and changes nothing here; the arrows and the tooltip
    // follow when SyncState gets the model's new position. Nothing is posted while Applying() is
    // true.
    connect(button, &QToolButton::clicked, this, [this, delta] {
      if (!Applying()) PostKind(UiInputKind::kSpin, delta);
    });
    return button;
  }

  QWidget* box_;
  QToolButton* less_;
  QToolButton* more_;
};

}  // namespace

std::unique_ptr<ViewControl> MakeTabControl(ViewMirror* mirror, const UiWindowInfo& info,
                                            QWidget* parent) {
  return std::make_unique<TabControl>(mirror, info, parent);
}

std::unique_ptr<ViewControl> MakeUpDownControl(ViewMirror* mirror, const UiWindowInfo& info,
                                               QWidget* parent) {
  return std::make_unique<UpDownControl>(mirror, info, parent);
}
