#include "UninstallGroupsModel.h"

#include "CommUti.h"

#include <QSize>

UninstallGroupsModel::UninstallGroupsModel(QObject* parent) : QAbstractItemModel(parent) {}

void UninstallGroupsModel::setGroups(const QList<QList<AMAppItemPtr>>& groups) {
  beginResetModel();
  groups_ = groups;
  ticked_.clear();
  for (const QList<AMAppItemPtr>& g : groups_)
    for (const AMAppItemPtr& item : g)
      if (item && !ticked_.contains(item)) ticked_.append(item);
  endResetModel();
}

void UninstallGroupsModel::clear() {
  beginResetModel();
  groups_.clear();
  ticked_.clear();
  endResetModel();
}

bool UninstallGroupsModel::isTicked(const AMAppItemPtr& item) const { return ticked_.contains(item); }

int UninstallGroupsModel::groupState(int group) const {
  if (group < 0 || group >= groups_.size() || groups_[group].isEmpty()) return 0;
  int n = 0;
  for (const AMAppItemPtr& item : groups_[group])
    if (isTicked(item)) ++n;
  return n == 0 ? 0 : n == groups_[group].size() ? 2 : 1;
}

void UninstallGroupsModel::tick(const AMAppItemPtr& item) {
  if (item && !ticked_.contains(item)) ticked_.append(item);
}

void UninstallGroupsModel::untick(const AMAppItemPtr& item) { ticked_.removeAll(item); }

void UninstallGroupsModel::toggle(const QModelIndex& index) {
  if (!index.isValid()) return;
  if (isGroup(index)) {
    const int g = index.row();
    if (g >= groups_.size()) return;
    const bool all = groupState(g) == 2;
    for (const AMAppItemPtr& item : groups_[g]) {
      if (all)
        untick(item);
      else
        tick(item);
    }
  } else {
    const AMAppItemPtr item = itemAt(index);
    if (isTicked(item))
      untick(item);
    else
      tick(item);
  }
  changedAll();
}

void UninstallGroupsModel::changedAll() {
  for (int g = 0; g < groups_.size(); ++g) {
    const QModelIndex top = index(g, 0);
    Q_EMIT dataChanged(top, index(g, kColumnCount - 1));
    const int n = int(groups_[g].size());
    if (n > 0) Q_EMIT dataChanged(index(0, 0, top), index(n - 1, kColumnCount - 1, top));
  }
}

QString UninstallGroupsModel::groupSizeText(int group) const {
  uint64_t sum = 0;
  if (group >= 0 && group < groups_.size())
    for (const AMAppItemPtr& item : groups_[group])
      if (item) sum += CommUti::volSpaceFromString(item->size);
  return CommUti::convertVolSpace(sum);
}

AMAppItemPtr UninstallGroupsModel::itemAt(const QModelIndex& index) const {
  if (!index.isValid()) return nullptr;
  if (isGroup(index)) {
    if (index.row() >= groups_.size() || groups_[index.row()].isEmpty()) return nullptr;
    return groups_[index.row()].first();
  }
  const int g = int(index.internalId()) - 1;
  if (g < 0 || g >= groups_.size() || index.row() >= groups_[g].size()) return nullptr;
  return groups_[g][index.row()];
}

QString UninstallGroupsModel::columnIdentifier(int column) {
  static const char* const ids[kColumnCount] = {"CheckBox", "Name", "Size"};
  return column >= 0 && column < kColumnCount ? QString::fromLatin1(ids[column]) : QString();
}

QModelIndex UninstallGroupsModel::index(int row, int column, const QModelIndex& parent) const {
  if (row < 0 || column < 0 || column >= kColumnCount) return {};
  if (!parent.isValid()) return row < groups_.size() ? createIndex(row, column, quintptr(0)) : QModelIndex();
  if (!isGroup(parent) || parent.row() >= groups_.size() || row >= groups_[parent.row()].size()) return {};
  return createIndex(row, column, quintptr(parent.row() + 1));
}

QModelIndex UninstallGroupsModel::parent(const QModelIndex& child) const {
  if (!child.isValid() || child.internalId() == 0) return {};
  return createIndex(int(child.internalId()) - 1, 0, quintptr(0));
}

int UninstallGroupsModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return int(groups_.size());
  if (parent.column() != 0 || !isGroup(parent) || parent.row() >= groups_.size()) return 0;
  return int(groups_[parent.row()].size());
}

int UninstallGroupsModel::columnCount(const QModelIndex&) const { return kColumnCount; }

bool UninstallGroupsModel::hasChildren(const QModelIndex& parent) const {
  if (!parent.isValid()) return !groups_.isEmpty();
  return isGroup(parent) && parent.column() == 0 && parent.row() < groups_.size() && !groups_[parent.row()].isEmpty();
}

QVariant UninstallGroupsModel::data(const QModelIndex& index, int role) const {
  const AMAppItemPtr item = itemAt(index);
  const bool group = isGroup(index);
  if (role == Qt::SizeHintRole) return QSize(0, kRowHeight);
  if (role == kTickImageRole && index.column() == kCheckBox) {
    static const char* const images[3] = {"checkbox_no", "checkbox_election", "checkbox_yes"};
    const int state = group ? groupState(index.row()) : (isTicked(item) ? 2 : 0);
    return QString::fromLatin1(images[state]);
  }
  if (role == kTitleRole || role == Qt::ToolTipRole) {
    if (index.column() == kName) {
      if (!item) return QString();
      if (role == kTitleRole) return item->name;
      // Why the package manager would refuse this removal, else where the item lies.
      return item->refusal.isEmpty() ? (item->path.isEmpty() ? item->packageName : item->path) : item->refusal;
    }
    if (index.column() == kSize) return group ? groupSizeText(index.row()) : (item ? item->size : QString());
  }
  return {};
}

QVariant UninstallGroupsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  if (section == kName) return QStringLiteral("Name");
  if (section == kSize) return QStringLiteral("Size");
  return QString();
}
