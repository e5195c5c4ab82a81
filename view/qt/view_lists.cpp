// Combo boxes, list boxes and list views (report view: header, rows, selection, item data,
// owner-drawn rows painted from the display list). Clicks on rows are posted to the model,
// which alone changes the selection.
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include "view/qt/view_control.h"
#include "view/qt/view_fonts.h"
#include "view/qt/view_paint.h"

namespace {

// Turns presses and double clicks on an item view's rows into model input and keeps Qt's
// own selection handling out.
class RowClickFilter : public QObject {
 public:
  // The view is the filter's QObject parent, so Qt deletes the filter together with the view and
  // the control keeps no pointer to it. Install it on the view's viewport: an item view gets its
  // mouse events there, not on the view itself.
  RowClickFilter(QAbstractItemView* view, std::function<void(int row, UINT modifiers)> select,
                 std::function<void(int row)> activate)
      : QObject(view), view_(view), select_(std::move(select)), activate_(std::move(activate)) {}

 protected:
  // Returning true ends the event here, so the view never starts its own press or drag selection.
  // The clicked row changes its look when a later snapshot is applied.
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Presses of other buttons are swallowed as well, but nothing is reported for them.
        if (mouse->button() != Qt::LeftButton) return true;
        // The event's position is relative to the viewport, which is what indexAt expects.
        QModelIndex index = view_->indexAt(mouse->position().toPoint());
        // A click below the last row gives -1. The select callback still runs then, so the control
        // can take the focus, while a double click there is dropped.
        int row = index.isValid() ? index.row() : -1;
        // Qt sends a double click as press, release, double click, release. The row has therefore
        // been selected by the first press before it is activated.
        if (event->type() == QEvent::MouseButtonPress) {
          select_(row, ModifiersFromQt(mouse->modifiers()));
        } else if (row >= 0) {
          activate_(row);
        }
        return true;
      }
      // Moves are held back while a button is down, so dragging cannot extend a selection; plain
      // hovering goes through. A release needs its own test because buttons() no longer holds the
      // button just let go and may be empty.
      case QEvent::MouseButtonRelease:
      case QEvent::MouseMove:
        return static_cast<QMouseEvent*>(event)->buttons() != Qt::NoButton ||
               event->type() == QEvent::MouseButtonRelease;
      default:
        return QObject::eventFilter(watched, event);
    }
  }

 private:
  QAbstractItemView* view_;
  std::function<void(int, UINT)> select_;
  std::function<void(int)> activate_;
};

// A pick by the user is taken back with Revert and posted to the model; the new state returns in a
// snapshot for SyncState. The Applying() tests keep the signals raised by SyncState's own calls
// from being taken for user input.
class ComboControl : public ViewControl {
 public:
  ComboControl(ViewMirror* mirror, const UiWindowInfo& info, QWidget* parent)
      : ViewControl(mirror, info) {
    combo_ = new QComboBox(parent);
    // Without this, Return in an editable box would add the typed text as an item the model does
    // not have.
    combo_->setInsertPolicy(QComboBox::NoInsert);
    SetWidget(combo_);
    // Qt emits activated for a user's choice, even of the item already current, but not for
    // setCurrentIndex. The row comes with the signal, so it does not depend on what the box shows
    // after Revert.
    connect(combo_, &QComboBox::activated, this, [this](int index) {
      if (Applying()) return;
      Revert();
      PostKind(UiInputKind::kSelectItem, index);
    });
    // A pick that changes the row raises this signal as well as activated, so nothing is posted
    // here; otherwise one pick would reach the model twice.
    connect(combo_, &QComboBox::currentIndexChanged, this, [this] {
      if (!Applying()) Revert();
    });
  }

 protected:
  void SyncGeometry(const UiSnapshot& snapshot) override {
    // The model's height may include the drop-down list; the field keeps its own height.
    QRect rect = RectFromModel(snapshot.rect);
    // The model's height is capped at the size hint, but the cap is at least 21. With a hint of
    // 24, a model height of 200 becomes 24 and one of 18 stays 18; with a hint of 19, 200 becomes
    // 21.
    rect.setHeight(std::min(rect.height(), std::max(combo_->sizeHint().height(), 21)));
    if (combo_->geometry() != rect) combo_->setGeometry(rect);
  }

