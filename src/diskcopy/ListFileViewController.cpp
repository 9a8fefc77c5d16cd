/*
 * Builds the file chooser panel and keeps it in step with the Controller's callbacks. A tree comes
 * either from a fresh listing (getRootNodeListWithPath) or ready-made (setArrForListWithArr). Rows
 * reach the model through the bracketed nodesAboutTo…/nodes… pairs, and FolderSizes counts each
 * added range. While isScan_ is set, the timer polls getProgress until it reaches 100. Done shows
 * the overlay and asks GetFilesSize for totals; allCopyFilesSize then hands the tree to the
 * delegate.
 */
#include "ListFileViewController.h"

#include "Color.h"
#include "CommUti.h"
#include "CustemOutlineView.h"
#include "FileTreeModel.h"
#include "FolderSizes.h"
#include "ImageAndTextCell.h"
#include "ListImageCell.h"
#include "PanelLook.h"
#include "TCImageButton.h"
#include "TextImageButton.h"

#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>

namespace {
constexpr int kWidth = 680;
constexpr int kHeight = 470;
}  // namespace

ListFileViewController::ListFileViewController(QWidget* parent) : QWidget(parent) {
  resize(kWidth, kHeight);
  titleLabel_ = PanelLook::label(this, QStringLiteral("Choose the files and folders to copy"),
                                 CommUti::regularFont(15), PanelLook::white(), QRect(24, 18, 500, 22));

  outlineView_ = new CustemOutlineView(this);
  outlineView_->setGeometry(20, 52, kWidth - 40, 340);
  model_ = new FileTreeModel(this);
  outlineView_->setModel(model_);
  outlineView_->setUniformRowHeights(true);
  outlineView_->setIndentation(18);
  outlineView_->setMouseTracking(true);
  // The widths are in model column order; the text cells below derive their title widths from
  // them.
  const int widths[FileTreeModel::kColumnCount] = {64, 210, 100, 220, 40};
  for (int c = 0; c < FileTreeModel::kColumnCount; ++c) outlineView_->setColumnWidth(c, widths[c]);
  outlineView_->header()->setStretchLastSection(true);
  outlineView_->setTreePosition(FileTreeModel::kCheckBox);

  auto* imageCell = new ListImageCell(FileTreeModel::kImageRole, outlineView_);
  outlineView_->setItemDelegateForColumn(FileTreeModel::kCheckBox, imageCell);
  outlineView_->setItemDelegateForColumn(FileTreeModel::kOpenFinder, imageCell);
  for (int column : {int(FileTreeModel::kName), int(FileTreeModel::kSize), int(FileTreeModel::kPath)}) {
    auto* cell = new ImageAndTextCell(outlineView_);
    // For example, the name column gets 210 − 44 = 166 for its title, while the path column, drawn
    // without an icon, gets 220 − 8 = 212.
    const int width = widths[column] - (column == FileTreeModel::kPath ? 8 : 44);
    cell->setWillDisplayCell([column, width](ImageAndTextCell& c, const QModelIndex& i) {
      const QIcon icon = i.data(Qt::DecorationRole).value<QIcon>();
      // The path column never shows an icon; the name and size columns show the node's icon at
      // 24×24 when it has one.
      c.setImage(column != FileTreeModel::kPath && !icon.isNull() ? icon.pixmap(24, 24) : QPixmap());
      c.setTitle(i.data(FileTreeModel::kTitleRole).toString(), 12, float(width));
      c.setColor(column == FileTreeModel::kPath ? getColor(255, 255, 255, 0.6) : getColor(255, 255, 255, 1));
    });
    outlineView_->setItemDelegateForColumn(column, cell);
  }
  connect(outlineView_, &QTreeView::expanded, this, [this](const QModelIndex& i) { outlineViewItemDidExpand(i); });
  connect(outlineView_, &QTreeView::collapsed, this, [this](const QModelIndex& i) { outlineViewItemDidCollapse(i); });
  // A click anywhere selects the row; clicks in the tick and open columns also act on that node.
  connect(outlineView_, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) {
    selectRow(i);
    if (i.column() == FileTreeModel::kCheckBox) changeNodeState(model_->nodeAt(i));
    if (i.column() == FileTreeModel::kOpenFinder) controller_->openFileWithFileNode(model_->nodeAt(i));
  });

  // The tick-all box sits in the list's header, over the tick column.
  selectAllBut_ = new TCImageButton(outlineView_->header());
  selectAllBut_->setGeometry(24, 5, 16, 16);
  selectAllBut_->setButtonEnabled(true);
  setSelectAllImage("checkbox_no");
  connect(selectAllBut_, &QAbstractButton::clicked, this, [this] { setAllSelectOrNoSelect(); });

  refeshButton_ = PanelLook::secondaryButton(this, QStringLiteral("Refresh"), QRect(24, 414, 110, 32));
  cancelButton_ = PanelLook::secondaryButton(this, QStringLiteral("Cancel"), QRect(kWidth - 258, 414, 110, 32));
  doneButton_ = PanelLook::primaryButton(this, QStringLiteral("Done"), QRect(kWidth - 134, 414, 110, 32));
  doneButton_->setImageFromFileNormalName("btn_pril_normal", "btn_pril_press", "btn_pril_hover", "btn_pril_disble");
  connect(refeshButton_, &QAbstractButton::clicked, this, [this] { refreshButtonAction(); });
  connect(cancelButton_, &QAbstractButton::clicked, this, [this] { cancelButtonAction(); });
  connect(doneButton_, &QAbstractButton::clicked, this, [this] { doneButtonAction(); });

  waitView_ = new QWidget(this);
  waitView_->setGeometry(outlineView_->geometry());
  waitView_->setAutoFillBackground(true);
  QPalette pal = waitView_->palette();
  pal.setColor(QPalette::Window, getColor(25, 25, 38, 0.85));
  waitView_->setPalette(pal);
  PanelLook::label(waitView_, QStringLiteral("Counting the size of the selected items…"), CommUti::lightFont(13),
                   PanelLook::white(), QRect(0, 140, waitView_->width(), 20), Qt::AlignCenter);
  loadProView_ = new QProgressBar(waitView_);
  loadProView_->setGeometry((waitView_->width() - 200) / 2, 170, 200, 6);
  loadProView_->setTextVisible(false);
  // A range of 0..0 makes the bar indeterminate, so it shows a busy animation.
  loadProView_->setRange(0, 0);
  waitView_->hide();

  controller_ = new Controller(this);
  controller_->setADelegate(this);
  // A counter exists from the start, so nodesAdded always has one to feed.
  newFolderSizes();
  sortTimer_.setInterval(1000);
  connect(&sortTimer_, &QTimer::timeout, this, [this] { reloadTreeList(); });
}

