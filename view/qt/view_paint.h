// Drawing of the Qt view: replaying the model's display lists, and the program's images.
#pragma once

#include <QPainter>
#include <QPixmap>
#include <vector>

#include "platform/ui/ui_gdi.h"

QColor ColorFromModel(COLORREF color);
// The rectangle of a model RECT (right and bottom exclusive).
QRect RectFromModel(const RECT& rect);

// The records drawn for `item` (-1: the window's own painting, a row number: that row's
// WM_DRAWITEM), shifted by `offset`.
void PaintDisplayList(QPainter& painter, const std::vector<UiDrawRecord>& records, int item,
                      QPoint offset = {});
bool HasRecordsFor(const std::vector<UiDrawRecord>& records, int item);

// The images of the program's table (FindUiIcon, FindUiBitmap) by resource id; a null pixmap
// when there is none. System icon numbers (32513-32516) without an image of their own fall
// back to Qt's standard icons. GUI thread.
QPixmap IconPixmap(int resourceId);
QPixmap BitmapPixmap(int resourceId);
// Drops the cached pixmaps (before the application goes away).
void ClearPixmapCache();
