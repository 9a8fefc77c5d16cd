// The uninstaller's list: tabs, ticking, the count line, search, sorting and lazy sizes.
#include "UninstallViewController.h"

#include "CommUti.h"
#include "CustomTableView.h"
#include "PublicUtilities.h"
#include "TCImageButton.h"
#include "TextImageButton.h"
#include "UninstallHeaderCell.h"
#include "UninstallListModel.h"

#include <QFuture>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

namespace {

QString plainCountText(int n, int m) {
  // For example, 3 of 10 ticked gives "Selected: 3/10 Items", and none ticked out of one row gives
  // "Total: 1 Item". Any total below 2, zero included, takes the singular.
  if (n > 0) return QStringLiteral("Selected: %1/%2 Items").arg(n).arg(m);
  return m < 2 ? QStringLiteral("Total: %1 Item").arg(m) : QStringLiteral("Total: %1 Items").arg(m);
}

}  // namespace

void UninstallViewController::reloadList() {
  model_->setItems(showListArr_);
  listViewTabel_->viewport()->update();
  updateEmptyLabel();
}

void UninstallViewController::updateEmptyLabel() {
  if (!emptyLabel_) return;
  // While a scan runs, an empty list does not yet mean nothing was found, so the label stays
  // hidden.
  const bool empty = showListArr_.isEmpty() && !isScan_;
  if (empty) {
    static const char* const kinds[3] = {"No applications were found.", "No widgets were found.",
                                         "No plug-ins were found."};
    emptyLabel_->setText(searchTextFiled_ && !searchTextFiled_->text().isEmpty()
                             ? QStringLiteral("Nothing matches the search.")
                             : QString::fromLatin1(kinds[appsType_]));
    // The label is placed across the viewport's current width each time it is shown.
    emptyLabel_->setGeometry(0, 140, listViewTabel_->viewport()->width(), 24);
  }
  emptyLabel_->setVisible(empty);
}

QString UninstallViewController::appNameTitle() const { return model_->appNameTitle(); }

void UninstallViewController::updateHeaderTitle() {
  const QString format =
      appsType_ == 0 ? QStringLiteral("   Applications(Total: %1 items)") : QStringLiteral("   Items(Total: %1 items)");
  // The count is that of the shown rows, after the search filter.
  model_->setAppNameTitle(format.arg(showListArr_.size()));
  listViewTabel_->setupHeaderCell();
}

QString UninstallViewController::selectCountText() const {
  // Each tab keeps its own selection, indexed by `appsType_`.
  return plainCountText(int(selections_[appsType_].size()), int(showListArr_.size()));
}

void UninstallViewController::changeSelectAllButtonState() {
  const int n = int(selections_[appsType_].size());
  const int m = int(showListArr_.size());
  // While scanning, preparing or removing, the buttons stay disabled even when items are ticked.
  const bool busy = isScan_ || preparing_ || removing_;
  if (n > 0) {
    uninstallButton_->setButtonEnabled(!busy);
    selectAllBut_->setTextWithName(n < m ? QStringLiteral("Select all") : QStringLiteral("Unselect all"), 12);
    // The count in bold; the rest is fixed text.
    const QString text = plainCountText(n, m);
    const QString digits = QString::number(n);
    // "Selected: " holds no digits and n comes before m, so the first match is n. For example, n=3
    // and m=13 finds the 3 after the colon, not the 3 in 13.
    const qsizetype at = text.indexOf(digits);
    const QString bold = QStringLiteral("<span style=\"font-family:'%1'; font-size:14pt; font-weight:700\">%2</span>")
                             .arg(CommUti::getBoldFontName().toHtmlEscaped(), digits);
    // The fixed parts and the font name are escaped, because the label renders rich text.
    selectCountLabel_->setText(text.left(at).toHtmlEscaped() + bold + text.mid(at + digits.size()).toHtmlEscaped());
  } else {
    uninstallButton_->setButtonEnabled(false);
    selectAllBut_->setTextWithName(QStringLiteral("Select all"), 12);
    selectCountLabel_->setText(plainCountText(0, m).toHtmlEscaped());
  }
  // Select all is offered only when the tab shows at least one row.
  selectAllBut_->setButtonEnabled(!busy && m > 0);
  model_->refresh();
}

