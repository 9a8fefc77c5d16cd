/*
 * Lists one folder's entries into a four-column table model without blocking the model's thread.
 * startListing clears the rows, bumps a generation counter and swaps in a fresh stop flag, then a
 * QtConcurrent job reads the folder, drops hidden entries or files as set, sorts with orderOf and
 * posts ever larger batches back through invokeMethod. There deliver appends them, unless a newer
 * generation has replaced that job. sort either lists again or sorts a copy in the background, and
 * applyOrder then moves the rows and the persistent indexes. The destructor stops and waits for
 * every job, since each one captures this.
 */
#include "FolderListModel.h"

#include "NativeName.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileIconProvider>
#include <QLocale>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <numeric>

namespace {
// Batch sizes double from the first to the largest: 256, 512, 1024, 2048, 4096, then 8192 each.
// The first rows appear soon, and later batches need fewer row inserts.
constexpr size_t kFirstBatch = 256;
constexpr size_t kLargestBatch = 8192;

// The part of a name after its last dot; empty without a dot.
QString suffixOf(const QString& name) {
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  // For example, "a.tar.gz" gives "gz", and ".bashrc" gives "bashrc" because a dot at 0 still
  // counts. "a." gives an empty suffix.
  return dot < 0 ? QString() : name.mid(dot + 1);
}

// The order of two entries by a column, the name breaking ties; suffixes are worked out once per
// entry beforehand, as a sort of 100,000 names compares each many times.
bool lessThan(const FolderEntries::Entry& a, const FolderEntries::Entry& b, const QString& suffixA,
              const QString& suffixB, int column) {
  switch (column) {
    case FolderListModel::kSize:
      if (a.size != b.size) return a.size < b.size;
      break;
    case FolderListModel::kModified:
      if (a.modified != b.modified) return a.modified < b.modified;
      break;
    case FolderListModel::kKind: {
      const int c = suffixA.compare(suffixB, Qt::CaseInsensitive);
      if (c != 0) return c < 0;
      break;
    }
    default:
      break;
  }
  const int c = a.name.compare(b.name, Qt::CaseInsensitive);
  // The case-sensitive fallback gives names that differ only in case, such as "a" and "A", a fixed
  // order.
  return c != 0 ? c < 0 : a.name < b.name;
}
}  // namespace

FolderListModel::FolderListModel(QObject* parent) : QAbstractTableModel(parent) {}

// The flag is raised first so that running jobs end their batch loops early. The wait is needed
// because the jobs capture this.
FolderListModel::~FolderListModel() {
  *stop_ = true;
  for (QFuture<void>& f : jobs_) f.waitForFinished();
}

std::vector<int> FolderListModel::orderOf(const std::vector<Entry>& rows, int column, Qt::SortOrder order) {
  std::vector<int> out(rows.size());
  std::iota(out.begin(), out.end(), 0);
  // Suffixes are computed only for the Kind column; every other column reads the shared empty
  // string.
  std::vector<QString> suffixes(column == kKind ? rows.size() : 0);
  for (size_t i = 0; i < suffixes.size(); ++i) suffixes[i] = suffixOf(rows[i].name);
  const QString none;
  auto suffix = [&](int row) -> const QString& { return suffixes.empty() ? none : suffixes[size_t(row)]; };
  std::stable_sort(out.begin(), out.end(), [&](int x, int y) {
    const Entry& a = rows[size_t(x)];
    const Entry& b = rows[size_t(y)];
    // Folders come first in both orders, because this test sits outside the swap for descending
    // order.
    if (a.isDirectory != b.isDirectory) return a.isDirectory;
    // Descending swaps the arguments, so ties broken by name are reversed too.
    return order == Qt::AscendingOrder ? lessThan(a, b, suffix(x), suffix(y), column)
                                       : lessThan(b, a, suffix(y), suffix(x), column);
  });
  return out;
}

void FolderListModel::setFolder(const QString& path) {
  folder_ = path;
  startListing();
}

