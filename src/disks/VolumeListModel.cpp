/*
 * Keeps a table of volume records told apart by volumePath and updates it from scans without a
 * model reset. merge pairs listed rows with scanned records, removes unpaired rows, refreshes kept
 * ones in place and appends the rest; rowOf and updateRecord find and replace one row. data
 * returns an empty value for every cell; only headers carry text.
 */
#include "VolumeListModel.h"

#include <vector>

VolumeListModel::VolumeListModel(int columns, QObject* parent) : QAbstractTableModel(parent), columns_(columns) {}

int VolumeListModel::rowOf(const QString& volumePath) const {
  if (volumePath.isEmpty()) return -1;
  for (qsizetype i = 0; i < volumes_.size(); ++i)
    if (volumes_[i].volumePath == volumePath) return int(i);
  return -1;
}

void VolumeListModel::merge(const QList<VolumeObj>& scanned) {
  // Each listed row is paired with the first scanned record of the same volume not paired yet, so
  // even two records that share a path keep one row each.
  std::vector<qsizetype> pairedWith(size_t(volumes_.size()), -1);
  std::vector<bool> taken(size_t(scanned.size()), false);
  // E.g. listed [A, B, C] and scanned [C, D, A]: A pairs with scanned 2, C with scanned 0, B with
  // nothing; B is removed, A and C are refreshed, D is appended.
  for (qsizetype row = 0; row < volumes_.size(); ++row) {
    for (qsizetype j = 0; j < scanned.size(); ++j) {
      if (taken[size_t(j)] || scanned[j].volumePath != volumes_[row].volumePath) continue;
      taken[size_t(j)] = true;
      pairedWith[size_t(row)] = j;
      break;
    }
  }
  // Gone volumes leave from the bottom up, so the rows still to look at keep their numbers.
  for (qsizetype row = volumes_.size() - 1; row >= 0; --row) {
    if (pairedWith[size_t(row)] >= 0) continue;
    beginRemoveRows({}, int(row), int(row));
    volumes_.removeAt(row);
    // pairedWith shrinks with volumes_ so its positions keep matching rows.
    pairedWith.erase(pairedWith.begin() + row);
    endRemoveRows();
  }
  for (qsizetype row = 0; row < volumes_.size(); ++row) volumes_[row] = scanned[pairedWith[size_t(row)]];
  // One dataChanged covers every kept row, since any of them may now hold a newer record.
  if (!volumes_.isEmpty()) Q_EMIT dataChanged(index(0, 0), index(int(volumes_.size()) - 1, columns_ - 1));
  QList<VolumeObj> added;
  for (qsizetype j = 0; j < scanned.size(); ++j)
    if (!taken[size_t(j)]) added << scanned[j];
  if (added.isEmpty()) return;
  const int first = int(volumes_.size());
  // New volumes go after the kept rows, in the order the scan gave them.
  beginInsertRows({}, first, first + int(added.size()) - 1);
  volumes_ << added;
  endInsertRows();
}

bool VolumeListModel::updateRecord(const VolumeObj& v) {
  // With two rows of the same path, only the first one found is replaced.
  const int row = rowOf(v.volumePath);
  if (row < 0) return false;
  volumes_[row] = v;
  Q_EMIT dataChanged(index(row, 0), index(row, columns_ - 1));
  return true;
}

int VolumeListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(volumes_.size()); }

int VolumeListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columns_; }

QVariant VolumeListModel::data(const QModelIndex&, int) const { return {}; }

QVariant VolumeListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Anything but a horizontal display header within the set labels gives an empty value.
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= headers_.size()) return {};
  return headers_[section];
}
