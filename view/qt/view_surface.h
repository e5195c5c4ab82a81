// A plain widget that paints a model window's display list and reports being closed.
#pragma once

#include <QCloseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>
#include <functional>
#include <vector>

#include "view/qt/view_paint.h"

class ViewSurface : public QWidget {
 public:
  explicit ViewSurface(QWidget* parent, Qt::WindowFlags flags = {}) : QWidget(parent, flags) {}

  void SetDisplayList(const std::vector<UiDrawRecord>& records) {
    if (records.empty() && records_.empty()) return;
    records_ = records;
    update();
  }
  // Called instead of closing when the user closes the window.
  std::function<void()> onClose;

 protected:
  void paintEvent(QPaintEvent* event) override {
    QWidget::paintEvent(event);
    if (records_.empty()) return;
    QPainter painter(this);
    PaintDisplayList(painter, records_, -1);
  }
  void closeEvent(QCloseEvent* event) override {
    event->ignore();
    if (onClose) onClose();
  }

 private:
  std::vector<UiDrawRecord> records_;
};
