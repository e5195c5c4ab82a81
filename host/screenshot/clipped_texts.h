// The view's test of text that does not fit its control: what a label, button, check box,
// radio button, group title or list column title needs in its font, against the box the view
// gives it.
#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRawFont>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionHeader>
#include <QTextLayout>
#include <QtMath>
#include <algorithm>

// GUI thread: the room a label's text takes as the label wraps it, in any fallback font: the
// widest line, and down to the lowest ink of the last line (the space a font keeps below its
// glyphs may be cut, the glyphs may not).
inline QSize LabelInk(const QLabel& label) {
  QString text = label.text();
  text.replace(u'\n', QChar::LineSeparator);
  QTextLayout layout(text, label.font());
  QTextOption option;
  option.setWrapMode(label.wordWrap() ? QTextOption::WordWrap : QTextOption::NoWrap);
  layout.setTextOption(option);
  int width = label.contentsRect().width();
  qreal widest = 0, y = 0;
  layout.beginLayout();
  QTextLine last;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    line.setPosition(QPointF(0, y));
    y += line.height();
    widest = std::max(widest, line.naturalTextWidth());
    last = line;
  }
  layout.endLayout();
  if (!last.isValid()) return {};
  qreal below = 0;
  for (const QGlyphRun& run : layout.glyphRuns(last.textStart(), last.textLength())) {
    QRawFont font = run.rawFont();
    for (quint32 glyph : run.glyphIndexes())
      below = std::max(below, font.boundingRect(glyph).bottom());
  }
  return QSize(qCeil(widest), qRound(last.y() + last.ascent() + below));
}

// GUI thread: the controls of a shown window whose text does not fit their box, each as
// "class 'text' needs WxH in WxH".
inline QStringList ClippedTexts(QWidget* window) {
  QStringList clipped;
  auto report = [&](QWidget* widget, const QString& text, QSize need, QSize box) {
    if (need.width() <= box.width() && need.height() <= box.height()) return;
    clipped << QStringLiteral("%1 '%2' needs %3x%4 in %5x%6")
                   .arg(QString::fromLatin1(widget->metaObject()->className()), text)
                   .arg(need.width())
                   .arg(need.height())
                   .arg(box.width())
                   .arg(box.height());
  };
  for (QWidget* widget : window->findChildren<QWidget*>()) {
    if (!widget->isVisibleTo(window)) continue;
    QFontMetrics metrics(widget->font());
    if (auto* label = qobject_cast<QLabel*>(widget)) {
      if (label->text().isEmpty()) continue;  // an icon or a picture
      report(label, label->text(), LabelInk(*label), label->contentsRect().size());
    } else if (auto* push = qobject_cast<QPushButton*>(widget)) {
      QStyleOptionButton option;
      option.initFrom(push);
      option.text = push->text();
      QRect box = push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push);
      report(push, push->text(), metrics.size(Qt::TextShowMnemonic, push->text()), box.size());
    } else if (qobject_cast<QCheckBox*>(widget) || qobject_cast<QRadioButton*>(widget)) {
      // The mark, the gap and the text, as Qt sizes the control for its text.
      auto* button = static_cast<QAbstractButton*>(widget);
      QSize need(button->sizeHint().width(), metrics.height());
      report(button, button->text(), need, button->size());
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
      QSize need(metrics.horizontalAdvance(group->title()) + 16, metrics.height());
      report(group, group->title(), need, group->size());
    } else if (auto* header = qobject_cast<QHeaderView*>(widget)) {
      // Each column title with the margins the style gives a section, against its width.
      for (int section = 0; section < header->count(); ++section) {
        QStyleOptionHeader option;
        option.initFrom(header);
        option.section = section;
        option.text = header->model()->headerData(section, header->orientation()).toString();
        QSize need =
            header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header);
        report(header, option.text, QSize(need.width(), metrics.height()),
               QSize(header->sectionSize(section), header->height()));
      }
    }
  }
  return clipped;
}
