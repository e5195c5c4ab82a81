// Test support for the Qt view: the view started once per test program (on the offscreen
// platform), widgets found from model windows, real Qt input, and the leak check after
// each test. QtViewFixture adds the view to a fixture of windows (QtViewTest: windows of the
// windowing model alone); it knows nothing of who opens the windows.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include "platform/ui/ui.h"
#include "testing/window_test_support.h"
#include "view/qt/qt_view.h"
#include "view/qt/view_access.h"

// Stops the view when the test program ends.
class QtViewEnvironment : public ::testing::Environment {
 public:
  void TearDown() override { StopUiView(); }
};
inline ::testing::Environment* const gpQtViewEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtViewEnvironment);

// A fresh windowing model for each test, the robot, and no window left at the end.
class WindowingModelTest : public ::testing::Test {
 protected:
  void SetUp() override { InitializeWindowingModel(); }
  void TearDown() override { EndTestWindows(robot_); }

  UiRobot robot_;
};

// The view over the windows of a fixture Base (a ::testing::Test with a UiRobot robot_ whose
// TearDown ends its windows).
template <typename Base>
class QtViewFixture : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure()) return;
    static const int started = StartUiView();
    ASSERT_EQ(started, 0) << GetUiViewError();
  }

  void TearDown() override {
    Base::TearDown();  // ends the windows and waits until no model window is left
    if (::testing::Test::IsSkipped()) return;
    // No widget may outlive its model window.
    int widgets = -1;
    QStringList left;
    ASSERT_TRUE(RunOnViewThread([&] {
      widgets = CountViewWidgets();
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        left << QString::fromLatin1(widget->metaObject()->className()) + u' ' +
                    widget->windowTitle();
      }
    }));
    EXPECT_EQ(widgets, 0);
    EXPECT_TRUE(left.isEmpty()) << left.join(u", ").toStdString();
  }

  // GUI thread only: the widget of a control of the dialog (id 0: the dialog's own).
  QWidget* ViewWidget(HWND dialog, int id) const {
    return FindViewWidget(id ? this->robot_.Control(dialog, id) : dialog);
  }

  // Runs the work on the GUI thread.
  template <typename Work>
  static void OnView(Work work) {
    ASSERT_TRUE(RunOnViewThread(std::function<void()>(work)));
  }

  // A left click with Qt's own events where a person would click the control, then waits
  // for the model and the view to catch up.
  void ClickInView(HWND dialog, int id, Qt::KeyboardModifiers modifiers = {}) {
    bool clicked = false;
    OnView([&] {
      QWidget* widget = ViewWidget(dialog, id);
      if (!widget) return;
      QTest::mouseClick(widget, Qt::LeftButton, modifiers, QPoint(8, widget->height() / 2));
      clicked = true;
    });
    ASSERT_TRUE(clicked) << "no widget for control " << id;
    SyncUnlessEnded(dialog);
  }

  // Waits for the model after an input; an input that ends the dialog (a click on OK, Enter
  // on Finish, Escape) may take the window away before the model could sync.
  void SyncUnlessEnded(HWND dialog) {
    if (!SyncViewWith(dialog)) {
      ASSERT_TRUE(!IsWindow(dialog) || !IsWindowVisible(dialog)) << "the dialog did not sync";
    }
  }

  // Types each character as a key press into whatever widget has the dialog's focus in
  // the view, waiting for the model after each, as a person types.
  void TypeInView(HWND dialog, const QString& text) {
    for (QChar c : text) {
      bool typed = false;
      OnView([&] {
        QWidget* window = ViewWidget(dialog, 0);
        QWidget* focus = window ? window->focusWidget() : nullptr;
        if (!focus) return;
        QTest::keyClick(focus, c.toLatin1());
        typed = true;
      });
      ASSERT_TRUE(typed) << "no focus in the view";
      ASSERT_TRUE(SyncViewWith(dialog));
    }
  }

  void PressInView(HWND dialog, Qt::Key key) {
    bool pressed = false;
    OnView([&] {
      QWidget* window = ViewWidget(dialog, 0);
      QWidget* focus = window ? window->focusWidget() : nullptr;
      if (!focus) return;
      QTest::keyClick(focus, key);
      pressed = true;
    });
    ASSERT_TRUE(pressed) << "no focus in the view";
    SyncUnlessEnded(dialog);
  }

  // Waits for a shown dialog of the template and for the view to show it too.
  HWND WaitForShown(WORD templateId) {
    HWND dialog = this->robot_.WaitForDialog(templateId);
    if (dialog) {
      EXPECT_TRUE(SyncViewWith(dialog)) << "dialog " << templateId << " went away";
    }
    return dialog;
  }
};

// The view over windows of the windowing model alone.
using QtViewTest = QtViewFixture<WindowingModelTest>;
