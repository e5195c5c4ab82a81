// The model's screen as the view's primary screen: its size told to the model, its place
// used for top-level windows.
#include "view/qt/view_screen.h"

#include <QGuiApplication>
#include <QScreen>

#include "platform/ui/ui_view.h"

namespace {

void Report() {
  QRect area = ModelScreenArea();
  SetUiScreenSize(area.width(), area.height());
}

void WatchScreen(QScreen* screen) {
  if (!screen) return;
  QObject::connect(screen, &QScreen::availableGeometryChanged, qApp, [] { Report(); });
}

}  // namespace

QRect ModelScreenArea() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect();
}

void ReportScreenToModel() {
  WatchScreen(QGuiApplication::primaryScreen());
  QObject::connect(qApp, &QGuiApplication::primaryScreenChanged, qApp, [](QScreen* screen) {
    WatchScreen(screen);
    Report();
  });
  Report();
}
