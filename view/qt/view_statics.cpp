// Static controls: texts, icons, pictures, frames and lines, and owner-drawn windows painted
// from their display lists.
#include <QFrame>
#include <QLabel>

#include "view/qt/view_control.h"
#include "view/qt/view_fonts.h"
#include "view/qt/view_paint.h"
#include "view/qt/view_surface.h"

namespace {

// The SS_ type is a value in the low style bits, not a set of flags, so it is masked out and
// compared whole: SS_ICON (3) has the bits of both SS_CENTER (1) and SS_RIGHT (2). Modifiers such
// as SS_NOTIFY, SS_NOPREFIX and SS_CENTERIMAGE lie outside the mask and are tested on the full
// style.
DWORD StaticType(DWORD style) {
  return style & SS_TYPEMASK;
}

// A template names the image of an icon or picture static as "#<id>" in its text.
int ResourceIdFromText(const std::u16string& text) {
  // 0 stands for "no image": "#101" gives 101, while an empty text, a lone "#" and "#12a" (where
  // toInt fails) give 0.
  if (text.size() < 2 || text[0] != u'#') return 0;
  bool ok = false;
  int id = QStringFromModel(text.substr(1)).toInt(&ok);
  return ok ? id : 0;
}

// The system icon a message box's style asks for, when its icon static names none.
int MessageBoxIconId(HWND messageBox) {
  // The box may have no snapshot, which counts as having no icon. The icon bits are one masked
  // value as well: MB_ICONWARNING (0x30) contains the bits of MB_ICONHAND (0x10) and
  // MB_ICONQUESTION (0x20), so testing single bits would pick the wrong icon.
  UiSnapshot box;
  if (!GetUiSnapshot(messageBox, &box)) return 0;
  switch (box.messageBoxStyle & MB_ICONMASK) {
    case MB_ICONHAND:
      return 32513;
    case MB_ICONQUESTION:
      return 32514;
    case MB_ICONWARNING:
      return 32515;
    case MB_ICONASTERISK:
      return 32516;
    default:
      return 0;
  }
}

// Windows statics wrap words and show "&" as a mnemonic (none with SS_NOPREFIX).
class LabelControl : public ViewControl {
 public:
  LabelControl(ViewMirror* mirror, const UiWindowInfo& info, QWidget* parent)
      : ViewControl(mirror, info) {
    label_ = new QLabel(parent);
    // With QLabel's default format, a model text that looks like markup would be rendered as rich
    // text instead of being shown literally.
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    // Without SS_NOTIFY the mouse goes to whatever lies beneath the label. This is decided once,
    // from the style at creation; SyncState does not revisit it.
    if (!(info.style & SS_NOTIFY)) label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    SetWidget(label_);
  }
  bool IsPassive() const override { return true; }

 protected:
  void SyncState(const UiSnapshot& snapshot) override {
    DWORD style = snapshot.info.style;
    QString text = QStringFromModel(snapshot.text);
    // QLabel breaks lines at the line feed alone, so "a\r\nb" is reduced to "a\nb". The comparison
    // below needs the fully converted text, or an unchanged label would be set again at each sync.
    text.remove(QChar(u'\r'));
    if (!(style & SS_NOPREFIX)) text = StripMnemonics(text);
    if (label_->text() != text) label_->setText(text);
    // Types other than SS_CENTER and SS_RIGHT are aligned left, including those that reach this
    // class through the default case of MakeStaticControl.
    Qt::Alignment alignment = StaticType(style) == SS_CENTER  ? Qt::AlignHCenter
                              : StaticType(style) == SS_RIGHT ? Qt::AlignRight
                                                              : Qt::AlignLeft;
    alignment |= (style & SS_CENTERIMAGE) ? Qt::AlignVCenter : Qt::AlignTop;
    label_->setAlignment(alignment);
    // SS_SUNKEN wins when WS_BORDER is set too. The last branch matters when a style is taken
    // away, as it removes a frame set by an earlier sync.
    if (style & SS_SUNKEN) {
      label_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    } else if (style & WS_BORDER) {
      label_->setFrameStyle(QFrame::Box | QFrame::Plain);
    } else {
      label_->setFrameStyle(QFrame::NoFrame);
    }
  }

 private:
  QLabel* label_;
};

// SS_ICON and SS_BITMAP: the image of the resources at its own size, from the top left
// (centred with SS_CENTERIMAGE).
class ImageControl : public ViewControl {
 public:
  // The icon flag picks the loader, IconPixmap or BitmapPixmap, for the life of the control; an id
  // alone does not tell which kind of image it names.
  ImageControl(ViewMirror* mirror, const UiWindowInfo& info, QWidget* parent, bool icon)
      : ViewControl(mirror, info), icon_(icon) {
    label_ = new QLabel(parent);
    if (!(info.style & SS_NOTIFY)) label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    SetWidget(label_);
  }
  bool IsPassive() const override { return true; }