void ListFileViewController::setSelectAllImage(const char* name) {
  selectAllBut_->setImageFromFileNormalName(name, name, name, name);
}

// Refresh and Done stay disabled until the scan ends. The model gets the new empty array before
// the Controller starts filling it.
void ListFileViewController::getRootNodeListWithPath(const QString& path) {
  refeshButton_->setButtonEnabled(false);
  doneButton_->setButtonEnabled(false);
  searchPath_ = path;
  showDetailPage();
  rootNodeArr_ = makeFileNodeArray();
  model_->setRootArr(rootNodeArr_);
  newFolderSizes();
  controller_->eumeAllRootFileNodeWithRootArr(rootNodeArr_, path, false, false);
  // "Done" waits for the end of the listing, so that it never hands over half a volume.
  selectAllButSt_ = 1;
  setSelectAllImage("checkbox_yes");
}

void ListFileViewController::showDetailPage() {
  isScan_ = true;
  sortTimer_.start();
}

// No scan runs here, so Refresh is enabled at once. A null arr becomes an empty array, because
// later code dereferences rootNodeArr_. Every root is counted for sizes, and the tick-all box is
// derived from the roots.
void ListFileViewController::setArrForListWithArr(const FileNodeArray& arr, const QString& searchPath) {
  searchPath_ = searchPath;
  rootNodeArr_ = arr ? arr : makeFileNodeArray();
  // The controller gets the array before the model does, since root insertions are only accepted
  // when the controller's array is the one the model shows.
  controller_->setARootArr(rootNodeArr_);
  isScan_ = false;
  refeshButton_->setButtonEnabled(true);
  model_->setRootArr(rootNodeArr_);
  restoreExpansion(*rootNodeArr_);
  newFolderSizes();
  folderSizes_->count(*rootNodeArr_);
  changeSelectAllButtonState();
}

