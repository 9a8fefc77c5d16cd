/*
 * Builds a small popup of five clickable rows, shows one tick per group and reports picks to an
 * optional delegate. Each row carries its index as its object name, and selectSortType reads it
 * back to tell key rows (0 to 2) from direction rows (3 and 4). Both choices are kept and sent
 * together. A divider is painted between the groups, and pointer entry and exit are passed on to
 * the delegate.
 */
#include "FileEraserSortVC.h"

#include "Color.h"
#include "CommUti.h"
#include "Images.h"
#include "PanelLook.h"

#include <QLabel>
#include <QPainter>

namespace {
// Label for each row index; index 2 repeats the size key and its row stays hidden.
const char* const kTexts[5] = {"Name", "Size", "Size", "Ascending", "Descending"};
constexpr int kRowHeight = 28;
constexpr int kWidth = 150;
// Key rows, a divider, then direction rows; the hidden third key row takes no place.
int rowTop(int i) { return 6 + (i < 3 ? i : i - 1) * kRowHeight + (i >= 3 ? 9 : 0); }
}  // namespace

FileEraserSortVC::FileEraserSortVC(QWidget* parent) : SortSelectMenu(parent) {
  // Height is rowTop(4) + 28 + 6 = 99 + 34 = 133, which is the last direction row plus a 6 px
  // bottom margin.
  resize(kWidth, rowTop(4) + kRowHeight + 6);
  for (int i = 0; i < 5; ++i) {
    auto* row = new SortSelectBgView(this);
    row->setObjectName(QString::number(i));
    row->setGeometry(0, rowTop(i), kWidth, kRowHeight);
    row->setDelegate(this);
    icons_[i] = new QLabel(row);
    icons_[i]->setPixmap(Images::pixmap(QStringLiteral("ic_sort_sel"), QSize(12, 12)));
    icons_[i]->setGeometry(12, (kRowHeight - 12) / 2, 12, 12);
    icons_[i]->setAttribute(Qt::WA_TransparentForMouseEvents);
    icons_[i]->hide();
    labels_[i] = PanelLook::label(row, QString::fromLatin1(kTexts[i]), CommUti::lightFont(13),
                                  getColor(255, 255, 255, 0.7f), QRect(32, 0, kWidth - 40, kRowHeight));
    labels_[i]->setAttribute(Qt::WA_TransparentForMouseEvents);
    views_[i] = row;
  }
  // Row 2 lies at y 62 to 90, partly under row 3 (from y 71); while hidden it takes no clicks in
  // the gap below the divider.
  views_[2]->hide();
}

void FileEraserSortVC::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(getColor(255, 255, 255, 0.12f));
  // rowTop(3) is 71, so the line runs at y 66, in the 9 px gap after row 1 ends at 62.
  const int y = rowTop(3) - 5;
  p.drawLine(10, y, kWidth - 10, y);
}

void FileEraserSortVC::enterEvent(QEnterEvent*) {
  if (delegate_) delegate_->mouseEixtView(false);
}

void FileEraserSortVC::leaveEvent(QEvent*) {
  if (delegate_) delegate_->mouseEixtView(true);
}

void FileEraserSortVC::mark(int rowIndex) {
  const bool keyGroup = rowIndex < 3;
  // Only the ticks of the marked row's group change: mark(4) shows row 4's tick and hides row 3's,
  // leaving the key ticks as they were.
  for (int i = keyGroup ? 0 : 3; i < (keyGroup ? 3 : 5); ++i) icons_[i]->setVisible(i == rowIndex);
  PanelLook::setTextColor(labels_[rowIndex], getColor(255, 255, 255, 1));
}

void FileEraserSortVC::setSortType(int sortType, int sortAD) {
  if (sortType >= 0 && sortType <= 2) {
    sortType_ = sortType;
    mark(sortType);
  }
  if (sortAD == 0 || sortAD == 1) {
    sortAD_ = sortAD;
    mark(3 + sortAD);
  }
}

void FileEraserSortVC::selectSortType(SortSelectBgView* row) {
  if (!row) return;
  for (QLabel* l : labels_) PanelLook::setTextColor(l, getColor(255, 255, 255, 0.7f));
  // The index comes from the object name set in the constructor.
  const int id = row->objectName().toInt();
  if (id <= 2) {
    sortType_ = id;
  } else {
    sortAD_ = id - 3;
  }
  mark(id);
  // Both values go out on every pick; the group not clicked keeps its last value.
  if (delegate_) delegate_->selectSortbyType(sortType_, sortAD_);
}
