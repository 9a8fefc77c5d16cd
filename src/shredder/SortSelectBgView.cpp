/*
 * Rows paint their own highlight and report presses and keyboard picks to their delegate.
 * SortSelectMenu finds its rows as child widgets each time and keeps the keyboard's current mark
 * on at most one of them through makeCurrent. It moves that mark by key over the shown, enabled
 * rows, ordered by their y position.
 */
#include "SortSelectBgView.h"

#include "Color.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

SortSelectBgView::SortSelectBgView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_Hover);
  setCursor(Qt::PointingHandCursor);
}

void SortSelectBgView::paintEvent(QPaintEvent*) {
  // With neither hover nor the current mark nothing is painted, so the menu's own background shows
  // through.
  if (isMouseIn_ || current_) QPainter(this).fillRect(rect(), getColor(10, 132, 255, 1));
}

void SortSelectBgView::enterEvent(QEnterEvent*) {
  isMouseIn_ = true;
  update();
}

void SortSelectBgView::leaveEvent(QEvent*) {
  isMouseIn_ = false;
  update();
}

void SortSelectBgView::mousePressEvent(QMouseEvent* e) {
  // Accepted for every button, so a press on a row never reaches the menu behind it, though only
  // the left button picks.
  e->accept();
  if (e->button() == Qt::LeftButton && delegate_) delegate_->selectSortType(this);
}

void SortSelectBgView::setCurrent(bool current) {
  if (current_ == current) return;
  current_ = current;
  update();
}

void SortSelectBgView::pick() {
  if (delegate_) delegate_->selectSortType(this);
}

QList<SortSelectBgView*> SortSelectMenu::reachableRows() const {
  QList<SortSelectBgView*> rows;
  for (SortSelectBgView* r : findChildren<SortSelectBgView*>())
    if (r->isVisibleTo(this) && r->isEnabled()) rows << r;
  // Stable, so rows at the same height keep their child order.
  std::stable_sort(rows.begin(), rows.end(), [](const QWidget* a, const QWidget* b) { return a->y() < b->y(); });
  return rows;
}

SortSelectBgView* SortSelectMenu::currentRow() const {
  for (SortSelectBgView* r : findChildren<SortSelectBgView*>())
    if (r->isCurrent()) return r;
  return nullptr;
}

void SortSelectMenu::makeCurrent(SortSelectBgView* row) {
  for (SortSelectBgView* r : findChildren<SortSelectBgView*>()) r->setCurrent(r == row);
}

void SortSelectMenu::takeKeyboard(SortSelectBgView* start) {
  const QList<SortSelectBgView*> rows = reachableRows();
  // A start that is hidden, disabled or foreign is replaced by the first reachable row; with none
  // reachable value(0) gives null and every mark is cleared.
  makeCurrent(start && rows.contains(start) ? start : rows.value(0));
  setFocus(Qt::OtherFocusReason);
}

void SortSelectMenu::keyPressEvent(QKeyEvent* e) {
  // Any modifier other than the keypad's, such as Shift+Down, leaves the key to QWidget.
  if (e->modifiers() & ~Qt::KeypadModifier) return QWidget::keyPressEvent(e);
  const QList<SortSelectBgView*> rows = reachableRows();
  const qsizetype at = rows.indexOf(currentRow());
  switch (e->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
      if (!rows.isEmpty()) {
        const qsizetype step = e->key() == Qt::Key_Down ? 1 : -1;
        // No wrapping: with 3 rows and the last current (at 2), Down gives clamp(3, 0, 2) = 2 and
        // stays. With no reachable current row (at −1), Up and Down both go to the first row.
        makeCurrent(rows.value(at < 0 ? 0 : std::clamp<qsizetype>(at + step, 0, rows.size() - 1)));
      }
      break;
    case Qt::Key_Home:
    case Qt::Key_End:
      if (!rows.isEmpty()) makeCurrent(e->key() == Qt::Key_Home ? rows.first() : rows.last());
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      // A held key picks nothing: the press must be one made in the menu.
      if (!e->isAutoRepeat())
        if (SortSelectBgView* row = currentRow(); row && rows.contains(row)) row->pick();
      break;
    case Qt::Key_Escape:
      Q_EMIT escapePressed();
      break;
    default:
      // Unhandled keys are not accepted, so they pass on to the parent.
      return QWidget::keyPressEvent(e);
  }
  e->accept();
}