void UninstallViewController::segmentSelectWithIndex(int index) {
  if (index < 0 || index > 2 || isScan_ || removing_) return;
  appsType_ = index;
  // The blocker keeps the clearing from signalling; the filter is applied once, explicitly, below.
  const QSignalBlocker quiet(searchTextFiled_);
  searchTextFiled_->clear();
  closeSearchButton_->hide();
  searchBarIcon_->show();
  applyFilter();
}

void UninstallViewController::applyFilter() {
  // Both sides are lowercased, so the match is a case-insensitive substring, and an empty query
  // keeps every item. Rows come in the order of the tab's full list.
  const QString query = searchTextFiled_->text().toLower();
  const QList<AMAppItemPtr>& full = fullLists_[appsType_];
  showListArr_.clear();
  for (const AMAppItemPtr& item : full)
    if (query.isEmpty() || item->name.toLower().contains(query)) showListArr_.append(item);
  // Only rows that can be seen stay ticked: what the count shows is what Uninstall takes.
  QList<AMAppItemPtr>& sel = selectionOfTab();
  // For example, with five ticked and a search that leaves two of them visible, the selection
  // drops to two, and clearing the search does not bring the other three back.
  sel.erase(std::remove_if(sel.begin(), sel.end(), [this](const AMAppItemPtr& i) { return !showListArr_.contains(i); }),
            sel.end());
  // Row numbers change with the filter, so the highlighted row is dropped.
  selectRow_ = -1;
  listViewTabel_->setRowNum(-1);
  updateHeaderTitle();
  reloadList();
  changeSelectAllButtonState();
}

void UninstallViewController::controlTextDidChange() {
  if (removing_) return;
  applyFilter();
}

void UninstallViewController::beginToEnditForTextField() {
  searchBarIcon_->hide();
  closeSearchButton_->show();
}

void UninstallViewController::controlTextDidEndEditing() {
  searchTextFiled_->update();
  if (searchTextFiled_->text().isEmpty()) {
    closeSearchButton_->hide();
    searchBarIcon_->show();
  }
}

void UninstallViewController::closeSearchButton() {
  {
    const QSignalBlocker quiet(searchTextFiled_);
    searchTextFiled_->clear();
  }
  searchTextFiled_->clearFocus();
  closeSearchButton_->hide();
  searchBarIcon_->show();
  applyFilter();
}

void UninstallViewController::shouldSelectRow(int row) {
  // Rows outside the shown list are ignored.
  if (row < 0 || row >= showListArr_.size()) return;
  selectRow_ = row;
  listViewTabel_->setSelectNum(row);
}

void UninstallViewController::clickButtonAction(const QModelIndex& index) {
  if (isScan_ || removing_) return;
  // The row is mapped to its item through the model, and the item's membership in this tab's
  // selection is flipped.
  const AMAppItemPtr item = model_->item(index.row());
  if (!item) return;
  QList<AMAppItemPtr>& sel = selectionOfTab();
  if (sel.contains(item))
    sel.removeAll(item);
  else
    sel.append(item);
  changeSelectAllButtonState();
}

void UninstallViewController::selectAllButtonAction() {
  if (isScan_ || removing_) return;
  QList<AMAppItemPtr>& sel = selectionOfTab();
  const qsizetype before = sel.size();
  sel.clear();
  // This compares sizes only and relies on `applyFilter()` keeping the selection within the shown
  // rows. For example, 3 of 10 ticked selects all 10, and 10 of 10 clears all.
  if (before != showListArr_.size()) sel = showListArr_;
  changeSelectAllButtonState();
}