// Once a scan's progress reaches 100, the scan ends: Refresh returns, polling stops, and the
// tick-all box and Done are recomputed.
void ListFileViewController::reloadTreeList() {
  // Rows come and go through the model's insertions; ticks are read at the next paint.
  outlineView_->viewport()->update();
  if (isScan_ && controller_->getProgress() >= 100) {
    isScan_ = false;
    refeshButton_->setButtonEnabled(true);
    sortTimer_.stop();
    changeSelectAllButtonState();
  }
}

// Replaces the size counter for a new tree; the new counter passes the nodes whose sizes changed
// to the model.
void ListFileViewController::newFolderSizes() {
  delete folderSizes_;
  folderSizes_ = new FolderSizes([this](const FileNodeList& nodes) { model_->sizesChanged(nodes); }, this);
}

void ListFileViewController::nodesAboutToBeAdded(const FileNodePtr& father, int first, int last) {
  // Only the tree this list shows: a listing into another array is not its rows.
  if (!father && controller_->aRootArr() != model_->rootArr()) return;
  addFather_ = father;
  addFirst_ = first;
  addLast_ = last;
  model_->beginAdd(father, first, last);
}

// endAdd always runs. Sizes are counted only when the father matches the range recorded in
// nodesAboutToBeAdded and that range is still pending, so a repeated call counts nothing.
void ListFileViewController::nodesAdded(const FileNodePtr& father) {
  model_->endAdd();
  if (father != addFather_ || addLast_ < addFirst_) return;
  const FileNodeList& list = father ? father->children : *model_->rootArr();
  // For example, first 3 and last 7 count mid(3, 5), which is five nodes; a list shorter than the
  // range is not counted.
  if (addLast_ < list.size()) folderSizes_->count(list.mid(addFirst_, addLast_ - addFirst_ + 1));
  addFather_.reset();
  addLast_ = -1;
}

void ListFileViewController::nodesAboutToBeRemoved(const FileNodePtr& father, int first, int last) {
  // This uses the same filter as additions: child removals always pass, and root removals pass
  // only when the controller's array is the one shown.
  if (father || controller_->aRootArr() == model_->rootArr()) model_->beginRemove(father, first, last);
}

void ListFileViewController::nodesRemoved(const FileNodePtr&) { model_->endRemove(); }

// Recurses only into expanded nodes, because the children of collapsed ones have no visible rows
// to expand.
void ListFileViewController::restoreExpansion(const FileNodeList& nodes) {
  restoring_ = true;
  for (const FileNodePtr& n : nodes) {
    if (!n->isExpand) continue;
    outlineView_->expand(model_->indexOf(n));
    restoreExpansion(n->children);
  }
  restoring_ = false;
}

// A user expansion records isExpand for later restores. On the first opening it lists the folder;
// once the folder is listed, it pushes the folder's tick state to the children unless that state
// is 2.
void ListFileViewController::outlineViewItemDidExpand(const QModelIndex& index) {
  if (restoring_) return;
  const FileNodePtr node = model_->nodeAt(index);
  if (!node) return;
  selectedRow_ = -1;
  outlineView_->setRowNum(-1);
  node->isExpand = true;
  if (!node->isListed)
    controller_->getNodeListWithFaterNode(node);
  else if (node->state != 2)
    controller_->changeSelectWithNode(node, quint64(node->state));
}