void FolderListModel::startListing() {
  *stop_ = true;
  // The old job keeps its own pointer to the old flag, which stays true after the swap. The new
  // job starts with a flag of its own.
  stop_ = std::make_shared<std::atomic<bool>>(false);
  // The generation lets deliver drop batches that an older job posted before it saw its stop flag.
  const quint64 generation = ++generation_;
  listing_ = true;
  beginResetModel();
  rows_.clear();
  endResetModel();
  // Finished futures are pruned here so that jobs_ does not grow with every listing.
  jobs_.removeIf([](const QFuture<void>& f) { return f.isFinished(); });
  // Settings are captured by value, so a later setFolder or sort does not change the job already
  // running.
  jobs_.append(QtConcurrent::run([this, generation, path = folder_, stop = stop_, column = sortColumn_,
                                  order = sortOrder_, hidden = showHidden_, foldersOnly = foldersOnly_] {
    std::vector<Entry> all;
    FolderEntries::read(path, &all, stop.get());
    std::erase_if(all, [&](const Entry& e) {
      return (!hidden && e.name.startsWith(QLatin1Char('.'))) || (foldersOnly && !e.isDirectory);
    });
    const std::vector<int> sorted = orderOf(all, column, order);
    std::vector<Entry> batch;
    size_t batchSize = kFirstBatch;
    for (size_t i = 0; i < sorted.size() && !*stop; ++i) {
      batch.push_back(std::move(all[size_t(sorted[i])]));
      // Checking i + 1 keeps the last entry out of the intermediate batches. The final call below
      // is then the one that ends the listing.
      if (batch.size() >= batchSize && i + 1 < sorted.size()) {
        QMetaObject::invokeMethod(this, [this, generation, b = std::move(batch)]() mutable {
          deliver(generation, std::move(b), false);
        });
        batch = {};
        batchSize = std::min(batchSize * 2, kLargestBatch);
      }
    }
    // This call is posted even when the batch is empty or the job stopped, so an empty folder
    // still ends its listing and emits listed().
    QMetaObject::invokeMethod(this, [this, generation, b = std::move(batch)]() mutable {
      deliver(generation, std::move(b), true);
    });
  }));
}