  // The order matters: editability first, because it creates or removes the line edit; then the
  // items, because clear() resets the current index; then the index; and the text last, because a
  // new index overwrites the edit text.
  void SyncState(const UiSnapshot& snapshot) override {
    // The type is a number, not a set of flags: CBS_DROPDOWNLIST (3) contains the bits of
    // CBS_SIMPLE (1) and CBS_DROPDOWN (2), so it has to be compared whole to come out as not
    // editable.
    DWORD kind = snapshot.info.style & CBS_TYPEMASK;
    bool editable = kind == CBS_DROPDOWN || kind == CBS_SIMPLE;
    if (combo_->isEditable() != editable) {
      combo_->setEditable(editable);
      // Each switch to editable creates a new line edit, so these settings are made again. A
      // context menu or a drop could change the text without the model knowing.
      if (editable) {
        combo_->lineEdit()->setContextMenuPolicy(Qt::NoContextMenu);
        combo_->lineEdit()->setAcceptDrops(false);
      }
    }
    QStringList items;
    for (const UiListItem& item : snapshot.items) items << QStringFromModel(item.text);
    QStringList shown;
    for (int i = 0; i < combo_->count(); ++i) shown << combo_->itemText(i);
    // The list is rebuilt only when a text differs. Qt may choose the first item when an empty box
    // is filled, which the index check below puts right.
    if (shown != items) {
      combo_->clear();
      combo_->addItems(items);
    }
    // Data can change while the texts stay equal, so it is written on every pass. By now the box
    // has exactly as many items as the snapshot.
    for (int i = 0; i < int(snapshot.items.size()); ++i) {
      combo_->setItemData(i, QVariant::fromValue(qlonglong(snapshot.items[size_t(i)].data)));
    }
    if (combo_->currentIndex() != snapshot.currentIndex) {
      combo_->setCurrentIndex(snapshot.currentIndex);
    }
    if (editable) {
      QString text = QStringFromModel(snapshot.text);
      // Setting equal text again would move the user's cursor to the end.
      if (combo_->currentText() != text) combo_->setEditText(text);
    }
  }

 private:
  QComboBox* combo_;
};

// Rows are matched with the snapshot by position, and a click is only posted; the highlight
// follows when SyncState applies the model's index.
class ListBoxControl : public ViewControl {
 public:
  ListBoxControl(ViewMirror* mirror, const UiWindowInfo& info, QWidget* parent)
      : ViewControl(mirror, info) {
    list_ = new QListWidget(parent);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->viewport()->installEventFilter(new RowClickFilter(
        list_,
        [this](int row, UINT modifiers) {
          // The focus is posted before the selection, and also for a click on the empty area,
          // where there is no row to select.
          PostKind(UiInputKind::kSetFocus);
          if (row >= 0) PostKind(UiInputKind::kSelectItem, row, modifiers);
        },
        [this](int row) { PostKind(UiInputKind::kDoubleClick, row); }));
    SetWidget(list_);
  }

 protected:
  void SyncState(const UiSnapshot& snapshot) override {
    QStringList items;
    for (const UiListItem& item : snapshot.items) items << QStringFromModel(item.text);
    // The counts are compared first, so items[i] stays in range, and the loop stops at the first
    // difference.
    bool same = list_->count() == int(items.size());
    for (int i = 0; same && i < list_->count(); ++i) same = list_->item(i)->text() == items[i];
    if (!same) {
      list_->clear();
      list_->addItems(items);
    }
    for (int i = 0; i < list_->count(); ++i) {
      list_->item(i)->setData(Qt::UserRole,
                              QVariant::fromValue(qlonglong(snapshot.items[size_t(i)].data)));
    }
    // Qt keeps the current row and the selection apart, so both are cleared when the model has no
    // selection.
    if (snapshot.currentIndex < 0) {
      list_->clearSelection();
      // A row can be current without being selected, hence the second test. It runs only when the
      // index equals the list's current row, so item() finds a row there.
      list_->setCurrentRow(-1);
    } else if (list_->currentRow() != snapshot.currentIndex ||
               !list_->item(snapshot.currentIndex)->isSelected()) {
      list_->setCurrentRow(snapshot.currentIndex, QItemSelectionModel::ClearAndSelect);
    }
    list_->setFrameStyle(
        ((snapshot.info.style & WS_BORDER) || (snapshot.info.exStyle & WS_EX_CLIENTEDGE))
            ? QFrame::StyledPanel | QFrame::Sunken
            : QFrame::NoFrame);
  }

 private:
  QListWidget* list_;
};

// A report view; owner-drawn rows replay the records the model made for them.
class ModelTree : public QTreeWidget {
 public:
  using QTreeWidget::QTreeWidget;
  // SyncState sets both fields together and then repaints the viewport; drawRow only reads them.
  bool ownerDrawn = false;
  std::vector<UiDrawRecord> records;

