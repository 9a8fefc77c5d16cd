/*
 * Handles list interaction on the duplicate screen: checkbox clicks, the header select-all box,
 * the summary line, the remove button's enabled state and a right-click menu with Open and Reveal.
 * State comes from the outline model, and actions go through the services_ callbacks. While a
 * removal runs, removing_ blocks ticking and select-all.
 */
#include "SameFileDeleteViewController.h"

#include "Images.h"
#include "TextImageButton.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>

void SameFileDeleteViewController::checkboxClicked(const TreeNodePtr& node) {
  if (removing_) return;
  if (model_->clickCheckbox(node) == DuplicateOutlineModel::Tick::NeedsConfirmation) {
    // confirmDeleteAll on the model runs only when the service exists and returns true.
    if (services_.confirmDeleteAll && services_.confirmDeleteAll(mainWindow())) model_->confirmDeleteAll(node);
  }
}

void SameFileDeleteViewController::setAllSelectOrNoSelect() {
  if (removing_ || !model_->isCanClick() || !model_->hasGroups()) return;
  // A header state of 0 ticks everything; any other state clears every tick.
  const bool on = model_->headerState() == 0;
  model_->setAllSelectOrNoSelect(on);
  setHeaderBoxImage(on ? QStringLiteral("checkbox_election") : QStringLiteral("checkbox_no"));
  showSummary();
}

void SameFileDeleteViewController::changeAllSelectCheckBoxState() {
  setHeaderBoxImage(DuplicateOutlineModel::checkImageForState(model_->headerState()));
  showSummary();
}

void SameFileDeleteViewController::setRemoveButtonState() {
  // Enabled only when something is ticked, the search has finished and no removal is running.
  deleteButton_->setEnabled(model_->tickedCount() > 0 && bSearchFinished_ && !removing_);
}

void SameFileDeleteViewController::setHeaderBoxImage(const QString& image) {
  headerBoxImage_ = image;
  button_->setIcon(Images::icon(image));
}

void SameFileDeleteViewController::showSummary() {
  model_->showSummaryForShownRoot();
  updateSummaryVisibility();
}

void SameFileDeleteViewController::updateSummaryVisibility() {
  const bool groups = model_->hasGroups();
  summaryLabel_->setText(model_->summaryText());
  summaryLabel_->setToolTip(model_->summaryToolTip());
  summaryLabel_->setVisible(groups);
  outline_->setVisible(groups);
  noValuewView_->setVisible(!groups);
}

void SameFileDeleteViewController::listRightMouseDown(QMouseEvent* event) {
  if (!model_->hasGroups() || !event) return;
  const QModelIndex i = outline_->indexAt(event->position().toPoint());
  // contextMenuFor returns null for anything but a leaf with a name, and then no menu opens.
  QMenu* menu = contextMenuFor(model_->nodeFor(i));
  if (!menu) return;
  menu->popup(event->globalPosition().toPoint());
}

QMenu* SameFileDeleteViewController::contextMenuFor(const TreeNodePtr& node) {
  const auto* d = node ? dynamic_cast<const SimpleNodeData*>(node->nodeData()) : nullptr;
  // A leaf's name is the file path that the actions pass to the services.
  if (!d || !d->isLeaf() || d->name().isEmpty()) return nullptr;
  const QString path = d->name();
  auto* menu = new QMenu(this);
  // The menu deletes itself when it closes, so repeated right clicks do not pile up menus; popup
  // does not block.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // The path is captured by value, so the action uses the clicked row's path even if the tree
  // changes before it runs.
  menu->addAction(QStringLiteral("Open"), this, [this, path] {
    if (services_.openFile) services_.openFile(path);
  });
  menu->addAction(QStringLiteral("Reveal in Folder"), this, [this, path] {
    if (services_.revealFile) services_.revealFile(path);
  });
  return menu;
}