void UninstallViewController::didClickTableColumn(int column) {
  if (isScan_ || removing_) return;
  // Only the name and size columns sort; other header clicks do nothing.
  if (column != UninstallListModel::kSize && column != UninstallListModel::kAppName) return;
  // `isSort_` flips after every click, whichever column was clicked, so a click on Name then one
  // on Size alternate the order between them.
  const bool ascending = isSort_;
  if (column == UninstallListModel::kSize) {
    std::stable_sort(
        showListArr_.begin(), showListArr_.end(), [ascending](const AMAppItemPtr& a, const AMAppItemPtr& b) {
          // Sizes are compared as parsed from their texts. The sort is stable, so equal sizes keep
          // their current order.
          const uint64_t x = CommUti::volSpaceFromString(a->size), y = CommUti::volSpaceFromString(b->size);
          return ascending ? x < y : x > y;
        });
  } else {
    std::stable_sort(showListArr_.begin(), showListArr_.end(),
                     [ascending](const AMAppItemPtr& a, const AMAppItemPtr& b) {
                       // `QString::compare()` defaults to a case-sensitive comparison.
                       const int c = a->name.compare(b->name);
                       return ascending ? c < 0 : c > 0;
                     });
  }
  reloadList();
  sortColumn_ = column;
  // The triangle shows the order just used; the flip below sets the opposite order for the next
  // click.
  headerCell_->showSortIndicator(column, ascending);
  isSort_ = !isSort_;
}

void UninstallViewController::sortButtonAction() {
  sortPopup_.open(mainWindow(), sortButton_, this, sortType_, sortAD_, this);
}

void UninstallViewController::closeMattachedWindow() { sortPopup_.close(); }

void UninstallViewController::mouseEixtView(bool exited) { sortPopup_.pointerExited(exited); }

void UninstallViewController::selectSortbyType(int sortType, int sortAD) {
  sortPopup_.chosen();
  sortType_ = sortType;
  sortAD_ = sortAD;
  // The header shows the order the menu chose; the next header click turns it round.
  sortColumn_ = sortType == 0 ? UninstallListModel::kAppName : UninstallListModel::kSize;
  headerCell_->showSortIndicator(sortColumn_, sortAD == 0);
  // `sortAD_` is 0 for ascending and 1 for descending. For example, choosing size descending sets
  // `isSort_` true, so the next header click sorts ascending.
  isSort_ = sortAD != 0;
  // A list of a few hundred items sorts in a blink: no need to leave the GUI thread.
  const bool descending = sortAD == 1;
  if (sortType == 0) {
    std::stable_sort(showListArr_.begin(), showListArr_.end(),
                     [descending](const AMAppItemPtr& a, const AMAppItemPtr& b) {
                       const int c = a->name.compare(b->name);
                       return descending ? c > 0 : c < 0;
                     });
  } else {
    std::stable_sort(showListArr_.begin(), showListArr_.end(),
                     [descending](const AMAppItemPtr& a, const AMAppItemPtr& b) {
                       const uint64_t x = PublicUtilities::volSpaceFromString(a->size),
                                      y = PublicUtilities::volSpaceFromString(b->size);
                       return descending ? x > y : x < y;
                     });
  }
  reloadList();
}

void UninstallViewController::requestSize(const AMAppItemPtr& item) {
  // `bIsGetSize` marks an item whose size was already requested, so each draw does not start
  // another worker; without a size service nothing is requested.
  if (item->bIsGetSize || !services_.sizeText) return;
  item->bIsGetSize = true;
  const auto sizeText = services_.sizeText;
  // The size is computed on a pool thread. `then()` with `this` as context runs the rest on this
  // object's thread, where the item and model may be touched.
  QtConcurrent::run([sizeText, item] { return sizeText(item); }).then(this, [this, item](const QString& text) {
    // While a removal runs its worker reads the items: the text waits for the next draw.
    if (removing_) {
      // Clearing the flag lets the next draw request the size again.
      item->bIsGetSize = false;
      return;
    }
    item->size = text;
    model_->refreshRow(model_->rowOf(item));
  });
}