 protected:
  void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
    int row = index.row();
    // A row without records is drawn by Qt from its item texts, even in an owner-drawn list.
    if (!ownerDrawn || !HasRecordsFor(records, row)) {
      QTreeWidget::drawRow(painter, option, index);
      return;
    }
    // The row's records are in the list's client area; move them onto this row.
    LONG top = 0;
    // The flag lets the first matching record set the top; starting from 0 alone, a top of 40
    // would never count. With tops of 40 and 43 and the row now at 100, the offset is 60 and the
    // records land at 100 and 103.
    bool first = true;
    for (const UiDrawRecord& record : records) {
      if (record.item == row && (first || record.rect.top < top)) {
        top = record.rect.top;
        first = false;
      }
    }
    painter->save();
    // The clip keeps records from painting over neighbouring rows. Horizontally they are only
    // shifted by the row's left edge.
    painter->setClipRect(option.rect);
    PaintDisplayList(*painter, records, row,
                     QPoint(option.rect.left(), option.rect.top() - int(top)));
    painter->restore();
  }
};

// Rows as high as the model measured them.
class RowHeightDelegate : public QStyledItemDelegate {
 public:
  // The height is read through the pointer at each call, so the delegate sees later changes. The
  // integer must outlive every use of the delegate.
  RowHeightDelegate(QObject* parent, const int* height)
      : QStyledItemDelegate(parent), height_(height) {}
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Zero or less means no measured height, and Qt's own is kept.
    if (*height_ > 0) size.setHeight(*height_);
    return size;
  }

 private:
  const int* height_;
};

// The mask removes other format bits, such as image flags, before comparing. LVCFMT_LEFT is 0 and
// falls to the default.
Qt::Alignment ColumnAlignment(int format) {
  switch (format & LVCFMT_JUSTIFYMASK) {
    case LVCFMT_RIGHT:
      return Qt::AlignRight | Qt::AlignVCenter;
    case LVCFMT_CENTER:
      return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
      return Qt::AlignLeft | Qt::AlignVCenter;
  }
}

// User actions leave through the row filter and the header signals, and the model's answer comes
// back through SyncState, which updates columns, rows, drawing records and row height in turn.
class ListViewControl : public ViewControl {
 public:
  ListViewControl(ViewMirror* mirror, const UiWindowInfo& info, QWidget* parent)
      : ViewControl(mirror, info) {
    tree_ = new ModelTree(parent);
    tree_->setRootIsDecorated(false);
    tree_->setItemsExpandable(false);
    // Qt then measures one row and uses its height for the rest, which suits the single
    // rowHeight_.
    tree_->setUniformRowHeights(true);
    tree_->setAllColumnsShowFocus(true);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // setItemDelegate does not take ownership; the tree, as parent, deletes the delegate.
    tree_->setItemDelegate(new RowHeightDelegate(tree_, &rowHeight_));
    // A stretched last section would replace the width the model gave that column.
    tree_->header()->setStretchLastSection(false);
    tree_->header()->setSortIndicatorShown(false);
    tree_->viewport()->installEventFilter(new RowClickFilter(
        tree_,
        [this](int row, UINT modifiers) {
          PostKind(UiInputKind::kSetFocus);
          if (row >= 0) PostKind(UiInputKind::kSelectItem, row, modifiers);
        },
        [this](int row) { PostKind(UiInputKind::kDoubleClick, row); }));
    connect(tree_->header(), &QHeaderView::sectionClicked, this, [this](int column) {
      if (!Applying()) PostKind(UiInputKind::kColumnClick, column);
    });
    // A header drag sends the new width to the model, its low 16 bits packed into the message. The
    // Applying() test stops setColumnWidth in SyncColumns from echoing the model's own width back.
    connect(tree_->header(), &QHeaderView::sectionResized, this,
            [this](int column, int, int width) {
              if (!Applying())
                PostMessageToModel(LVM_SETCOLUMNWIDTH, WPARAM(column), MAKELPARAM(WORD(width), 0));
            });
    SetWidget(tree_);
  }

