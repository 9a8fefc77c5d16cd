/*
 * Serves the uninstaller's list of application items to a Qt table view. setItems swaps the whole
 * list under a model reset, while refresh and refreshRow only announce that existing rows changed
 * in place. Cells give no display text: only a tooltip and, for the trash column, an image name
 * under kImageRole. Header titles come from headerData, and the app-name title can be set at run
 * time.
 */
#include "UninstallListModel.h"

#include "UninstallFs.h"

UninstallListModel::UninstallListModel(QObject* parent) : QAbstractTableModel(parent) {}

void UninstallListModel::setItems(const QList<AMAppItemPtr>& items) {
  beginResetModel();
  items_ = items;
  endResetModel();
}

void UninstallListModel::refresh() {
  // The guard is needed because an empty list would make the end row -1, an invalid index. With
  // three items the range runs from (0,0) to (2,4).
  if (!items_.isEmpty()) Q_EMIT dataChanged(index(0, 0), index(int(items_.size()) - 1, kColumnCount - 1));
}

void UninstallListModel::refreshRow(int row) {
  if (row >= 0 && row < items_.size()) Q_EMIT dataChanged(index(row, 0), index(row, kColumnCount - 1));
}

void UninstallListModel::setAppNameTitle(const QString& title) {
  appNameTitle_ = title;
  // Only the app-name section changed, so only that one header section is announced.
  Q_EMIT headerDataChanged(Qt::Horizontal, kAppName, kAppName);
}

QString UninstallListModel::columnIdentifier(int column) {
  static const char* const ids[kColumnCount] = {"CheckBox", "appname", "version", "Size", "uninstall"};
  // Columns out of range, kColumnCount itself included, give an empty string.
  return column >= 0 && column < kColumnCount ? QString::fromLatin1(ids[column]) : QString();
}

int UninstallListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(items_.size()); }

int UninstallListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QVariant UninstallListModel::data(const QModelIndex& index, int role) const {
  // item() returns null for rows outside the list, so an index that outlived a reset yields an
  // empty variant.
  const AMAppItemPtr it = item(index.row());
  if (!it) return {};
  if (role == kImageRole) return index.column() == kUninstall ? QStringLiteral("ic_trash") : QString();
  if (role != Qt::ToolTipRole) return {};
  if (index.column() == kAppName) return UninstallFs::shown(it->path);
  if (index.column() == kVersion) return it->bundleVersion.isEmpty() ? QVariant() : QVariant(it->bundleVersion);
  if (index.column() == kUninstall) return QStringLiteral("Uninstall");
  return {};
}

QVariant UninstallListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return {};
  if (role == Qt::DisplayRole) {
    switch (section) {
      case kAppName:
        return appNameTitle_;
      case kVersion:
        return QStringLiteral("Version");
      case kSize:
        return QStringLiteral("Size");
      default:
        return QString();
    }
  }
  return {};
}
