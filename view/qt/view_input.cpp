// Keys, typed text, input-method text and mouse focus, from Qt to the model.
#include "view/qt/view_input.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QWidget>

#include "view/qt/view_control.h"
#include "view/qt/view_fonts.h"
#include "view/qt/view_mirror.h"

namespace {

// Turns Qt events on the view's widgets into UiInput records and posts them to the model window
// that owns the widget. ViewInputFilter::eventFilter is the entry: it finds the control, and for a
// key press TranslateKeyPress tries the clipboard keys, then typed text, then a virtual key. Key
// and input-method events of a control are consumed there, so the widget doesn't act on them
// itself. Focus events are passed on to Qt, and posted only when the mouse caused them.
bool IsPrintable(const QString& text) {
  if (text.isEmpty()) return false;
  for (QChar c : text) {
    // Keys such as Return, Backspace and Escape carry control characters as their text; they must
    // go on as virtual keys, not as typing.
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
  }
  return true;
}

bool IsClassOf(const ViewControl& control, const char16_t* name) {
  return QString::fromStdU16String(control.Info().className)
             .compare(QString::fromUtf16(name), Qt::CaseInsensitive) == 0;
}

bool IsNavigationKey(int key) {
  return key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Left ||
         key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}

bool TakesText(const ViewControl& control) {
  return IsClassOf(control, kClassEdit) || IsClassOf(control, kClassComboBox);
}

// Ctrl+C and Ctrl+X copy the model's selection (never of a password field); Ctrl+V types
// the clipboard's text.
bool TranslateClipboardKey(const QKeyEvent& event, const ViewControl& control, UiInput* input) {
  // Ctrl must be the only modifier, apart from the keypad flag, so Ctrl+Shift+V is not taken as a
  // paste.
  if (!TakesText(control) || (event.modifiers() & ~Qt::KeypadModifier) != Qt::ControlModifier) {
    return false;
  }
  const UiSnapshot& state = control.Last();
  if (event.key() == Qt::Key_C || event.key() == Qt::Key_X) {
    // The anchor may lie after the caret, so the ends are sorted: 5 and 2 copy three characters
    // from position 2.
    int start = std::min(state.selectionStart, state.selectionEnd);
    int end = std::max(state.selectionStart, state.selectionEnd);
    // The end is checked against the text because substr throws when the start lies beyond it.
    if (end > start && !state.passwordChar && end <= int(state.text.size())) {
      QGuiApplication::clipboard()->setText(
          QStringFromModel(state.text.substr(size_t(start), size_t(end - start))));
    }
    // Returning false after the copy lets TranslateKeyPress go on and send C with its modifiers as
    // an ordinary key press.
    if (event.key() == Qt::Key_C) return false;
    input->kind = UiInputKind::kKeyPress;
    input->virtualKey = VK_DELETE;
    return true;
  }
  if (event.key() == Qt::Key_V) {
    QString text = QGuiApplication::clipboard()->text();
    // A single-line field takes the first line only. "one\r\ntwo" is cut to "one\r", and the next
    // step removes the CR; a multi-line field gets "one\ntwo".
    if (!(control.Info().style & ES_MULTILINE)) text = text.section(u'\n', 0, 0);
    text.remove(u'\r');
    if (text.isEmpty()) return false;
    input->kind = UiInputKind::kTypeText;
    input->text = ModelFromQString(text);
    return true;
  }
  return false;
}

}  // namespace

// Returns 0 for a key that has no mapping here; TranslateKeyPress relies on that.
UINT VirtualKeyFromQt(int key, Qt::KeyboardModifiers modifiers) {
  bool keypad = modifiers & Qt::KeypadModifier;
  // Must come before the plain digits, since Qt uses the same key code for both and tells them
  // apart by the modifier alone.
  if (keypad && key >= Qt::Key_0 && key <= Qt::Key_9) return VK_NUMPAD0 + UINT(key - Qt::Key_0);
  // Qt's codes for digits and capital letters are their ASCII values, and so are the virtual keys.
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return UINT(key);
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return UINT(key);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return VK_F1 + UINT(key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Backspace:
      return VK_BACK;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as a key of its own. Both map to VK_TAB, and TranslateKeyPress adds the
    // shift.
    case Qt::Key_Backtab:
      return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return VK_RETURN;
    case Qt::Key_Escape:
      return VK_ESCAPE;
    case Qt::Key_Space:
      return VK_SPACE;
    case Qt::Key_PageUp:
      return VK_PRIOR;
    case Qt::Key_PageDown:
      return VK_NEXT;
    case Qt::Key_End:
      return VK_END;
    case Qt::Key_Home:
      return VK_HOME;
    case Qt::Key_Left:
      return VK_LEFT;
    case Qt::Key_Up:
      return VK_UP;
    case Qt::Key_Right:
      return VK_RIGHT;
    case Qt::Key_Down:
      return VK_DOWN;
    case Qt::Key_Insert:
      return VK_INSERT;
    case Qt::Key_Delete:
      return VK_DELETE;
    case Qt::Key_Comma:
      return VK_OEM_COMMA;
    case Qt::Key_Minus:
      return keypad ? 0x6D : VK_OEM_MINUS;
    case Qt::Key_Period:
      return keypad ? VK_DECIMAL : VK_OEM_PERIOD;
    default:
      return 0;
  }
}

