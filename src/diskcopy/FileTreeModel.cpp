/*
 * Presents the tick tree to a Qt view. Each index carries a raw pointer to the father whose
 * children list holds its row, or null for the root array, so index, parent and rowCount find rows
 * by looking in that list. Row changes reported by a listing become insert and remove
 * announcements only when the father is visible to the view. Each begin/end pair shares a flag, so
 * the end call matches its begin. Cells read node fields afresh on every request.
 */
#include "FileTreeModel.h"

#include "PublicUtilities.h"

#include <QFileIconProvider>
#include <QIcon>
#include <QSize>

FileTreeModel::FileTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

void FileTreeModel::setRootArr(const FileNodeArray& arr) {
  beginResetModel();
  root_ = arr;
  endResetModel();
}

void FileTreeModel::reset() {
  beginResetModel();
  endResetModel();
}

// A null father stands for the root array, which is shown whenever a root is set. Any other father
// needs a valid index and must be expandable. rowCount reports no rows under anything else, so
// announcing rows there would contradict it.
bool FileTreeModel::shown(const FileNodePtr& father, QModelIndex* index) const {
  if (!root_) return false;
  if (!father) {
    *index = QModelIndex();
    return true;
  }
  *index = indexOf(father);
  return index->isValid() && isExpandable(*father);
}

void FileTreeModel::sizesChanged(const FileNodeList& nodes) {
  for (const FileNodePtr& n : nodes) {
    const QModelIndex at = indexOf(n, kSize);
    // Only the size cell's title and tooltip are refreshed. A node with no index in its father's
    // list is skipped.
    if (at.isValid()) Q_EMIT dataChanged(at, at, {kTitleRole, Qt::ToolTipRole});
  }
}

void FileTreeModel::beginAdd(const FileNodePtr& father, int first, int last) {
  QModelIndex at;
  // The result is kept so that endAdd calls endInsertRows exactly when beginInsertRows was called.
  // Calls must pair up and not nest.
  adding_ = shown(father, &at);
  if (adding_) beginInsertRows(at, first, last);
}

void FileTreeModel::endAdd() {
  if (adding_) endInsertRows();
  adding_ = false;
}

void FileTreeModel::beginRemove(const FileNodePtr& father, int first, int last) {
  QModelIndex at;
  removing_ = shown(father, &at);
  if (removing_) beginRemoveRows(at, first, last);
}

void FileTreeModel::endRemove() {
  if (removing_) endRemoveRows();
  removing_ = false;
}

// A null father selects the root array. With no root set there is no list at all.
const FileNodeList* FileTreeModel::listOf(const FileNode* father) const {
  if (father) return &father->children;
  return root_ ? root_.get() : nullptr;
}

FileNodePtr FileTreeModel::nodeAt(const QModelIndex& index) const {
  if (!index.isValid()) return {};
  const FileNodeList* list = listOf(static_cast<const FileNode*>(index.internalPointer()));
  if (!list || index.row() < 0 || index.row() >= list->size()) return {};
  return list->at(index.row());
}

// The view asks for every row at each layout of 100,000 rows: no reference counting on this path.
const FileNode* FileTreeModel::rawNodeAt(const QModelIndex& index) const {
  if (!index.isValid()) return nullptr;
  const FileNodeList* list = listOf(static_cast<const FileNode*>(index.internalPointer()));
  if (!list || index.row() < 0 || index.row() >= list->size()) return nullptr;
  return list->at(index.row()).get();
}

QModelIndex FileTreeModel::indexOf(const FileNodePtr& node, int column) const {
  if (!node) return {};
  const FileNodePtr father = node->fatherNode();
  const FileNodeList* list = listOf(father.get());
  // The listing's hint spares a search through a folder of many thousand entries.
  const qsizetype hint = node->rowHint;
  // Example: a node with rowHint 7, sitting at position 7 of a list of 10, resolves to row 7
  // directly. A stale or unset hint falls back to a linear search. A node missing from the list
  // gives an invalid index.
  const qsizetype row = !list ? -1 : hint >= 0 && hint < list->size() && list->at(hint) == node ? hint : list->indexOf(node);
  if (row < 0) return {};
  // The internal pointer is the father, matching what index() creates for the same row.
  return createIndex(int(row), column, father.get());
}

