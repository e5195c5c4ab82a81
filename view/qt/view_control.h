// One model window shown as a Qt widget: the part every kind of control shares.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "platform/ui/ui_view.h"

class ViewMirror;

// Lives on the GUI thread. The model is the truth: the widget shows the last snapshot, and
// what the user does is posted to the model as input (the widget is put back to the model's
// state where Qt would otherwise change it on its own).
class ViewControl : public QObject {
 public:
  ViewControl(ViewMirror* mirror, const UiWindowInfo& info);
  ~ViewControl() override;
  ViewControl(const ViewControl&) = delete;
  ViewControl& operator=(const ViewControl&) = delete;

  HWND Window() const { return info_.window; }
  const UiWindowInfo& Info() const { return info_; }
  QWidget* Widget() const { return widget_; }
  const UiSnapshot& Last() const { return last_; }
  bool IsTopLevel() const { return !(info_.style & WS_CHILD); }
  // The widget that children's widgets are placed in.
  virtual QWidget* ChildHost() { return widget_; }
  // A child placed by this control's own layout instead of at its model rectangle.
  virtual bool AdoptChild(ViewControl* /*child*/) { return false; }
  // Called after a child's widget took the model's state (when it is made and at each change).
  virtual void ChildApplied(ViewControl* /*child*/) {}
  // Statics and group boxes: shown below the controls and transparent for the mouse.
  virtual bool IsPassive() const { return false; }

  // Writes the model's state into the widget: everything (at creation) or after a change of
  // one property.
  void Apply(const UiSnapshot& snapshot, UiProperty property, bool everything);
  void SetAdopted() { adopted_ = true; }

 protected:
  // Takes the widget (parented by the caller) and registers it with the mirror.
  void SetWidget(QWidget* widget);
  // The kind's own state (text, checks, items, ...), on every change.
  virtual void SyncState(const UiSnapshot& snapshot) = 0;
  virtual void SyncGeometry(const UiSnapshot& snapshot);
  virtual void SyncVisible(const UiSnapshot& snapshot);
  // Top-level windows: foreground, flashing, topmost, system menu.
  virtual void SyncAttention(const UiSnapshot& /*snapshot*/, UiProperty /*property*/) {}

  void Post(const UiInput& input) const;
  void PostKind(UiInputKind kind, int index = 0, UINT modifiers = 0) const;
  void PostMessageToModel(UINT message, WPARAM wParam, LPARAM lParam) const;
  // Puts the widget back to the last snapshot after Qt changed it on its own.
  void Revert();
  bool Applying() const { return applying_; }
  bool Adopted() const { return adopted_; }

  ViewMirror* mirror_;
  UiWindowInfo info_;
  QPointer<QWidget> widget_;
  UiSnapshot last_;

 private:
  bool applying_ = false;
  bool adopted_ = false;
};

// The kinds of controls; each makes its widget inside `parent` (null for top-level windows).
std::unique_ptr<ViewControl> MakeDialogControl(ViewMirror* mirror, const UiWindowInfo& info,
                                               QWidget* parent);
std::unique_ptr<ViewControl> MakeMessageBoxControl(ViewMirror* mirror, const UiWindowInfo& info);
std::unique_ptr<ViewControl> MakeButtonControl(ViewMirror* mirror, const UiWindowInfo& info,
                                               QWidget* parent);
std::unique_ptr<ViewControl> MakeStaticControl(ViewMirror* mirror, const UiWindowInfo& info,
                                               QWidget* parent);
std::unique_ptr<ViewControl> MakePaintedControl(ViewMirror* mirror, const UiWindowInfo& info,
                                                QWidget* parent);
std::unique_ptr<ViewControl> MakeEditControl(ViewMirror* mirror, const UiWindowInfo& info,
                                             QWidget* parent);
std::unique_ptr<ViewControl> MakeComboControl(ViewMirror* mirror, const UiWindowInfo& info,
                                              QWidget* parent);
std::unique_ptr<ViewControl> MakeListBoxControl(ViewMirror* mirror, const UiWindowInfo& info,
                                                QWidget* parent);
std::unique_ptr<ViewControl> MakeListViewControl(ViewMirror* mirror, const UiWindowInfo& info,
                                                 QWidget* parent);
std::unique_ptr<ViewControl> MakeTabControl(ViewMirror* mirror, const UiWindowInfo& info,
                                            QWidget* parent);
std::unique_ptr<ViewControl> MakeUpDownControl(ViewMirror* mirror, const UiWindowInfo& info,
                                               QWidget* parent);

// Qt's keyboard modifiers as the model's MK_ flags.
UINT ModifiersFromQt(Qt::KeyboardModifiers modifiers);
// A control text with Windows' "&" mnemonics as plain text: "&&" gives "&", a single "&" goes.
QString StripMnemonics(const QString& text);
