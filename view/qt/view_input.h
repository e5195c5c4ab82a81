// The keyboard of the Qt view: every key pressed in a mirrored window goes to the model
// (so the keyboard hook and subclassed fields see it), and a focus change made with the
// mouse is reported.
#pragma once

#include <QKeyEvent>
#include <QObject>

#include "platform/ui/ui_view.h"

class ViewMirror;
class ViewControl;

// Installed on the application; lives on the GUI thread.
class ViewInputFilter : public QObject {
 public:
  explicit ViewInputFilter(ViewMirror* mirror) : mirror_(mirror) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  ViewMirror* mirror_;
};

// The model's input for a Qt key press aimed at `control`; false for keys with no meaning
// to the model (modifier keys alone).
bool TranslateKeyPress(const QKeyEvent& event, const ViewControl& control, UiInput* input);
// The virtual key of a Qt key, 0 when there is none.
UINT VirtualKeyFromQt(int key, Qt::KeyboardModifiers modifiers);
