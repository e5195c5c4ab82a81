// Buttons: push and default push buttons, check boxes, radio buttons and group boxes.
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

#include "view/qt/view_control.h"
#include "view/qt/view_fonts.h"

namespace {

// The kind is a number in the low style bits, not a set of flags, so callers compare the masked
// value whole: BS_AUTOCHECKBOX (3) contains the bit of BS_DEFPUSHBUTTON (1), and a plain bit test
// would take the one for the other.
DWORD ButtonType(const UiSnapshot& snapshot) {
  return snapshot.info.style & BS_TYPEMASK;
}

// A push button that shows the keyboard focus with the style's focus frame as well: the
// style draws a focused button like the default one, so that the focus would not be seen
// moving onto the default button.
class FocusFramedButton : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPushButton::paintEvent(event);
    // Qt sets this attribute on the window once the focus has been moved with the keyboard, so a
    // button focused by a mouse click alone gets no frame.
    if (!hasFocus() || !window()->testAttribute(Qt::WA_KeyboardFocusChange)) return;
    QStyleOptionButton button;
    initStyleOption(&button);
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &button, this);
    focus.backgroundColor = palette().color(QPalette::Button);
    QStylePainter painter(this);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
  }
};

class PushControl : public ViewControl {
 public:
  PushControl(ViewMirror* mirror, const UiWindowInfo& info, QWidget* parent)
      : ViewControl(mirror, info) {
    button_ = new FocusFramedButton(parent);
    // An auto-default button in a dialog becomes the default one when it gets the focus; here the
    // default mark follows the model's style in SyncState instead.
    button_->setAutoDefault(false);
    SetWidget(button_);
    connect(button_, &QPushButton::clicked, this, [this] {
      // A push button keeps no state of its own, so unlike the check box nothing is put back
      // before the click is posted.
      if (!Applying()) PostKind(UiInputKind::kClick);
    });
  }

 protected:
  void SyncState(const UiSnapshot& snapshot) override {
    QString text = QStringFromModel(snapshot.text);
    // The text goes in with its "&", which Qt reads as a mnemonic just as Windows does. The
    // comparison spares needless updates, since SyncState runs on every change of the window.
    if (button_->text() != text) button_->setText(text);
    button_->setDefault(ButtonType(snapshot) == BS_DEFPUSHBUTTON);
  }

 private:
  QPushButton* button_;
};

class CheckControl : public ViewControl {
 public:
  CheckControl(ViewMirror* mirror, const UiWindowInfo& info, QWidget* parent)
      : ViewControl(mirror, info) {
    box_ = new QCheckBox(parent);
    SetWidget(box_);
    // The model decides the new state; Qt's own toggle is put back until it answers.
    connect(box_, &QCheckBox::clicked, this, [this] {
      if (Applying()) return;
      // Put back first: an unchecked box that Qt has just checked is unchecked again here, and is
      // checked once a snapshot from the model says so. If the model leaves it alone, the box is
      // already right.
      Revert();
      PostKind(UiInputKind::kClick);
    });
  }

 protected:
  void SyncState(const UiSnapshot& snapshot) override {
    QString text = QStringFromModel(snapshot.text);
    if (box_->text() != text) box_->setText(text);
    DWORD type = ButtonType(snapshot);
    box_->setTristate(type == BS_3STATE || type == BS_AUTO3STATE);
    box_->setLayoutDirection((snapshot.info.style & BS_LEFTTEXT) ? Qt::RightToLeft
                                                                 : Qt::LeftToRight);
    Qt::CheckState state = snapshot.check == BST_CHECKED         ? Qt::Checked
                           : snapshot.check == BST_INDETERMINATE ? Qt::PartiallyChecked
                                                                 : Qt::Unchecked;
    if (box_->checkState() != state) box_->setCheckState(state);
  }

 private:
  QCheckBox* box_;
};

class RadioControl : public ViewControl {
 public:
  RadioControl(ViewMirror* mirror, const UiWindowInfo& info, QWidget* parent)
      : ViewControl(mirror, info) {
    radio_ = new QRadioButton(parent);
    // Qt also refuses to uncheck the checked button of an exclusive group, which would defeat
    // Revert and SyncState.
    radio_->setAutoExclusive(false);  // the model unchecks the others of the group
    SetWidget(radio_);
    connect(radio_, &QRadioButton::clicked, this, [this] {
      if (Applying()) return;
      // Without exclusivity Qt unchecks a checked button that is clicked again; this checks it
      // again.
      Revert();
      PostKind(UiInputKind::kClick);
    });
  }

 protected:
  void SyncState(const UiSnapshot& snapshot) override {
    QString text = QStringFromModel(snapshot.text);
    if (radio_->text() != text) radio_->setText(text);
    bool checked = snapshot.check == BST_CHECKED;
    if (radio_->isChecked() != checked) radio_->setChecked(checked);
  }

 private:
  QRadioButton* radio_;
};

class GroupControl : public ViewControl {
 public:
  GroupControl(ViewMirror* mirror, const UiWindowInfo& info, QWidget* parent)
      : ViewControl(mirror, info) {
    group_ = new QGroupBox(parent);
    // The group box is a sibling of the controls inside its frame, so clicks have to pass through
    // it.
    group_->setAttribute(Qt::WA_TransparentForMouseEvents);
    SetWidget(group_);
  }
  bool IsPassive() const override { return true; }

 protected:
  void SyncState(const UiSnapshot& snapshot) override {
    QString text = StripMnemonics(QStringFromModel(snapshot.text));
    if (group_->title() != text) group_->setTitle(text);
  }

 private:
  QGroupBox* group_;
};

}  // namespace

// The style at creation picks the class for good; what SyncState reads from later snapshots, such
// as the default mark or the three-state kinds, can still change within that class.
std::unique_ptr<ViewControl> MakeButtonControl(ViewMirror* mirror, const UiWindowInfo& info,
                                               QWidget* parent) {
  switch (info.style & BS_TYPEMASK) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
      return std::make_unique<CheckControl>(mirror, info, parent);
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
      return std::make_unique<RadioControl>(mirror, info, parent);
    case BS_GROUPBOX:
      return std::make_unique<GroupControl>(mirror, info, parent);
    case BS_OWNERDRAW:
      return MakePaintedControl(mirror, info, parent);
    default:
      return std::make_unique<PushControl>(mirror, info, parent);
  }
}
