#pragma once
#include "FileObj.h"

#include <QAbstractTableModel>

// The shredder list as a table: one row per item of the screen's list, in display order.
// Columns by identifier: "CheckBox", "name", "path", "size", "type", "search".
class FileEraserListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Column { kCheckBox, kName, kPath, kSize, kType, kSearch, kColumnCount };
  // The image a button column draws.
  static constexpr int kImageRole = Qt::UserRole + 1;
  // The text a text column's cell draws as its title (the cells draw no display text of their own).
  static constexpr int kTitleRole = Qt::UserRole + 2;

  explicit FileEraserListModel(QObject* parent = nullptr);
  void setItems(const FileObjList& items);
  const FileObjList& items() const { return items_; }
  FileObjPtr item(int row) const { return row >= 0 && row < items_.size() ? items_[row] : nullptr; }
  // Repaints every row after the items changed in place (ticks, results).
  void refresh();

  static QString columnIdentifier(int column);
  // "--" for a folder, else the size in decimal units ("%.0f byte", "%.2f KB" …).
  static QString sizeText(const FileObj& item);
  static QString byteToSizeWithByte(uint64_t bytes);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  FileObjList items_;
};
