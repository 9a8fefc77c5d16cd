/*
 * Serves the screen's list as a flat table of shared item pointers, looked up by row through the
 * bounds-checked item(). Text comes under kTitleRole and the tooltip role, the name column's icon
 * under the decoration role, and button images under kImageRole. setItems resets the whole model,
 * and refresh signals every cell changed after items were edited in place.
 */
#include "FileEraserListModel.h"

#include "NativeName.h"


FileEraserListModel::FileEraserListModel(QObject* parent) : QAbstractTableModel(parent) {}

void FileEraserListModel::setItems(const FileObjList& items) {
  beginResetModel();
  items_ = items;
  endResetModel();
}

void FileEraserListModel::refresh() {
  // An empty list must emit nothing: index(-1, …) would be invalid.
  if (!items_.isEmpty()) Q_EMIT dataChanged(index(0, 0), index(int(items_.size()) - 1, kColumnCount - 1));
}

QString FileEraserListModel::columnIdentifier(int column) {
  static const char* const ids[kColumnCount] = {"CheckBox", "name", "path", "size", "type", "search"};
  // Out-of-range columns give an empty string.
  return column >= 0 && column < kColumnCount ? QString::fromLatin1(ids[column]) : QString();
}

QString FileEraserListModel::byteToSizeWithByte(uint64_t bytes) {
  const double b = double(bytes);
  auto fmt = [](double v, const char* unit) { return QString::asprintf("%.2f %s", v, unit); };
  if (bytes < 1000) return QString::asprintf("%.0f byte", b);
  if (bytes <= 999999ULL) return fmt(b / 1000, "KB");
  if (bytes <= 999999999ULL) return fmt(b / 1000000, "MB");
  if (bytes > 999999999999ULL) return fmt(b / 1e12, "TB");
  return fmt(b / 1e9, "GB");
}

QString FileEraserListModel::sizeText(const FileObj& item) {
  // A negative size is shown as 0 byte.
  return item.isDir ? QStringLiteral("--") : byteToSizeWithByte(uint64_t(qMax<qint64>(0, item.size)));
}

int FileEraserListModel::rowCount(const QModelIndex& parent) const {
  // Flat table: no row has children.
  return parent.isValid() ? 0 : int(items_.size());
}

int FileEraserListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QVariant FileEraserListModel::data(const QModelIndex& index, int role) const {
  // An invalid index has row -1, so item() returns null and every role is empty.
  const FileObjPtr f = item(index.row());
  if (!f) return {};
  if (role == kTitleRole || role == Qt::ToolTipRole) {
    switch (index.column()) {
      case kName: return NativeName::shown(f->name);
      case kPath: return NativeName::shown(f->url);
      case kSize: return sizeText(*f);
      case kType: return NativeName::shown(f->type);
      default: return {};
    }
  }
  if (role == Qt::DecorationRole && index.column() == kName) return f->icon;
  if (role == kImageRole) {
    if (index.column() == kCheckBox) return f->isSelect ? QStringLiteral("checkbox_yes") : QStringLiteral("checkbox_no");
    if (index.column() == kSearch) return QStringLiteral("ic_search");
  }
  return {};
}

QVariant FileEraserListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case kName: return QStringLiteral("Name");
    case kPath: return QStringLiteral("Path");
    case kSize: return QStringLiteral("Size");
    case kType: return QStringLiteral("Type");
    default: return QString();
  }
}
