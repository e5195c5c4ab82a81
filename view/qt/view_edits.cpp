// Edits: single-line fields (limit, password echo, read-only, digits only, caret and
// selection) and multi-line fields. Typing reaches the model as keys (see view_input.cpp);
// Qt never changes the text on its own, and a selection made with the mouse is sent as
// EM_SETSEL.
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QTextCursor>
#include <functional>

#include "view/qt/view_control.h"
#include "view/qt/view_fonts.h"

namespace {

// Shows the model's edit windows as Qt fields. MakeEditControl picks one of two controls by style;
// each builds its widget, and SyncState writes a snapshot's text, style flags and selection into
// it. The selection also travels back: the field calls ReportSelection when the left button is
// released, which posts the positions unless the model already has them. The mouseDown flag joins
// the two directions, as SyncState leaves the selection alone during a drag. Text must be written
// before the selection, because the positions count into the new text.
constexpr int kUnlimitedText = 32767;

// Mouse handling shared by both kinds of field: no middle-button paste, and the selection
// is reported when the button comes up.
template <typename Base>
class ModelField : public Base {
 public:
  using Base::Base;
  std::function<void()> onMouseSelection;
  // True from left press to left release. SyncState reads it so that a snapshot arriving in the
  // middle of a drag doesn't pull the selection from under the mouse.
  bool mouseDown = false;

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::MiddleButton) return;
    if (event->button() == Qt::LeftButton) mouseDown = true;
    Base::mousePressEvent(event);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::MiddleButton) return;
    // The base class finishes its own selection handling first, so the callback reads the final
    // selection.
    Base::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton) {
      mouseDown = false;
      if (onMouseSelection) onMouseSelection();
    }
  }
};

class ModelTextArea : public ModelField<QPlainTextEdit> {
 public:
  using ModelField<QPlainTextEdit>::ModelField;

 protected:
  // QPlainTextEdit passes pasted and dropped data through these two functions; refusing it here
  // keeps such data from changing the text behind the model's back.
  bool canInsertFromMimeData(const QMimeData*) const override { return false; }
  void insertFromMimeData(const QMimeData*) override {}
};

Qt::Alignment EditAlignment(DWORD style) {
  if (style & ES_CENTER) return Qt::AlignHCenter | Qt::AlignVCenter;
  if (style & ES_RIGHT) return Qt::AlignRight | Qt::AlignVCenter;
  // ES_LEFT has the value 0 and can't be tested as a bit, so left is what remains when neither
  // other bit is set.
  return Qt::AlignLeft | Qt::AlignVCenter;
}

bool HasFrame(const UiSnapshot& snapshot) {
  return (snapshot.info.style & WS_BORDER) || (snapshot.info.exStyle & WS_EX_CLIENTEDGE);
}

class LineEditControl : public ViewControl {
 public:
  LineEditControl(ViewMirror* mirror, const UiWindowInfo& info, QWidget* parent)
      : ViewControl(mirror, info) {
    edit_ = new ModelField<QLineEdit>(parent);
    // Qt's standard menu offers Cut and Paste, which would act on the field directly instead of
    // going through the model.
    edit_->setContextMenuPolicy(Qt::NoContextMenu);
    edit_->setAcceptDrops(false);
    edit_->setDragEnabled(false);
    edit_->onMouseSelection = [this] { ReportSelection(); };
    SetWidget(edit_);
  }

 protected:
  void SyncState(const UiSnapshot& snapshot) override {
    DWORD style = snapshot.info.style;
    QString text = QStringFromModel(snapshot.text);
    int limit = snapshot.textLimit > 0 ? snapshot.textLimit : kUnlimitedText;
    // setMaxLength cuts text that is too long, so the limit is never set below the model's own
    // text: with limit 5 and a text of 8 characters it becomes 8.
    edit_->setMaxLength(std::max<int>(limit, int(text.size())));
    // Setting the text moves the caret to the end, so an unchanged text is left alone.
    if (edit_->text() != text) edit_->setText(text);
    bool password = snapshot.passwordChar != 0 || (style & ES_PASSWORD);
    edit_->setEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
    edit_->setReadOnly(snapshot.readOnly || (style & ES_READONLY));
    edit_->setAlignment(EditAlignment(style));
    edit_->setFrame(HasFrame(snapshot));
    // The validator is made once and kept while ES_NUMBER stays set, however often a snapshot
    // arrives. The field is its parent and deletes it.
    if ((style & ES_NUMBER) && !edit_->validator()) {
      edit_->setValidator(
          new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit_));
    } else if (!(style & ES_NUMBER) && edit_->validator()) {
      edit_->setValidator(nullptr);
    }
    if (!edit_->mouseDown) SyncSelection(snapshot);
  }

 private:
  void SyncSelection(const UiSnapshot& snapshot) {
    int length = int(edit_->text().size());
    // Both ends are clamped to the text the field really holds. They are not sorted: start is the
    // anchor and end the caret, so start may be the larger.
    int start = std::clamp(snapshot.selectionStart, 0, length);
    int end = std::clamp(snapshot.selectionEnd, 0, length);
    if (start == end) {
      if (edit_->hasSelectedText() || edit_->cursorPosition() != end) {
        // Moving the caret this way also drops an existing selection.
        edit_->setCursorPosition(end);
      }
    } else if (CurrentAnchor() != start || edit_->cursorPosition() != end) {
      // A negative length selects backwards and leaves the caret at the left: start 4 and end 1
      // give setSelection(4, -3), with the caret at 1.
      edit_->setSelection(start, end - start);
    }
  }

  // Finds the fixed end of the selection, which QLineEdit doesn't give directly. If the caret is
  // at the left edge, the anchor is the right one: dragging from 4 back to 1 gives selectionStart
  // 1, length 3, caret 1, so the anchor is 4.
  int CurrentAnchor() const {
    if (!edit_->hasSelectedText()) return edit_->cursorPosition();
    int start = edit_->selectionStart();
    return edit_->cursorPosition() == start ? start + edit_->selectionLength() : start;
  }

  void ReportSelection() {
    int anchor = CurrentAnchor();
    int caret = edit_->cursorPosition();
    // A click that changes nothing sends no message.
    if (anchor == Last().selectionStart && caret == Last().selectionEnd) return;
    PostMessageToModel(EM_SETSEL, WPARAM(anchor), LPARAM(caret));
  }

  ModelField<QLineEdit>* edit_;
};

