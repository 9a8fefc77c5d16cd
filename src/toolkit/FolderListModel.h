#pragma once
#include "FolderEntries.h"

#include <QAbstractTableModel>
#include <QFuture>
#include <QList>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// One folder's entries for the choosers, listed on a pool thread and inserted on the GUI thread
// in batches that grow as the listing goes on: the first rows show at once and a folder of
// 100,000 entries costs a few dozen short insertions, never a reset while listing. Folders come
// first, then the entries in the order of the sort column. A new sort is worked out on a pool
// thread too and applied as one layout change that keeps the selection on its entries.
class FolderListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Column { kName, kSize, kKind, kModified, kColumnCount };
  using Entry = FolderEntries::Entry;

  explicit FolderListModel(QObject* parent = nullptr);
  ~FolderListModel() override;

  // Entries whose name starts with a dot are left out unless shown (they are hidden by default).
  void setShowHidden(bool show) { showHidden_ = show; }
  // Only folders are listed (a folder chooser).
  void setFoldersOnly(bool only) { foldersOnly_ = only; }
  // How a file's size is written; folders show "--".
  void setSizeText(std::function<QString(quint64)> text) { sizeText_ = std::move(text); }

  // Lists path; the rows of the folder shown before go at once. listed() follows in every case,
  // a folder that cannot be read giving no rows.
  void setFolder(const QString& path);
  QString folder() const { return folder_; }
  bool isListing() const { return listing_; }
  // Waits for the pool work and delivers what it posted (tests and benchmarks).
  void waitForListed();

  const Entry& entry(int row) const { return rows_[size_t(row)]; }
  QString filePath(int row) const;
  bool isDir(int row) const { return row >= 0 && size_t(row) < rows_.size() && rows_[size_t(row)].isDirectory; }
  // The row of an entry by name; -1 when it is not (yet) listed.
  int rowOf(const QString& name) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

 Q_SIGNALS:
  // The last row of a listing is in.
  void listed();

 private:
  using Rows = std::shared_ptr<const std::vector<Entry>>;
  void startListing();
  void deliver(quint64 generation, std::vector<Entry> batch, bool last);
  void applyOrder(quint64 generation, const std::vector<int>& order);
  // Row numbers of rows in the model's order for column and direction.
  static std::vector<int> orderOf(const std::vector<Entry>& rows, int column, Qt::SortOrder order);
  QString kindText(const Entry& e) const;

  std::vector<Entry> rows_;
  QString folder_;
  int sortColumn_ = kName;
  Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
  bool showHidden_ = false;
  bool foldersOnly_ = false;
  bool listing_ = false;
  quint64 generation_ = 0;
  std::function<QString(quint64)> sizeText_;
  std::shared_ptr<std::atomic<bool>> stop_ = std::make_shared<std::atomic<bool>>(false);
  QList<QFuture<void>> jobs_;
};
