// Screenshots: a shown window rendered by Qt into a PNG, its caption drawn by Qt's style.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionTitleBar>

#include "platform/ui/ui_view.h"
#include "view/qt/qt_view.h"
#include "view/qt/view_access.h"

namespace {

// The window's client area as Qt paints it, under a title bar and inside a thin frame, so
// that the picture shows the caption as well. The picture has the window's device pixels:
// at a scale of 2 it is twice as wide as the window's logical size.
QImage RenderWindow(QWidget* widget) {
  QPixmap body = widget->grab();
  qreal scale = body.devicePixelRatio();
  QStyle* style = widget->style();
  QStyleOptionTitleBar title;
  title.initFrom(widget);
  title.text = widget->windowTitle();
  title.titleBarFlags = widget->windowFlags();
  title.titleBarState = Qt::WindowActive;
  title.state |= QStyle::State_Active | QStyle::State_Window;
  title.subControls = QStyle::SC_TitleBarLabel;
  if (widget->windowFlags() & Qt::WindowCloseButtonHint) {
    title.subControls |= QStyle::SC_TitleBarCloseButton;
  }
  title.palette.setCurrentColorGroup(QPalette::Active);
  constexpr int kFrame = 1;
  int titleHeight = style->pixelMetric(QStyle::PM_TitleBarHeight, &title, widget);
  QSize logical = widget->size();
  int width = logical.width() + 2 * kFrame;
  int height = logical.height() + titleHeight + 2 * kFrame;
  title.rect = QRect(kFrame, kFrame, width - 2 * kFrame, titleHeight);

  QImage image(qRound(width * scale), qRound(height * scale), QImage::Format_ARGB32);
  image.setDevicePixelRatio(scale);
  image.fill(widget->palette().color(QPalette::Window));
  QPainter painter(&image);
  painter.setFont(widget->font());
  style->drawComplexControl(QStyle::CC_TitleBar, &title, &painter, widget);
  painter.drawPixmap(kFrame, kFrame + titleHeight, body);
  painter.setPen(widget->palette().color(QPalette::Shadow));
  painter.drawRect(QRectF(0, 0, width - 1, height - 1));
  painter.end();
  return image;
}

}  // namespace

int SaveUiWindowScreenshot(HWND window, const char* path) {
  if (!window || !path) return 1;
  if (!SyncViewWith(window, 5000)) return 2;
  bool saved = false;
  bool ran = RunOnViewThread([&] {
    QWidget* widget = FindViewWidget(window);
    if (!widget || !widget->isVisible()) return;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    saved = RenderWindow(widget).save(QString::fromUtf8(path), "PNG");
  });
  if (!ran) return 2;
  return saved ? 0 : 3;
}
