#pragma once
#include "VolumeObj.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

// The rows of every volume list (the wipe, format and disk-tool tables, the drive picker). A list
// holds still while volumes come and go: a new scan is merged into the rows, not swapped in, so a
// volume that appears takes a new row at the end, one that has gone takes its row away, and every
// other volume keeps its place, whatever order the scan found them in. Rows are inserted and
// removed as such, never reset, so a view's current row (the keyboard focus) and any persistent
// index stay on their volume. Volumes are told apart by volumePath (the device node, or the mount
// path in the picker). The model carries no display data: the lists' cells draw the records.
class VolumeListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit VolumeListModel(int columns, QObject* parent = nullptr);

  const QList<VolumeObj>& volumes() const { return volumes_; }
  // The row of the volume with that volumePath; -1 when it is not listed (or the path is empty).
  int rowOf(const QString& volumePath) const;
  // Takes in a scan: records of volumes already listed are updated where they are, volumes no
  // longer scanned are removed, new ones are appended in the order the scan gives them.
  void merge(const QList<VolumeObj>& scanned);
  // Replaces the listed record of v's volume with v, in its row; false when it is not listed.
  bool updateRecord(const VolumeObj& v);

  // The column titles the header shows.
  void setHeaderLabels(const QStringList& labels) { headers_ = labels; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  int columns_;
  QStringList headers_;
  QList<VolumeObj> volumes_;
};
