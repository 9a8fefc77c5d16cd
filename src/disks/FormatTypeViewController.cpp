/*
 * Builds the file-system pop-up as three stacked rows. Each row carries its index as its object
 * name. A row whose type reports a problem is greyed out, disabled and given the reason as its
 * tooltip. Clicks come back through selectSortType, which passes the index of an enabled row to
 * the delegate. Pointer entry and exit are forwarded to the delegate as well.
 */
#include "FormatTypeViewController.h"

#include "Color.h"
#include "CommUti.h"
#include "PanelLook.h"
#include "RepairNames.h"

#include <QLabel>

namespace {
constexpr int kRowHeight = 28;
constexpr int kWidth = 260;
}  // namespace

FormatTypeViewController::FormatTypeViewController(QWidget* parent) : SortSelectMenu(parent) {
  const QStringList types = RepairNames::formatTypes();
  // Six pixels of padding above and below the rows, plus 28 per row; with three types the pop-up
  // is 6 + 84 + 6 = 96 pixels high.
  resize(kWidth, 6 + int(types.size()) * kRowHeight + 6);
  setMouseTracking(true);
  for (int i = 0; i < 3; ++i) {
    auto* row = new SortSelectBgView(this);
    // selectSortType reads this name back with toInt to get the chosen type.
    row->setObjectName(QString::number(i));
    row->setGeometry(0, 6 + i * kRowHeight, kWidth, kRowHeight);
    row->setDelegate(this);
    // A file system that cannot be made here stays in the list, shown off with its reason.
    const QString problem = RepairNames::formatProblem(QStringLiteral("NEW"), types.value(i));
    QLabel* l = PanelLook::label(row, types.value(i), CommUti::lightFont(13),
                                 problem.isEmpty() ? getColor(255, 255, 255, 0.85f) : PanelLook::grey(),
                                 QRect(16, 0, kWidth - 24, kRowHeight));
    // The label lets mouse events through, so hover and clicks reach the row beneath it.
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (!problem.isEmpty()) {
      QLabel* why = PanelLook::label(row, QStringLiteral("Not available"), CommUti::lightFont(11), PanelLook::grey(),
                                     QRect(16, 0, kWidth - 32, kRowHeight), Qt::AlignRight | Qt::AlignVCenter);
      why->setAttribute(Qt::WA_TransparentForMouseEvents);
      row->setToolTip(problem + QLatin1Char('.'));
      row->setEnabled(false);
    }
    rows_[i] = row;
  }
}

void FormatTypeViewController::selectSortType(SortSelectBgView* row) {
  // A click on a disabled row, or with no delegate set, does nothing.
  if (row && row->isEnabled() && delegate_) delegate_->selectFormatbyType(row->objectName().toInt());
}

void FormatTypeViewController::enterEvent(QEnterEvent*) {
  if (delegate_) delegate_->mouseEixtView(false);
}

void FormatTypeViewController::leaveEvent(QEvent*) {
  if (delegate_) delegate_->mouseEixtView(true);
}
