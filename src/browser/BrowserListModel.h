#pragma once
#include "BrowerObj.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>

// One of the cleaner's lists as a table: the browsers (columns "FSelect", "FName") or the items
// of one browser ("SSelect", "SName", "SSize").
class BrowserListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Column { kSelect, kName, kSize };
  static constexpr int kImageRole = Qt::UserRole + 1;  // the check box's image name
  static constexpr int kTitleRole = Qt::UserRole + 2;  // what the text cell draws
  static constexpr int kIconRole = Qt::UserRole + 3;   // the row's image (QPixmap)

  BrowserListModel(bool browsers, QObject* parent = nullptr);
  void setObjects(const QList<BrowerObjPtr>& objects);
  BrowerObjPtr object(int row) const { return row >= 0 && row < objects_.size() ? objects_[row] : nullptr; }
  // Repaints every row after the objects changed in place.
  void refresh();
  static QString checkImage(int state);
  // A browser's icon from its desktop entry's Icon value: a theme name, or for a file the bytes the
  // scan read from it (the file itself is never opened here); else ours.
  static QIcon browserIcon(const QString& iconValue, const QByteArray& fileBytes);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  bool browsers_;
  QList<BrowerObjPtr> objects_;
  mutable QHash<QString, QIcon> icons_;
};
