/*
 * Holds the confirmation sheet's groups, whose first element is the application, and a flat list
 * of ticked items matched by pointer. Group rows carry internal id 0, and element rows carry their
 * group's row plus one, so `parent()` and `itemAt()` can find the group from any index. `toggle()`
 * changes the ticks only through `tick()` and `untick()`, then announces every row, because one
 * click can change a group's image and its siblings. `tickedGroups()` turns the ticks into what
 * the removal takes. Views see nothing until `setGroups()` is called; `clear()` empties both
 * lists.
 */
#include "UninstallGroupsModel.h"

#include "CommUti.h"
#include "UninstallFs.h"

#include <QSize>

UninstallGroupsModel::UninstallGroupsModel(QObject* parent) : QAbstractItemModel(parent) {}

void UninstallGroupsModel::setGroups(const QList<QList<AMAppItemPtr>>& groups) {
  // Both lists are replaced inside one reset, so views drop every old index before the new groups
  // and ticks are read.
  beginResetModel();
  groups_ = groups;
  ticked_.clear();
  for (const QList<AMAppItemPtr>& g : groups_) {
    // A refused group can never be ticked; a guess starts unticked.
    if (g.isEmpty() || !g.first() || !g.first()->refusal.isEmpty()) continue;
    // The contains check keeps an item that appears in two groups ticked only once.
    for (const AMAppItemPtr& item : g)
      if (item && !item->startsUnticked && !ticked_.contains(item)) ticked_.append(item);
  }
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
  // For example, a group of three with two ticked gives 1, with all three ticked gives 2, and with
  // none ticked gives 0.
  return n == 0 ? 0 : n == groups_[group].size() ? 2 : 1;
}

void UninstallGroupsModel::tick(const AMAppItemPtr& item) {
  if (item && !ticked_.contains(item)) ticked_.append(item);
}

void UninstallGroupsModel::untick(const AMAppItemPtr& item) { ticked_.removeAll(item); }

bool UninstallGroupsModel::isRefused(int group) const {
  return group < 0 || group >= groups_.size() || groups_[group].isEmpty() || !groups_[group].first() ||
         !groups_[group].first()->refusal.isEmpty();
}

void UninstallGroupsModel::toggle(const QModelIndex& index) {
  if (!index.isValid()) return;
  // Element rows name their group by internal id minus one. `isRefused()` also rejects an
  // out-of-range `g`, which is what makes the `groups_[g]` access below sound.
  const int g = isGroup(index) ? index.row() : int(index.internalId()) - 1;
  if (isRefused(g)) return;
  const QList<AMAppItemPtr>& group = groups_[g];
  const AMAppItemPtr app = group.first();
  // A group is one unit: nothing of it goes without its application, and the packages the
  // package manager takes with the application follow it.
  auto setApp = [&](bool on) {
    for (const AMAppItemPtr& item : group) {
      // Ticking the application ticks it and its removed-with packages and leaves other items
      // alone; unticking it unticks everything. For example, with [app, package removed with app,
      // file], unticking app clears all three, and ticking it again ticks app and the package
      // only.
      if (item == app || !item->removedWith.isEmpty()) {
        if (on) tick(item); else untick(item);
      } else if (!on) {
        untick(item);
      }
    }
  };
  if (isGroup(index)) {
    // A group row ticks every element, guesses and removed-with packages included, unless all are
    // already ticked.
    const bool all = groupState(g) == 2;
    for (const AMAppItemPtr& item : group) {
      if (all)
        untick(item);
      else
        tick(item);
    }
  } else {
    const AMAppItemPtr item = itemAt(index);
    if (!item) return;
    if (item == app) {
      setApp(!isTicked(app));
    } else if (item->removedWith.isEmpty()) {
      if (isTicked(item)) {
        untick(item);
      } else {
        tick(item);
        // Ticking an ordinary element also ticks the application, because nothing of a group is
        // removed without it.
        setApp(true);
      }
    }
  }
  changedAll();
}

QList<AMAppGroup> UninstallGroupsModel::tickedGroups() const {
  QList<AMAppGroup> out;
  for (int g = 0; g < groups_.size(); ++g) {
    // A group whose application is unticked contributes nothing, even if some of its other items
    // are ticked. Walking in group order puts the application first.
    if (isRefused(g) || !isTicked(groups_[g].first())) continue;
    AMAppGroup chosen;
    for (const AMAppItemPtr& item : groups_[g])
      if (isTicked(item)) chosen << item;
    out << chosen;
  }
  return out;
}

void UninstallGroupsModel::changedAll() {
  for (int g = 0; g < groups_.size(); ++g) {
    const QModelIndex top = index(g, 0);
    Q_EMIT dataChanged(top, index(g, kColumnCount - 1));
    const int n = int(groups_[g].size());
    // Element rows are addressed under `top`, so the group's index must be built first. An empty
    // group has no element range to announce.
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
    // A group row yields its first element, the application, or null for an empty or out-of-range
    // group.
    if (index.row() >= groups_.size() || groups_[index.row()].isEmpty()) return nullptr;
    return groups_[index.row()].first();
  }
  const int g = int(index.internalId()) - 1;
  if (g < 0 || g >= groups_.size() || index.row() >= groups_[g].size()) return nullptr;
  return groups_[g][index.row()];
}