bool TranslateKeyPress(const QKeyEvent& event, const ViewControl& control, UiInput* input) {
  int key = event.key();
  // A modifier pressed alone sends nothing; it travels in the modifiers of the key it is held
  // with.
  if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
      key == Qt::Key_AltGr) {
    return false;
  }
  // Has to run first: further down, Ctrl+V would become a plain press of V with its modifiers.
  if (TranslateClipboardKey(event, control, input)) return true;
  Qt::KeyboardModifiers modifiers = event.modifiers();
  bool command = modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  QString text = event.text();
  // Outside edits and combo boxes, space is sent as VK_SPACE, a key press a control can act on,
  // rather than as a typed character.
  bool space = key == Qt::Key_Space && !IsClassOf(control, kClassEdit) &&
               !IsClassOf(control, kClassComboBox);
  // Plain typing is sent as the text Qt worked out, so layout and shift are already applied:
  // Shift+A arrives as "A". With Ctrl, Alt or Meta held, the key goes on to the virtual-key path.
  if (!command && !space && IsPrintable(text)) {
    input->kind = UiInputKind::kTypeText;
    input->text = ModelFromQString(text);
    return true;
  }
  UINT virtualKey = VirtualKeyFromQt(key, modifiers);
  if (!virtualKey) {
    if (command || !IsPrintable(text)) return false;
    input->kind = UiInputKind::kTypeText;
    input->text = ModelFromQString(text);
    return true;
  }
  input->kind = UiInputKind::kKeyPress;
  input->virtualKey = virtualKey;
  input->modifiers = ModifiersFromQt(modifiers);
  // The shift is set from the key itself, so going backwards doesn't depend on Qt also reporting
  // the modifier.
  if (key == Qt::Key_Backtab) input->modifiers |= MK_SHIFT;
  return true;
}

bool ViewInputFilter::eventFilter(QObject* watched, QEvent* event) {
  QEvent::Type type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::InputMethod &&
      type != QEvent::FocusIn) {
    return false;
  }
  // The filter can see objects that aren't widgets; this check makes the cast below valid.
  if (!watched->isWidgetType()) return false;
  auto* widget = static_cast<QWidget*>(watched);
  // A combo box's open list is Qt's own until it closes.
  if (widget->window()->windowType() == Qt::Popup) return false;
  ViewControl* control = mirror_->FindOwning(widget);
  if (!control) return false;
  switch (type) {
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      // As Qt does for its own windows: once the keyboard moves the focus, the style draws
      // where the focus is.
      if (IsNavigationKey(key->key())) {
        widget->window()->setAttribute(Qt::WA_KeyboardFocusChange);
      }
      UiInput input;
      if (TranslateKeyPress(*key, *control, &input)) {
        PostUiInput(control->Window(), input);
      }
      // Consumed even when nothing was posted, or the widget would handle the key itself and its
      // text could drift from the model's.
      return true;
    }
    case QEvent::KeyRelease:
      return true;  // the model's key input carries its own key-up
    case QEvent::InputMethod: {
      auto* method = static_cast<QInputMethodEvent*>(event);
      // Only committed text is posted. An event that carries just unfinished composition text is
      // consumed without sending anything.
      if (!method->commitString().isEmpty()) {
        UiInput input;
        input.kind = UiInputKind::kTypeText;
        input.text = ModelFromQString(method->commitString());
        PostUiInput(control->Window(), input);
      }
      return true;
    }
    case QEvent::FocusIn: {
      auto* focus = static_cast<QFocusEvent*>(event);
      // Focus set from code has another reason and isn't sent back to the model, which avoids an
      // echo. A control the model already holds as focused isn't reported again.
      if (focus->reason() == Qt::MouseFocusReason && !control->Last().focused) {
        UiInput input;
        input.kind = UiInputKind::kSetFocus;
        PostUiInput(control->Window(), input);
      }
      // Not consumed: Qt still has to finish its own focus handling, such as showing the caret.
      return false;
    }
    default:
      return false;
  }
}
