#pragma once
#include "AMAppItem.h"

#include <QAbstractTableModel>

// The uninstaller's list: the rows shown now, in display order. Columns by identifier:
// "CheckBox", "appname", "version", "Size" (index 3), "uninstall". The cells draw everything;
// the model gives the rows and the header titles.
class UninstallListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Column { kCheckBox, kAppName, kVersion, kSize, kUninstall, kColumnCount };
  // The image the trash column draws.
  static constexpr int kImageRole = Qt::UserRole + 1;

  explicit UninstallListModel(QObject* parent = nullptr);
  void setItems(const QList<AMAppItemPtr>& items);
  const QList<AMAppItemPtr>& items() const { return items_; }
  AMAppItemPtr item(int row) const { return row >= 0 && row < items_.size() ? items_[row] : nullptr; }
  int rowOf(const AMAppItemPtr& item) const { return int(items_.indexOf(item)); }
  // Repaints the rows after their items changed in place.
  void refresh();
  void refreshRow(int row);

  void setAppNameTitle(const QString& title);
  QString appNameTitle() const { return appNameTitle_; }

  static QString columnIdentifier(int column);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  QList<AMAppItemPtr> items_;
  QString appNameTitle_;
};
