/*
 * Paints the history's result column and turns presses on its icons into delegate calls. A row
 * with display text is drawn as a title by the base class's drawTitle; a row with empty text whose
 * model sets kShowButtonsRole shows the export and delete icons instead. hitTest uses the same
 * frames as paint, enlarged into click areas, and reads the row's kKeyRole so the delegate gets
 * the clicked row's run. The clickTaken_ flag is shared between presses and cleared by a 200 ms
 * timer.
 */
#include "HistoryDeleteTextFieldCell.h"

#include "Images.h"

#include <QPainter>
#include <QPointer>
#include <QTimer>

HistoryDeleteTextFieldCell::HistoryDeleteTextFieldCell(QObject* parent)
    : HistoryTextFieldCell(parent),
      folderImage_(Images::pixmap(QStringLiteral("ic_export"), QSize(16, 16))),
      deleteImage_(Images::pixmap(QStringLiteral("ic_trash"), QSize(16, 16))) {}

QRect HistoryDeleteTextFieldCell::folderImageFrame(const QRect& cell) {
  // The icon is centred vertically: in a cell at (0, 0) that is 30 high, the frame is (8, 7, 16,
  // 16).
  return QRect(cell.x() + 8, cell.y() + (cell.height() - 16) / 2, 16, 16);
}

QRect HistoryDeleteTextFieldCell::deleteImageFrame(const QRect& cell) {
  // It sits at x + 37, so the gap between the two 16-point icons is 13 points (export ends at 24).
  return QRect(cell.x() + 8 + 19 + 10, cell.y() + (cell.height() - 16) / 2, 16, 16);
}

QRect HistoryDeleteTextFieldCell::exportArea(const QRect& cell) {
  // Seven points on each side make a 30 × 30 area; for a cell at x = 0, export covers 1–30 and
  // delete covers 30–59, so the two areas share the column at x = 30.
  return folderImageFrame(cell).adjusted(-7, -7, 7, 7);
}

QRect HistoryDeleteTextFieldCell::deleteArea(const QRect& cell) {
  return deleteImageFrame(cell).adjusted(-7, -7, 7, 7);
}

void HistoryDeleteTextFieldCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const {
  const QString title = index.data(Qt::DisplayRole).toString();
  if (!title.isEmpty()) {
    drawTitle(painter, option.rect, title);
    return;
  }
  if (!index.data(kShowButtonsRole).toBool()) return;
  painter->drawPixmap(folderImageFrame(option.rect), folderImage_);
  painter->drawPixmap(deleteImageFrame(option.rect), deleteImage_);
}

bool HistoryDeleteTextFieldCell::hitTest(const QModelIndex& index, const QRect& cell, const QPoint& pos) {
  if (!index.data(Qt::DisplayRole).toString().isEmpty() || !index.data(kShowButtonsRole).toBool()) return false;
  const bool onExport = exportArea(cell).contains(pos);
  // Export is tested first, so a press on the shared column goes to export, never to both.
  const bool onDelete = !onExport && deleteArea(cell).contains(pos);
  if (!onExport && !onDelete) return false;
  // A repeat still returns true, so the view treats the press as handled while the delegate is not
  // called.
  if (clickTaken_) return true;
  clickTaken_ = true;
  QPointer<HistoryDeleteTextFieldCell> self(this);
  QTimer::singleShot(200, this, [self] {
    if (self) self->clickTaken_ = false;
  });
  const QString key = index.data(kKeyRole).toString();
  // With no delegate set, the press is still consumed.
  if (delegate_) {
    if (onExport)
      delegate_->clickExportWithDate(key);
    else
      delegate_->clickDeleteWithDate(key);
  }
  return true;
}