bool FileTreeModel::isExpandable(const FileNode& node) {
  // Folders named like bundles stay closed and show as leaves.
  return node.isDirectory && !node.name.endsWith(QLatin1String(".app")) &&
         !node.name.endsWith(QLatin1String(".framework"));
}

QString FileTreeModel::checkBoxImage(const FileNode& node) {
  // System items are tested first, so their tick state is never drawn.
  if (node.isSystemFile()) return {};
  if (node.state == 1) return QStringLiteral("checkbox_yes");
  if (node.state == 2) return QStringLiteral("checkbox_election");
  return QStringLiteral("checkbox_no");
}

QModelIndex FileTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (column < 0 || column >= kColumnCount) return {};
  const FileNode* father = rawNodeAt(parent);
  // A parent index that no longer resolves to a node yields no child, rather than falling back to
  // the root list.
  if (parent.isValid() && !father) return {};
  const FileNodeList* list = listOf(father);
  if (!list || row < 0 || row >= list->size()) return {};
  // The index keeps its father, whose children list holds it.
  return createIndex(row, column, father);
}

QModelIndex FileTreeModel::parent(const QModelIndex& child) const {
  if (!child.isValid() || !child.internalPointer()) return {};
  const auto* father = static_cast<const FileNode*>(child.internalPointer());
  // The father's own index is looked up in the grandfather's list. shared_from_this works here
  // because every node is made through create and held by a shared pointer.
  return indexOf(const_cast<FileNode*>(father)->shared_from_this());
}

int FileTreeModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() && parent.column() != 0) return 0;
  const FileNode* father = rawNodeAt(parent);
  // Only column 0 has children. A node that is not expandable reports none, even when it holds
  // listed children.
  if (parent.isValid() && (!father || !isExpandable(*father))) return 0;
  const FileNodeList* list = listOf(father);
  return list ? int(list->size()) : 0;
}

int FileTreeModel::columnCount(const QModelIndex&) const { return kColumnCount; }

bool FileTreeModel::hasChildren(const QModelIndex& parent) const {
  if (!parent.isValid()) return root_ && !root_->isEmpty();
  const FileNode* n = rawNodeAt(parent);
  // Unlisted folders show their triangle; opening them lists them.
  return n && parent.column() == 0 && isExpandable(*n) && (!n->isListed || !n->children.isEmpty());
}

QVariant FileTreeModel::data(const QModelIndex& index, int role) const {
  // A shared reference keeps the node alive while the value is built.
  const FileNodePtr n = nodeAt(index);
  if (!n) return {};
  switch (role) {
    case kImageRole:
      if (index.column() == kCheckBox) return checkBoxImage(*n);
      if (index.column() == kOpenFinder) return QStringLiteral("ic_search");
      return {};
    case kTitleRole:
    case Qt::ToolTipRole:
      if (index.column() == kName) return n->displayName();
      if (index.column() == kSize) {
        if (!n->isDirectory) return PublicUtilities::convertVolSpace(n->size);
        // A folder shows "-" while folderSize is still -1, that is, until its count arrives.
        return n->folderSize < 0 ? QStringLiteral("-") : PublicUtilities::convertVolSpace(quint64(n->folderSize));
      }
      if (index.column() == kPath) return n->path;
      return {};
    case Qt::SizeHintRole:
      return QSize(-1, 40);
    case Qt::DecorationRole:
      if (index.column() == kName) {
        // The provider is built once, on first use. Only the two generic icons are asked of it, so
        // every folder looks alike and every file looks alike.
        static QFileIconProvider provider;
        return provider.icon(n->isDirectory ? QAbstractFileIconProvider::Folder : QAbstractFileIconProvider::File);
      }
      return {};
    default:
      return {};
  }
}

QVariant FileTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case kName: return QStringLiteral("Name");
    case kSize: return QStringLiteral("Size");
    case kPath: return QStringLiteral("Path");
    default: return QString();
  }
}

Qt::ItemFlags FileTreeModel::flags(const QModelIndex& index) const {
  // No item is marked checkable or editable, so the view offers no built-in checkbox or editor.
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
