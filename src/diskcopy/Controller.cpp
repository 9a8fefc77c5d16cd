/*
 * Links the lister to the ControllerDelegate and keeps the tree's ticks, where state 0 is
 * unticked, 1 ticked and 2 partly ticked. Row changes from the lister are passed straight on, and
 * the end of a listing reloads the tree. Each tick change updates the select-all button and then
 * reloads the tree.
 */
#include "Controller.h"

#include "Workspace.h"

Controller::Controller(QObject* parent) : QObject(parent) {
  reveal_ = [](const QString& p) { return Workspace::revealFile(p); };
}

// Created on first need and parented to this controller, so Qt deletes it with the controller.
EumeRoot* Controller::ensureEumeRoot() {
  if (!eumeRoot_) {
    eumeRoot_ = new EumeRoot(this);
    eumeRoot_->setEumeDelegate(this);
  }
  return eumeRoot_;
}

void Controller::eumeAllRootFileNodeWithRootArr(const FileNodeArray& arr, const QString& rootPath, bool copyAll,
                                                bool copyFiles) {
  isCopyAllFiles_ = copyAll;
  isCopyFiles_ = copyFiles;
  aRootArr_ = arr;
  // A new listing gets a new lister, so nothing of an earlier one lands in this array.
  delete eumeRoot_;
  eumeRoot_ = nullptr;
  ensureEumeRoot()->eumeAllRootFileNodeWithRootArr(arr, rootPath);
}

void Controller::getNodeListWithFaterNode(const FileNodePtr& node) { ensureEumeRoot()->getNodeListWithFaterNode(node); }

void Controller::endScan() {
  // Only listings started with copyAll report their end, and only when a delegate is set.
  if (!isCopyAllFiles_ || !aDelegate_) return;
  if (isCopyFiles_)
    aDelegate_->copyFileScanFiles();
  else
    aDelegate_->endScanFiles();
}

void Controller::endEumeNode() { reloadTree(); }

void Controller::nodesAboutToBeAdded(const FileNodePtr& father, int first, int last) {
  if (aDelegate_) aDelegate_->nodesAboutToBeAdded(father, first, last);
}

void Controller::nodesAdded(const FileNodePtr& father) {
  if (aDelegate_) aDelegate_->nodesAdded(father);
}

void Controller::nodesAboutToBeRemoved(const FileNodePtr& father, int first, int last) {
  if (aDelegate_) aDelegate_->nodesAboutToBeRemoved(father, first, last);
}

void Controller::nodesRemoved(const FileNodePtr& father) {
  if (aDelegate_) aDelegate_->nodesRemoved(father);
}

void Controller::changeChildrenFilNodeStateWithFileNode(const FileNodePtr& node, quint64 state) {
  if (!node) return;
  // Any non-zero state stores 1, so 5 stores 1, and directories pass that normalised value down.
  node->state = state ? 1 : 0;
  if (!node->isDirectory) return;
  for (const FileNodePtr& c : node->children) changeChildrenFilNodeStateWithFileNode(c, node->state);
}

void Controller::changeSelectWithNode(const FileNodePtr& node, quint64 state) {
  changeChildrenFilNodeStateWithFileNode(node, state);
  changeSelectAllButtonState();
  reloadTree();
}

void Controller::carryUp(const FileNodePtr& node) {
  // Each father from the node's own up to the root is recounted from its children. With three
  // children, two ticked gives 2 and three ticked gives 1. None ticked and none partly ticked
  // gives 0, and so does a father without children.
  for (FileNodePtr father = node ? node->fatherNode() : nullptr; father; father = father->fatherNode()) {
    qsizetype ticked = 0;
    bool partly = false;
    for (const FileNodePtr& c : father->children) {
      if (c->state == 1) ++ticked;
      if (c->state == 2) partly = true;
    }
    if (!father->children.isEmpty() && ticked == father->children.size())
      father->state = 1;
    else if (ticked > 0 || partly)
      father->state = 2;
    else
      father->state = 0;
  }
}

// The state is not used here: fathers are derived only from their children's states.
void Controller::changeFatherNodeSelectStateWithFileNode(const FileNodePtr& node, quint64 /*state*/) {
  carryUp(node);
  changeSelectAllButtonState();
  reloadTree();
}

void Controller::changeSelectAllButtonState() {
  if (aDelegate_) aDelegate_->changeSelectAllButtonState();
}

void Controller::selectAllFileNode(bool select) {
  // Each root node is set with all its descendants; without a root array only the button and the
  // tree are refreshed.
  if (aRootArr_)
    for (const FileNodePtr& n : *aRootArr_) changeChildrenFilNodeStateWithFileNode(n, select ? 1 : 0);
  changeSelectAllButtonState();
  reloadTree();
}

void Controller::reloadTree() {
  if (aDelegate_) aDelegate_->reloadTreeList();
}

void Controller::openFileWithFileNode(const FileNodePtr& node) {
  if (node && reveal_) reveal_(node->path);
}

void Controller::stopScan() {
  if (eumeRoot_) eumeRoot_->stopScan();
}