// Model texts end lines with CR LF; the Qt field holds LF alone. Positions are converted.
int QtPosition(const std::u16string& text, int position) {
  int result = 0;
  for (int i = 0; i < position && i < int(text.size()); ++i) {
    if (text[size_t(i)] != u'\r') ++result;
  }
  return result;
}

// The inverse of QtPosition: walks on until enough characters other than CR have passed. In
// "ab\r\ncd", 3 becomes 4 again, and 2 stays 2, before the CR, so the result doesn't fall inside a
// CR LF pair.
int ModelPosition(const std::u16string& text, int position) {
  int seen = 0;
  int i = 0;
  for (; i < int(text.size()) && seen < position; ++i) {
    if (text[size_t(i)] != u'\r') ++seen;
  }
  return i;
}

class TextAreaControl : public ViewControl {
 public:
  TextAreaControl(ViewMirror* mirror, const UiWindowInfo& info, QWidget* parent)
      : ViewControl(mirror, info) {
    area_ = new ModelTextArea(parent);
    area_->setContextMenuPolicy(Qt::NoContextMenu);
    area_->setAcceptDrops(false);
    // Drops on a scroll area arrive at its viewport, so they are switched off there as well.
    area_->viewport()->setAcceptDrops(false);
    area_->setTabChangesFocus(true);
    area_->onMouseSelection = [this] { ReportSelection(); };
    SetWidget(area_);
  }

 protected:
  void SyncState(const UiSnapshot& snapshot) override {
    DWORD style = snapshot.info.style;
    QString text = QStringFromModel(snapshot.text);
    text.remove(QChar(u'\r'));
    // The comparison needs the CRs gone: toPlainText returns LF alone, and a text with CR LF would
    // otherwise differ every time and reset the caret.
    if (area_->toPlainText() != text) area_->setPlainText(text);
    area_->setReadOnly(snapshot.readOnly || (style & ES_READONLY));
    area_->setLineWrapMode((style & ES_AUTOHSCROLL) ? QPlainTextEdit::NoWrap
                                                    : QPlainTextEdit::WidgetWidth);
    area_->setFrameStyle(HasFrame(snapshot) ? QFrame::StyledPanel | QFrame::Sunken
                                            : QFrame::NoFrame);
    area_->setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded
                                                           : Qt::ScrollBarAlwaysOff);
    if (!area_->mouseDown) {
      // textCursor returns a copy; nothing moves in the field until setTextCursor hands it back.
      QTextCursor cursor = area_->textCursor();
      int anchor = QtPosition(snapshot.text, snapshot.selectionStart);
      int caret = QtPosition(snapshot.text, snapshot.selectionEnd);
      if (cursor.anchor() != anchor || cursor.position() != caret) {
        // The first call puts anchor and caret together, the second moves the caret alone, which
        // keeps the direction of the selection.
        cursor.setPosition(anchor);
        cursor.setPosition(caret, QTextCursor::KeepAnchor);
        area_->setTextCursor(cursor);
      }
    }
  }

 private:
  void ReportSelection() {
    QTextCursor cursor = area_->textCursor();
    int anchor = ModelPosition(Last().text, cursor.anchor());
    int caret = ModelPosition(Last().text, cursor.position());
    if (anchor == Last().selectionStart && caret == Last().selectionEnd) return;
    PostMessageToModel(EM_SETSEL, WPARAM(anchor), LPARAM(caret));
  }

  ModelTextArea* area_;
};

}  // namespace

std::unique_ptr<ViewControl> MakeEditControl(ViewMirror* mirror, const UiWindowInfo& info,
                                             QWidget* parent) {
  // The style is read once, here. SyncState doesn't exchange the widget if ES_MULTILINE changes
  // later.
  if (info.style & ES_MULTILINE) return std::make_unique<TextAreaControl>(mirror, info, parent);
  return std::make_unique<LineEditControl>(mirror, info, parent);
}