 protected:
  void SyncState(const UiSnapshot& snapshot) override {
    // An image set in the model takes precedence over the one named by the template's text.
    int imageId =
        snapshot.imageResourceId ? snapshot.imageResourceId : ResourceIdFromText(snapshot.text);
    // shownId_ starts at -1, so the first sync gets in here even with id 0, which is how a message
    // box icon without an id reaches the fallback below. Later syncs load again only when the id
    // changes.
    if (imageId != shownId_) {
      shownId_ = imageId;
      QPixmap pixmap = icon_ ? IconPixmap(shownId_) : BitmapPixmap(shownId_);
      // The parent of this static is the message box, whose style supplies the icon. shownId_
      // keeps the static's own id, not the substitute, so the next sync still compares equal.
      if (pixmap.isNull() && icon_ && snapshot.info.id == kMessageBoxIconId) {
        pixmap = IconPixmap(MessageBoxIconId(snapshot.info.parent));
      }
      if (pixmap.isNull()) {
        label_->clear();
      } else {
        label_->setPixmap(pixmap);
      }
    }
    label_->setAlignment((snapshot.info.style & SS_CENTERIMAGE) ? Qt::AlignCenter
                                                                : Qt::AlignLeft | Qt::AlignTop);
  }

 private:
  QLabel* label_;
  bool icon_;
  int shownId_ = -1;
};

// Lines, frames and filled rectangles.
class FrameControl : public ViewControl {
 public:
  FrameControl(ViewMirror* mirror, const UiWindowInfo& info, QWidget* parent)
      : ViewControl(mirror, info) {
    frame_ = new QFrame(parent);
    // Unlike labels and images, frames let the mouse through whether or not SS_NOTIFY is set.
    frame_->setAttribute(Qt::WA_TransparentForMouseEvents);
    SetWidget(frame_);
  }
  bool IsPassive() const override { return true; }

 protected:
  void SyncState(const UiSnapshot& snapshot) override {
    switch (StaticType(snapshot.info.style)) {
      case SS_ETCHEDHORZ:
        frame_->setFrameStyle(QFrame::HLine | QFrame::Sunken);
        break;
      case SS_ETCHEDFRAME:
        frame_->setFrameStyle(QFrame::Box | QFrame::Sunken);
        break;
      case SS_BLACKFRAME:
        frame_->setFrameStyle(QFrame::Box | QFrame::Plain);
        break;
      // The filled rectangles; white is what remains after black and gray. The colour goes into
      // the Window role because that is the one auto-fill paints the background with, and the
      // frame is switched off so that the fill has no border.
      default: {
        QColor color = StaticType(snapshot.info.style) == SS_BLACKRECT  ? QColor(Qt::black)
                       : StaticType(snapshot.info.style) == SS_GRAYRECT ? QColor(Qt::gray)
                                                                        : QColor(Qt::white);
        QPalette palette = frame_->palette();
        palette.setColor(QPalette::Window, color);
        frame_->setPalette(palette);
        frame_->setAutoFillBackground(true);
        frame_->setFrameStyle(QFrame::NoFrame);
      }
    }
  }

 private:
  QFrame* frame_;
};

// Owner-drawn statics and buttons, and windows of classes without a Qt counterpart.
class PaintedControl : public ViewControl {
 public:
  PaintedControl(ViewMirror* mirror, const UiWindowInfo& info, QWidget* parent)
      : ViewControl(mirror, info) {
    surface_ = new ViewSurface(parent);
    SetWidget(surface_);
  }

 protected:
  // The list is handed over at each sync without a comparison; ViewSurface skips the repaint only
  // when both the old and the new list are empty.
  void SyncState(const UiSnapshot& snapshot) override {
    surface_->SetDisplayList(snapshot.displayList);
  }

 private:
  ViewSurface* surface_;
};

}  // namespace

// The class is chosen once, from the type at creation. Plain text types such as SS_LEFT, SS_CENTER
// and SS_RIGHT have no case of their own and become labels.
std::unique_ptr<ViewControl> MakeStaticControl(ViewMirror* mirror, const UiWindowInfo& info,
                                               QWidget* parent) {
  switch (StaticType(info.style)) {
    case SS_ICON:
      return std::make_unique<ImageControl>(mirror, info, parent, true);
    case SS_BITMAP:
      return std::make_unique<ImageControl>(mirror, info, parent, false);
    case SS_ETCHEDHORZ:
    case SS_ETCHEDFRAME:
    case SS_BLACKFRAME:
    case SS_BLACKRECT:
    case SS_GRAYRECT:
    case SS_WHITERECT:
      return std::make_unique<FrameControl>(mirror, info, parent);
    case SS_OWNERDRAW:
      return std::make_unique<PaintedControl>(mirror, info, parent);
    default:
      return std::make_unique<LabelControl>(mirror, info, parent);
  }
}

// This goes past the switch above because the low style bits of other window classes are not SS_
// types; in a button they hold a BS_ value, which StaticType would misread.
std::unique_ptr<ViewControl> MakePaintedControl(ViewMirror* mirror, const UiWindowInfo& info,
                                                QWidget* parent) {
  return std::make_unique<PaintedControl>(mirror, info, parent);
}
