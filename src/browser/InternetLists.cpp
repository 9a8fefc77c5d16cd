// The Browser Cleaner's two lists: choosing a browser, ticking browsers and items.
#include "InternetViewController.h"

#include "BrowserListModel.h"
#include "TextImageButton.h"

#include <QLabel>

BrowerObjPtr InternetViewController::selectedBrowser() const { return browserArr_.value(broSelectIndex_); }

int InternetViewController::stateOfItems(const BrowerObj& browser) {
  int ticked = 0;
  for (const BrowerObjPtr& i : browser.chrArr) ticked += i->isSelect != 0 ? 1 : 0;
  if (ticked == 0) return 0;
  return ticked == browser.chrArr.size() ? 1 : 2;
}

void InternetViewController::reloadTables() {
  leftModel_->setObjects(browserArr_);
  const BrowerObjPtr b = selectedBrowser();
  rightModel_->setObjects(b ? b->chrArr : QList<BrowerObjPtr>());
  leftTableView_->viewport()->update();
  rightTableView_->viewport()->update();
  // A reset model forgets the keyboard's row: it goes back to the chosen one.
  leftTableView_->keepCurrentRow();
  rightTableView_->keepCurrentRow();
}

void InternetViewController::selectLeftRow(int row) {
  if (row < 0 || row >= browserArr_.size()) return;
  broSelectIndex_ = row;
  leftTableView_->setRowNum(row);
  rightTableView_->setRowNum(-1);
  reloadTables();
  changeDetail();
}

void InternetViewController::selectRightRow(int row) {
  rightTableView_->setRowNum(row);
  changeDetail();
}

void InternetViewController::changeDetail() {
  const BrowerObjPtr b = selectedBrowser();
  if (b) nameLabel_->setText(b->name);
  // The chosen item's reason for being left alone, in full; the list shows only a word.
  const BrowerObjPtr item = b ? b->chrArr.value(rightTableView_->rowNum()) : nullptr;
  const QString why = item ? item->leftAloneWhy : QString();
  // Else which of the browser's profiles is cleaned, when it keeps several.
  const QString text = !why.isEmpty()                      ? why
                       : b && !b->profileNote.isEmpty() ? b->profileNote
                                                          : QStringLiteral("Tick the data to remove.");
  nodeLabel_->setText(nodeLabel_->fontMetrics().elidedText(text, Qt::ElideMiddle, nodeLabel_->width()));
  nodeLabel_->setToolTip(text == QLatin1String("Tick the data to remove.") ? QString() : text);
}

void InternetViewController::selectBrower(BroTableView* table, int row) {
  // The lists stand still while their data is being changed or measured.
  if (!isCanClick_ || isBusy()) return;
  BrowerObjPtr clicked;
  if (table == leftTableView_) {
    clicked = browserArr_.value(row);
  } else if (const BrowerObjPtr b = selectedBrowser()) {
    clicked = b->chrArr.value(row);
  }
  if (!clicked) return;
  const int state = clicked->isSelect == 1 ? 0 : 1;
  clicked->isSelect = state;
  if (const BrowerObjPtr parent = clicked->parent()) {
    parent->isSelect = stateOfItems(*parent);
  } else {
    for (const BrowerObjPtr& i : clicked->chrArr) i->isSelect = state;
  }
  leftModel_->refresh();
  rightModel_->refresh();
  changeCleanButtonState();
}

void InternetViewController::changeCleanButtonState() {
  bool any = false;
  for (const BrowerObjPtr& b : browserArr_) any = any || b->isSelect != 0;
  cleanButton_->setButtonEnabled(any && !isBusy());
}