QString UninstallGroupsModel::packageText(const AMAppItem& item) {
  return item.bundleVersion.isEmpty() ? item.packageName : item.packageName + QLatin1Char(' ') + item.bundleVersion;
}

QString UninstallGroupsModel::groupTitle(const AMAppItem& app) {
  QString title = app.name;
  // Only a Debian package adds its package name and version in brackets.
  if (app.kind == AppKind::DebianPackage) title += QStringLiteral(" (") + packageText(app) + QLatin1Char(')');
  if (!app.refusal.isEmpty()) title += QStringLiteral(" \u2014 cannot be removed");
  return title;
}

QString UninstallGroupsModel::elementTitle(const AMAppItem& item, bool application) {
  if (item.kind == AppKind::DebianPackage) {
    if (!item.removedWith.isEmpty())
      return packageText(item) + QStringLiteral(" \u2014 removed with ") + item.removedWith;
    return packageText(item);
  }
  if (item.kind == AppKind::Flatpak) return item.packageName;
  // `application` is true for row 0 of a group; a shortcut there is marked as a shortcut.
  if (application && item.kind == AppKind::Shortcut)
    return QStringLiteral("Shortcut ") + UninstallFs::shown(item.path);
  return item.path.isEmpty() ? item.name : UninstallFs::shown(item.path);
}

QString UninstallGroupsModel::refusalText() const {
  QStringList lines;
  for (const QList<AMAppItemPtr>& g : groups_)
    if (!g.isEmpty() && g.first() && !g.first()->refusal.isEmpty())
      lines << g.first()->name + QStringLiteral(": ") + g.first()->refusal;
  return lines.join(QLatin1Char('\n'));
}

QString UninstallGroupsModel::columnIdentifier(int column) {
  // The order matches the Column enum: checkbox, name, size.
  static const char* const ids[kColumnCount] = {"CheckBox", "Name", "Size"};
  return column >= 0 && column < kColumnCount ? QString::fromLatin1(ids[column]) : QString();
}

QModelIndex UninstallGroupsModel::index(int row, int column, const QModelIndex& parent) const {
  if (row < 0 || column < 0 || column >= kColumnCount) return {};
  // Top rows get internal id 0, and elements get their group row plus one so that 0 stays free for
  // group rows. For example, element 2 of group 0 gets id 1, and `parent()` maps it back to row 0.
  if (!parent.isValid()) return row < groups_.size() ? createIndex(row, column, quintptr(0)) : QModelIndex();
  if (!isGroup(parent) || parent.row() >= groups_.size() || row >= groups_[parent.row()].size()) return {};
  return createIndex(row, column, quintptr(parent.row() + 1));
}

QModelIndex UninstallGroupsModel::parent(const QModelIndex& child) const {
  if (!child.isValid() || child.internalId() == 0) return {};
  // The parent is always column 0 of the group row, which is the only column that `rowCount()`
  // gives children.
  return createIndex(int(child.internalId()) - 1, 0, quintptr(0));
}

int UninstallGroupsModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return int(groups_.size());
  // Element rows and group cells other than column 0 have no children.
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
  // Every row, including invalid indexes, gets the same fixed height.
  if (role == Qt::SizeHintRole) return QSize(0, kRowHeight);
  if (role == kTickImageRole && index.column() == kCheckBox) {
    static const char* const images[3] = {"checkbox_no", "checkbox_election", "checkbox_yes"};
    // An element is either ticked or not, so only a group row can show the partial image.
    const int state = group ? groupState(index.row()) : (isTicked(item) ? 2 : 0);
    return QString::fromLatin1(images[state]);
  }
  if (role == kTitleRole || role == Qt::ToolTipRole) {
    if (index.column() == kName) {
      if (!item) return QString();
      // Row 0 of a group is its application, which `elementTitle()` words differently.
      if (role == kTitleRole) return group ? groupTitle(*item) : elementTitle(*item, index.row() == 0);
      // Why the removal is refused, else where the item lies.
      return item->refusal.isEmpty() ? (item->path.isEmpty() ? item->packageName : UninstallFs::shown(item->path))
                                     : item->refusal;
    }
    // A group row shows the sum of its elements' sizes; an element shows its own size text as it
    // stands.
    if (index.column() == kSize) return group ? groupSizeText(index.row()) : (item ? item->size : QString());
  }
  return {};
}

QVariant UninstallGroupsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Only the horizontal display role is answered; the checkbox column gets an empty title.
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  if (section == kName) return QStringLiteral("Name");
  if (section == kSize) return QStringLiteral("Size");
  return QString();
}