void FolderListModel::deliver(quint64 generation, std::vector<Entry> batch, bool last) {
  // A newer listing replaces this one.
  if (generation != generation_) return;
  if (!batch.empty()) {
    const int first = int(rows_.size());
    // For example, with 300 rows shown and a batch of 512, rows 300 to 811 are inserted.
    beginInsertRows({}, first, first + int(batch.size()) - 1);
    rows_.insert(rows_.end(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
    endInsertRows();
  }
  if (!last) return;
  listing_ = false;
  Q_EMIT listed();
}

void FolderListModel::sort(int column, Qt::SortOrder order) {
  if (column < 0 || column >= kColumnCount) return;
  // An out-of-range column or an unchanged order does nothing.
  if (column == sortColumn_ && order == sortOrder_) return;
  sortColumn_ = column;
  sortOrder_ = order;
  if (listing_) {
    // Rows already shown would be out of order with the rest: list again in the new order.
    startListing();
    return;
  }
  // The new generation drops any sort result still pending. The worker sorts a copy, so it never
  // reads rows_ while this thread changes it.
  const quint64 generation = ++generation_;
  auto copy = std::make_shared<const std::vector<Entry>>(rows_);
  jobs_.removeIf([](const QFuture<void>& f) { return f.isFinished(); });
  jobs_.append(QtConcurrent::run([this, generation, copy, column, order] {
    std::vector<int> sorted = orderOf(*copy, column, order);
    QMetaObject::invokeMethod(this, [this, generation, sorted = std::move(sorted)] { applyOrder(generation, sorted); });
  }));
}

void FolderListModel::applyOrder(quint64 generation, const std::vector<int>& order) {
  // The size check drops an order that no longer matches the rows.
  if (generation != generation_ || order.size() != rows_.size()) return;
  Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  std::vector<int> newRowOf(order.size());
  std::vector<Entry> sorted;
  sorted.reserve(order.size());
  for (size_t i = 0; i < order.size(); ++i) {
    // newRowOf maps each old row to its new one. For order {2,0,1}, old row 2 becomes 0, old row 0
    // becomes 1 and old row 1 becomes 2.
    newRowOf[size_t(order[i])] = int(i);
    sorted.push_back(std::move(rows_[size_t(order[i])]));
  }
  rows_ = std::move(sorted);
  // Persistent indexes are moved to the entries' new rows, so the selection and the current row
  // follow their entries.
  const QModelIndexList before = persistentIndexList();
  QModelIndexList after;
  after.reserve(before.size());
  for (const QModelIndex& idx : before)
    after << (idx.row() < int(newRowOf.size()) ? index(newRowOf[size_t(idx.row())], idx.column()) : QModelIndex());
  changePersistentIndexList(before, after);
  Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void FolderListModel::waitForListed() {
  for (;;) {
    for (QFuture<void>& f : jobs_) f.waitForFinished();
    // Posted batches run deliver here on the calling thread. A slot reacting to listed() may start
    // another job, which is why the loop repeats until every job is finished.
    QCoreApplication::sendPostedEvents(this);
    if (std::all_of(jobs_.begin(), jobs_.end(), [](const QFuture<void>& f) { return f.isFinished(); })) break;
  }
}

QString FolderListModel::filePath(int row) const {
  if (row < 0 || size_t(row) >= rows_.size()) return {};
  // From the bytes the folder holds: a name that is not valid UTF-8 still names its own file.
  const QString name = NativeName::decode(rows_[size_t(row)].nativeName);
  // A trailing slash is checked so that a root folder "/" does not produce "//name".
  return folder_.endsWith(QLatin1Char('/')) ? folder_ + name : folder_ + QLatin1Char('/') + name;
}

int FolderListModel::rowOf(const QString& name) const {
  // This is a linear search on the shown name: the first match wins, and -1 means the name is not
  // listed (yet).
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].name == name) return int(i);
  return -1;
}

int FolderListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int FolderListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QString FolderListModel::kindText(const Entry& e) const {
  // The folder test comes first, so a directory is called Folder even when it is also a link.
  if (e.isDirectory) return QStringLiteral("Folder");
  if (e.isLink) return QStringLiteral("Link");
  const QString suffix = suffixOf(e.name);
  return suffix.isEmpty() ? QStringLiteral("File") : suffix.toUpper() + QStringLiteral(" File");
}

QVariant FolderListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= int(rows_.size())) return {};
  const Entry& e = rows_[size_t(index.row())];
  switch (role) {
    case Qt::DisplayRole:
      switch (index.column()) {
        case kName: return e.name;
        case kSize:
          if (e.isDirectory) return QStringLiteral("--");
          // Folders show "--". Without a size function, the plain number is shown.
          return sizeText_ ? sizeText_(e.size) : QString::number(e.size);
        case kKind: return kindText(e);
        case kModified:
          return QDateTime::fromSecsSinceEpoch(e.modified).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        default: return {};
      }
    case Qt::ToolTipRole:
      return index.column() == kName ? NativeName::shown(filePath(index.row())) : QVariant();
    case Qt::DecorationRole:
      if (index.column() == kName) {
        // One static provider serves every cell; only the generic folder and file icons are asked
        // for.
        static const QFileIconProvider provider;
        return provider.icon(e.isDirectory ? QAbstractFileIconProvider::Folder : QAbstractFileIconProvider::File);
      }
      return {};
    case Qt::TextAlignmentRole:
      return index.column() == kSize ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    default:
      return {};
  }
}

QVariant FolderListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case kName: return QStringLiteral("Name");
    case kSize: return QStringLiteral("Size");
    case kKind: return QStringLiteral("Kind");
    case kModified: return QStringLiteral("Date Modified");
    default: return {};
  }
}
