// Replays display lists with QPainter and turns the program's images into pixmaps.
#include "view/qt/view_paint.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QStyle>
#include <map>

#include "view/qt/view_fonts.h"

namespace {

// Icons and bitmaps have separate maps, so the same number can stand for one of each. There is no
// lock.
std::map<int, QPixmap> gIconCache;
std::map<int, QPixmap> gBitmapCache;

// A missing image, missing pixels or an empty size gives a null pixmap, which PaintImage skips.
QPixmap PixmapFromImage(const ImageData* image) {
  if (!image || !image->argb || image->width <= 0 || image->height <= 0) return {};
  // This QImage only refers to the caller's pixels, at 4 bytes each with no padding between rows.
  // copy() gives the pixmap source memory of its own.
  QImage wrapped(reinterpret_cast<const uchar*>(image->argb), image->width, image->height,
                 image->width * 4, QImage::Format_ARGB32);
  return QPixmap::fromImage(wrapped.copy());
}

// Numbers without a case of their own, such as 32512 and 32516, get the information icon.
QStyle::StandardPixmap StandardIconOf(int resourceId) {
  switch (resourceId) {
    case 32513:
      return QStyle::SP_MessageBoxCritical;
    case 32514:
      return QStyle::SP_MessageBoxQuestion;
    case 32515:
      return QStyle::SP_MessageBoxWarning;
    default:
      return QStyle::SP_MessageBoxInformation;
  }
}

// DT_LEFT and DT_TOP are 0 and cannot be tested for, so they are what remains when the other bits
// are absent. If both are set, centre wins over right and over bottom.
int TextFlags(UINT format) {
  int flags = 0;
  if (format & DT_CENTER)
    flags |= Qt::AlignHCenter;
  else if (format & DT_RIGHT)
    flags |= Qt::AlignRight;
  else
    flags |= Qt::AlignLeft;
  if (format & DT_VCENTER)
    flags |= Qt::AlignVCenter;
  else if (format & DT_BOTTOM)
    flags |= Qt::AlignBottom;
  else
    flags |= Qt::AlignTop;
  if (format & DT_WORDBREAK) flags |= Qt::TextWordWrap;
  if (format & DT_SINGLELINE) flags |= Qt::TextSingleLine;
  if (format & DT_EXPANDTABS) flags |= Qt::TextExpandTabs;
  if (format & DT_NOCLIP) flags |= Qt::TextDontClip;
  flags |= (format & DT_NOPREFIX) ? Qt::TextHideMnemonic : Qt::TextShowMnemonic;
  return flags;
}

void PaintText(QPainter& painter, const UiDrawRecord& record, QRect rect) {
  QFont font = FontFromLogFont(record.font);
  painter.setFont(font);
  QString text = QStringFromModel(record.text);
  // The line feed alone breaks a line in Qt, so the carriage return of a CR LF pair is removed.
  text.remove(QChar(u'\r'));
  // The text is shortened before it is measured, so an opaque background fits what is shown.
  if (record.format & DT_END_ELLIPSIS) {
    text = QFontMetrics(font).elidedText(text, Qt::ElideRight, rect.width());
  }
  bool point = rect.width() <= 0 || rect.height() <= 0;
  QRectF bounds;
  if (point) {
    // TextOutW: the text starts at the point and is not clipped.
    bounds = painter.boundingRect(QRectF(rect.topLeft(), QSizeF(0, 0)),
                                  Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
  } else {
    // Measuring uses the same flags as drawing, so the background lies exactly behind the text.
    bounds = painter.boundingRect(QRectF(rect), TextFlags(record.format), text);
  }
  // The background is filled before the text is drawn, and covers the text's bounds, not the whole
  // rectangle.
  if (record.backgroundMode == OPAQUE && record.background != CLR_NONE) {
    painter.fillRect(bounds, ColorFromModel(record.background));
  }
  painter.setPen(ColorFromModel(record.color));
  if (point) {
    painter.drawText(bounds, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
  } else {
    painter.save();
    // Intersecting keeps a clip already set, such as the one ModelTree puts around a row;
    // replacing it would let text run into other rows.
    if (!(record.format & DT_NOCLIP)) painter.setClipRect(rect, Qt::IntersectClip);
    painter.drawText(QRectF(rect), TextFlags(record.format), text);
    painter.restore();
  }
}

// Without a size the image is drawn at its own size from the corner. With one it is stretched, or
// else cut: a 16 by 16 rectangle shows the upper left quarter of a 32 by 32 image.
void PaintImage(QPainter& painter, const QPixmap& pixmap, QRect rect, bool scale) {
  if (pixmap.isNull()) return;
  if (rect.width() <= 0 || rect.height() <= 0) {
    painter.drawPixmap(rect.topLeft(), pixmap);
  } else if (scale) {
    painter.drawPixmap(rect, pixmap);
  } else {
    painter.drawPixmap(rect.topLeft(), pixmap, QRect(QPoint(0, 0), rect.size()));
  }
}

void PaintRecord(QPainter& painter, const UiDrawRecord& record, QPoint offset) {
  QRect rect = RectFromModel(record.rect).translated(offset);
  switch (record.op) {
    case UiDrawOp::kFillRect:
      painter.fillRect(rect, ColorFromModel(record.color));
      break;
    case UiDrawOp::kFrameRect:
      painter.setPen(QPen(ColorFromModel(record.color), 1));
      painter.setBrush(Qt::NoBrush);
      // With a pen one pixel wide, drawRect reaches one pixel past the rectangle's width and
      // height. A rectangle of 100 by 20 is therefore drawn as 99 by 19, which covers pixels 0 to
      // 99 and 0 to 19.
      painter.drawRect(rect.adjusted(0, 0, -1, -1));
      break;
    case UiDrawOp::kFocusRect:
      painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
      painter.setBrush(Qt::NoBrush);
      painter.drawRect(rect.adjusted(0, 0, -1, -1));
      break;
    case UiDrawOp::kRectangle:
      // CLR_NONE leaves out the outline here, and the filling below.
      painter.setPen(record.color == CLR_NONE ? QPen(Qt::NoPen)
                                              : QPen(ColorFromModel(record.color), 1));
      painter.setBrush(record.background == CLR_NONE ? QBrush(Qt::NoBrush)
                                                     : QBrush(ColorFromModel(record.background)));
      painter.drawRect(rect.adjusted(0, 0, -1, -1));
      break;
    case UiDrawOp::kLine:
      painter.setPen(QPen(ColorFromModel(record.color), 1));
      // The end points come from the record itself, because QRect's right() and bottom() are one
      // less than the model's values.
      painter.drawLine(QPoint(record.rect.left, record.rect.top) + offset,
                       QPoint(record.rect.right, record.rect.bottom) + offset);
      break;
    case UiDrawOp::kText:
      PaintText(painter, record, rect);
      break;
    case UiDrawOp::kIcon:
      PaintImage(painter, IconPixmap(record.resourceId), rect, true);
      break;
    case UiDrawOp::kImage: {
      // The icon table is asked first, and a bitmap is used only when it has nothing for the
      // number.
      QPixmap pixmap = IconPixmap(record.resourceId);
      if (pixmap.isNull()) pixmap = BitmapPixmap(record.resourceId);
      PaintImage(painter, pixmap, rect, true);
      if (record.format & ILD_SELECTED) {
        QColor highlight = QApplication::palette().highlight().color();
        // An alpha of 128 out of 255 lets the image show through the highlight at about half
        // strength.
        highlight.setAlpha(128);
        painter.fillRect(rect, highlight);
      }
      break;
    }
    case UiDrawOp::kBitmap:
      PaintImage(painter, BitmapPixmap(record.resourceId), rect, false);
      break;
  }
}

}  // namespace

// The lowest byte is red, so 0x0000FF becomes pure red. The top byte is ignored, so CLR_NONE would
// turn white and must be tested before the call.
QColor ColorFromModel(COLORREF color) {
  return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

// QRect takes a width and a height: a left of 10 and a right of 30 give a width of 20, and
// QRect::right() then returns 29.
QRect RectFromModel(const RECT& rect) {
  return QRect(int(rect.left), int(rect.top), int(rect.right - rect.left),
               int(rect.bottom - rect.top));
}

// Records are painted in list order, so later ones cover earlier ones. Saving around each keeps
// its pen, brush and font from reaching the next.
void PaintDisplayList(QPainter& painter, const std::vector<UiDrawRecord>& records, int item,
                      QPoint offset) {
  for (const UiDrawRecord& record : records) {
    if (record.item != item) continue;
    painter.save();
    PaintRecord(painter, record, offset);
    painter.restore();
  }
}

bool HasRecordsFor(const std::vector<UiDrawRecord>& records, int item) {
  for (const UiDrawRecord& record : records) {
    if (record.item == item) return true;
  }
  return false;
}

// Only the program's images are kept: it may install its table after the view started.
QPixmap IconPixmap(int resourceId) {
  if (resourceId <= 0) return {};
  auto found = gIconCache.find(resourceId);
  if (found != gIconCache.end()) return found->second;
  QPixmap pixmap = PixmapFromImage(FindUiIcon(resourceId));
  if (!pixmap.isNull()) {
    gIconCache.emplace(resourceId, pixmap);
  } else if (resourceId >= 32512 && resourceId <= 32516) {
    // The standard icon is requested at 32 by 32 and not cached, so each call asks the style
    // again.
    pixmap = QApplication::style()->standardIcon(StandardIconOf(resourceId)).pixmap(32, 32);
  }
  return pixmap;
}

QPixmap BitmapPixmap(int resourceId) {
  if (resourceId <= 0) return {};
  auto found = gBitmapCache.find(resourceId);
  if (found != gBitmapCache.end()) return found->second;
  QPixmap pixmap = PixmapFromImage(FindUiBitmap(resourceId));
  if (!pixmap.isNull()) gBitmapCache.emplace(resourceId, pixmap);
  return pixmap;
}

void ClearPixmapCache() {
  gIconCache.clear();
  gBitmapCache.clear();
}
