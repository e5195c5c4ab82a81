// The GUI thread's mirror of the model: one ViewControl per model window, made, changed
// and destroyed as the observer reports.
#pragma once

#include <QObject>
#include <map>
#include <memory>
#include <vector>

#include "platform/ui/ui_view.h"
#include "view/qt/view_control.h"

class ViewMirror : public QObject {
 public:
  ViewMirror();
  ~ViewMirror() override;

  void Created(const UiWindowInfo& info);
  void Changed(HWND window, UiProperty property);
  void Destroyed(HWND window);
  // The current cursor changed (wait cursor on or off).
  void CursorChanged();
  // Destroys every widget (the view is going away).
  void DestroyAll();

  // Gives the Qt focus to the control of `top`'s window that has the model's focus.
  void RestoreFocus(ViewControl* top);
  // Whether every child the snapshot lists has its control.
  bool HasChildrenOf(const UiSnapshot& snapshot) const;

  ViewControl* Find(HWND window) const;
  QWidget* FindWidget(HWND window) const;
  // The mirrored window whose widget is `object` or holds it; null when none.
  ViewControl* FindOwning(const QObject* object) const;
  // Widgets that exist now, and whether a top-level window was shown (kDialogShown).
  int CountWidgets() const;
  bool WasShown(HWND window) const;

  // Called by controls.
  void Register(QWidget* widget, ViewControl* control);
  void Unregister(QWidget* widget);

 private:
  std::unique_ptr<ViewControl> Make(const UiWindowInfo& info, ViewControl* parent);
  void DestroyTree(HWND window);

  std::map<HWND, std::unique_ptr<ViewControl>> controls_;
  std::map<const QWidget*, ViewControl*> byWidget_;
  std::map<HWND, bool> shown_;
  bool waitCursor_ = false;
};
