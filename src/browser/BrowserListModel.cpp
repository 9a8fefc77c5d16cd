/*
 * Shows BrowerObj rows in one of two shapes fixed at construction: browsers with two columns, or
 * items with three. setObjects swaps the whole list through a model reset, and refresh repaints
 * every cell after objects changed in place. data serves the tick image, the titles and tool tips,
 * and the icons. Browser icons are built once per icon value and kept in icons_.
 */
#include "BrowserListModel.h"

#include "Images.h"

#include <QPixmap>

BrowserListModel::BrowserListModel(bool browsers, QObject* parent) : QAbstractTableModel(parent), browsers_(browsers) {}

void BrowserListModel::setObjects(const QList<BrowerObjPtr>& objects) {
  beginResetModel();
  objects_ = objects;
  endResetModel();
}

void BrowserListModel::refresh() {
  // An empty list emits nothing, since index(-1, …) would be invalid.
  if (!objects_.isEmpty()) Q_EMIT dataChanged(index(0, 0), index(int(objects_.size()) - 1, columnCount() - 1));
}

QString BrowserListModel::checkImage(int state) {
  static const char* const images[3] = {"checkbox_no", "checkbox_yes", "checkbox_election"};
  // A state outside 0–2 shows the unticked image.
  return QString::fromLatin1(images[state >= 0 && state <= 2 ? state : 0]);
}

QIcon BrowserListModel::browserIcon(const QString& iconValue, const QByteArray& fileBytes) {
  QIcon icon;
  // An absolute path uses only the bytes the scan read, never the file. Missing or undecodable
  // bytes, like an unknown theme name, fall back to "ic_internet".
  if (iconValue.startsWith('/')) {
    QPixmap image;
    if (!fileBytes.isEmpty() && image.loadFromData(fileBytes)) icon = QIcon(image);
  } else if (!iconValue.isEmpty()) {
    icon = QIcon::fromTheme(iconValue);
  }
  return icon.isNull() ? Images::icon(QStringLiteral("ic_internet")) : icon;
}

int BrowserListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(objects_.size());
}

int BrowserListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : browsers_ ? 2 : 3; }

QVariant BrowserListModel::data(const QModelIndex& index, int role) const {
  const BrowerObjPtr o = object(index.row());
  if (!o) return {};
  // Items show ticked for any nonzero state, so an item with 2 shows checkbox_yes; only browsers
  // show the third image.
  if (role == kImageRole && index.column() == kSelect) return checkImage(browsers_ || o->isSelect == 0 ? o->isSelect : 1);
  // Why an item is left alone or was not cleaned: the size column only has room for a word.
  if (role == Qt::ToolTipRole && !browsers_ && !o->leftAloneWhy.isEmpty()) return o->leftAloneWhy;
  if (role == kTitleRole || role == Qt::ToolTipRole) {
    // A browser's ".app" becomes a space in both its title and tool tip.
    if (index.column() == kName) return browsers_ ? QString(o->name).replace(QLatin1String(".app"), QLatin1String(" ")) : o->name;
    if (index.column() == kSize) return o->size;
  }
  if (role == kIconRole && index.column() == kName) {
    if (!browsers_) return Images::pixmap(o->iconImage, QSize(16, 16));
    auto it = icons_.find(o->iconImage);
    // The cache is keyed on the icon value alone, so browsers sharing a value share the icon built
    // first.
    if (it == icons_.end()) it = icons_.insert(o->iconImage, browserIcon(o->iconImage, o->iconBytes));
    return it->pixmap(32, 32);
  }
  return {};
}