 protected:
  void SyncState(const UiSnapshot& snapshot) override {
    DWORD style = snapshot.info.style;
    tree_->setSelectionMode((style & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                                    : QAbstractItemView::ExtendedSelection);
    tree_->setHeaderHidden((style & LVS_NOCOLUMNHEADER) != 0);
    // Sections that are not clickable emit no sectionClicked, so no column click is posted under
    // LVS_NOSORTHEADER.
    tree_->header()->setSectionsClickable(!(style & LVS_NOSORTHEADER));
    tree_->setFrameStyle(((style & WS_BORDER) || (snapshot.info.exStyle & WS_EX_CLIENTEDGE))
                             ? QFrame::StyledPanel | QFrame::Sunken
                             : QFrame::NoFrame);
    // Columns come before rows, because SyncRows fills as many cells as the tree has columns.
    SyncColumns(snapshot);
    SyncRows(snapshot);
    bool ownerDrawn = (style & LVS_OWNERDRAWFIXED) != 0;
    // The old flag is tested too, so a list that stops being owner-drawn is updated and repainted
    // once more.
    if (ownerDrawn || tree_->ownerDrawn) {
      tree_->ownerDrawn = ownerDrawn;
      tree_->records = snapshot.displayList;
      tree_->viewport()->update();
    }
    if (rowHeight_ != snapshot.rowHeight) {
      // The new height must be stored before the layout, which asks the delegate for it.
      rowHeight_ = snapshot.rowHeight;
      tree_->doItemsLayout();
    }
  }

 private:
  void SyncColumns(const UiSnapshot& snapshot) {
    // The tree keeps one column even when the model has none yet.
    int count = std::max(1, int(snapshot.columns.size()));
    if (tree_->columnCount() != count) tree_->setColumnCount(count);
    QTreeWidgetItem* header = tree_->headerItem();
    for (int i = 0; i < int(snapshot.columns.size()); ++i) {
      const UiListColumn& column = snapshot.columns[size_t(i)];
      QString title = QStringFromModel(column.text);
      if (header->text(i) != title) header->setText(i, title);
      header->setTextAlignment(i, ColumnAlignment(column.format));
      if (tree_->columnWidth(i) != column.width) tree_->setColumnWidth(i, column.width);
    }
  }

  // Items are reused by position instead of rebuilt. Surplus rows go from the end: with 10 items
  // and 7 rows, items 9, 8 and 7 are taken out and deleted, since takeTopLevelItem hands over
  // ownership.
  void SyncRows(const UiSnapshot& snapshot) {
    int rows = int(snapshot.rows.size());
    while (tree_->topLevelItemCount() > rows) {
      delete tree_->takeTopLevelItem(tree_->topLevelItemCount() - 1);
    }
    while (tree_->topLevelItemCount() < rows) tree_->addTopLevelItem(new QTreeWidgetItem());
    QTreeWidgetItem* current = nullptr;
    for (int r = 0; r < rows; ++r) {
      const UiListRow& row = snapshot.rows[size_t(r)];
      QTreeWidgetItem* item = tree_->topLevelItem(r);
      // Cells the row has no text for are emptied, because a reused item may still hold old text.
      for (int c = 0; c < tree_->columnCount(); ++c) {
        QString text =
            c < int(row.texts.size()) ? QStringFromModel(row.texts[size_t(c)]) : QString();
        if (item->text(c) != text) item->setText(c, text);
        if (c < int(snapshot.columns.size())) {
          item->setTextAlignment(c, ColumnAlignment(snapshot.columns[size_t(c)].format));
        }
      }
      item->setData(0, Qt::UserRole, QVariant::fromValue(qlonglong(row.data)));
      bool selected = (row.state & LVIS_SELECTED) != 0;
      if (item->isSelected() != selected) item->setSelected(selected);
      if (row.state & LVIS_FOCUSED) current = item;
    }
    if (current && tree_->currentItem() != current) {
      // NoUpdate moves the focus row without touching the selection just applied; a list view
      // keeps the two states apart. If no row is focused, Qt's current item stays.
      tree_->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
    }
  }

  ModelTree* tree_;
  int rowHeight_ = 0;
};

}  // namespace

std::unique_ptr<ViewControl> MakeComboControl(ViewMirror* mirror, const UiWindowInfo& info,
                                              QWidget* parent) {
  return std::make_unique<ComboControl>(mirror, info, parent);
}

std::unique_ptr<ViewControl> MakeListBoxControl(ViewMirror* mirror, const UiWindowInfo& info,
                                                QWidget* parent) {
  return std::make_unique<ListBoxControl>(mirror, info, parent);
}

std::unique_ptr<ViewControl> MakeListViewControl(ViewMirror* mirror, const UiWindowInfo& info,
                                                 QWidget* parent) {
  return std::make_unique<ListViewControl>(mirror, info, parent);
}