void ListFileViewController::outlineViewItemDidCollapse(const QModelIndex& index) {
  if (restoring_) return;
  const FileNodePtr node = model_->nodeAt(index);
  selectedRow_ = -1;
  outlineView_->setRowNum(-1);
  if (node) node->isExpand = false;
}

void ListFileViewController::selectRow(const QModelIndex& index) {
  selectedRow_ = index.isValid() ? index.row() : -1;
  outlineView_->setRowNum(int(selectedRow_));
  outlineView_->viewport()->update();
}

// Ignored during a scan and for system files. A ticked node (1) becomes 0 and any other state
// becomes 1, applied to its children. The fathers are then updated with the node's state as it
// stands after that call.
void ListFileViewController::changeNodeState(const FileNodePtr& node) {
  if (isScan_ || !node || node->isSystemFile()) return;
  controller_->changeChildrenFilNodeStateWithFileNode(node, node->state == 1 ? 0 : 1);
  controller_->changeFatherNodeSelectStateWithFileNode(node, quint64(node->state));
}

// When every root is ticked (1), this unticks everything; from 0 or 2 it ticks everything.
void ListFileViewController::setAllSelectOrNoSelect() {
  if (isScan_) return;
  changeSelectAllFiles(selectAllButSt_ != 1);
}

void ListFileViewController::changeSelectAllFiles(bool select) {
  controller_->selectAllFileNode(select);
}

// Looks only at the roots. If every root is ticked the state is 1; if any root is not 0 it is 2;
// otherwise it is 0, which includes an empty list. For example, states 1, 1, 0 give 2 ticked of 3
// with some set, so the state is 2. Done is enabled for any state other than 0.
void ListFileViewController::changeSelectAllButtonState() {
  qsizetype ticked = 0;
  bool some = false;
  const FileNodeList empty;
  const FileNodeList& roots = rootNodeArr_ ? *rootNodeArr_ : empty;
  for (const FileNodePtr& n : roots) {
    if (n->state == 1) ++ticked;
    if (n->state != 0) some = true;
  }
  if (!roots.isEmpty() && ticked == roots.size()) {
    selectAllButSt_ = 1;
    setSelectAllImage("checkbox_yes");
  } else if (some) {
    selectAllButSt_ = 2;
    setSelectAllImage("checkbox_election");
  } else {
    selectAllButSt_ = 0;
    setSelectAllImage("checkbox_no");
  }
  doneButton_->setButtonEnabled(selectAllButSt_ != 0);
}

// The counter is made on first use and reused after that; its result returns through
// allCopyFilesSize.
void ListFileViewController::doneButtonAction() {
  doShowLoadView();
  if (detagate_) detagate_->getSelectFilesSize(true);
  if (!getFilesSize_) {
    getFilesSize_ = new GetFilesSize(this);
    getFilesSize_->setDelegate(this);
  }
  getFilesSize_->getAllFilesSizeWithArr(rootNodeArr_ ? *rootNodeArr_ : FileNodeList());
}

void ListFileViewController::allCopyFilesSize(qint64 bytes, qint64 length) {
  doHiddenLoadView();
  if (detagate_) detagate_->closeWindowWithSelect(rootNodeArr_, bytes, length);
}

void ListFileViewController::doShowLoadView() {
  waitView_->show();
  waitView_->raise();
  refeshButton_->setButtonEnabled(false);
  doneButton_->setButtonEnabled(false);
  cancelButton_->hide();
}

void ListFileViewController::doHiddenLoadView() {
  waitView_->hide();
  refeshButton_->setButtonEnabled(true);
  doneButton_->setButtonEnabled(true);
  cancelButton_->show();
}

// Ignored during a scan and before any path is known; otherwise it relists the same path from
// scratch.
void ListFileViewController::refreshButtonAction() {
  if (!isScan_ && !searchPath_.isEmpty()) getRootNodeListWithPath(searchPath_);
}

void ListFileViewController::cancelButtonAction() {
  if (detagate_) detagate_->cancelAndcloseWindow();
}
