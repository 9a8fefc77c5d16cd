/*
 * Keeps one DiskListViewController tile per VolumeListModel row, plus a keyboard cursor over those
 * tiles. Volumes come from the scanner running doGetAllVolume, or from a test lister. showVolumes
 * drops the left-out path and merges the rest into the model, whose row signals create, delete and
 * refresh tiles. placeTiles then lays the tiles out and reapplies the current row. Key presses on
 * any tile are filtered here to move that row.
 */
#include "SelectDiskViewController.h"

#include "DiskQueries.h"
#include "MountedVolumes.h"
#include "NotificationCenter.h"
#include "PublicUtilities.h"
#include "VolumeListModel.h"
#include "VolumeScanner.h"
#include "WatchMountUnmount.h"

#include <QFile>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStorageInfo>
#include <algorithm>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace {
// This is a function-local static, so the test lister outlives any picker; it stays empty until a
// test sets it.
SelectDiskViewController::VolumeLister& lister() {
  static SelectDiskViewController::VolumeLister l;
  return l;
}
}  // namespace

void SelectDiskViewController::setVolumeListerForTesting(VolumeLister l) { lister() = std::move(l); }

SelectDiskViewController::SelectDiskViewController(QWidget* parent) : QWidget(parent) {
  resize(400, 400);
  listScrollView_ = new QScrollArea(this);
  listScrollView_->setGeometry(rect());
  listScrollView_->setFrameShape(QFrame::NoFrame);
  listScrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  listScrollView_->setStyleSheet(QStringLiteral("background: transparent;"));
  // The tiles are the stops; the area would only scroll away from the current one.
  listScrollView_->setFocusPolicy(Qt::NoFocus);
  diskListScrollView_ = new QWidget;
  listScrollView_->setWidget(diskListScrollView_);

  model_ = new VolumeListModel(1, this);
  // A tile belongs to its volume's row: it is made when the row comes and goes with it.
  connect(model_, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
    // Each new row gets a tile inserted at the same index, so tiles_ stays in row order.
    for (int row = first; row <= last; ++row) {
      auto* tile = new DiskListViewController(diskListScrollView_);
      tile->setDiskListVCDelegate(this);
      tile->setVolumeObj(model_->volumes()[row]);
      tile->refreshaView();
      tile->aView()->setFocusPolicy(Qt::NoFocus);
      tile->aView()->installEventFilter(this);
      // Tiles can arrive after the picker is on screen, where new children start hidden.
      tile->show();
      tiles_.insert(row, tile);
    }
  });
  connect(model_, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](const QModelIndex&, int first, int last) {
    // Going from last to first keeps the lower indices valid while tiles are taken out. If a
    // removed tile had focus, refocus_ makes the next placeTiles focus the tile now in the current
    // row.
    for (int row = last; row >= first; --row) {
      refocus_ = refocus_ || tiles_[row]->aView()->hasFocus();
      delete tiles_.takeAt(row);
    }
  });
  connect(model_, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& from, const QModelIndex& to) {
    // Only rows that already have tiles are refreshed.
    for (int row = from.row(); row <= to.row() && row < tiles_.size(); ++row) {
      tiles_[row]->setVolumeObj(model_->volumes()[row]);
      tiles_[row]->refreshaView();
    }
  });
  scanner_ = new VolumeScanner(VolumeScreen::Wipe, this);
  scanner_->setScanFunction(&SelectDiskViewController::doGetAllVolume);
  connect(scanner_, &VolumeScanner::scanFinished, this, [this] { showVolumes(scanner_->volumes()); });
  // Only an open picker follows the mounts; each opening builds a new one that lists afresh.
  for (const char* name : {MCVolumeMountNotification, MCVolumeUnmountNotification})
    NotificationCenter::defaultCenter()->observe(QString::fromLatin1(name), this, [this](QObject*, const QVariantMap&) {
      if (isVisible()) rescan();
    });
  rescan();
}

const QList<VolumeObj>& SelectDiskViewController::allVolumeArr() const { return model_->volumes(); }

// Skips volumes that statvfs cannot read, that report zero blocks, or that are NTFS. Total and
// free come from diskutil when it reports a positive TotalSize. A second entry with the same name
// and mount path is skipped.
QList<VolumeObj> SelectDiskViewController::doGetAllVolume() {
  QList<VolumeObj> out;
  for (const MountedVolume& m : MountedVolumes::list()) {
    struct statvfs sv {};
    if (::statvfs(QFile::encodeName(m.mountPoint).constData(), &sv) != 0) continue;
    // Sizes are block counts times the fragment size; for example, 1000 blocks of 4096 bytes give
    // 4,096,000. Used is blocks minus free blocks, and it stays the statvfs figure even when
    // diskutil supplies total and free.
    const qint64 unit = qint64(sv.f_frsize);
    qint64 total = qint64(sv.f_blocks) * unit;
    qint64 freeBytes = qint64(sv.f_bavail) * unit;
    const qint64 used = qint64(sv.f_blocks - sv.f_bfree) * unit;
    if (total == 0 || m.fsType == QLatin1String("ntfs") || m.fsType == QLatin1String("ntfs3")) continue;
    // Named, typed and sized as diskutil reports them, so a volume has one size on every screen;
    // the mount table's label, else the kernel's device name, when diskutil does not answer.
    const std::optional<QVariantMap> info = DiskQueries::getDisjInfo(m.bsdName);
    if (info && info->value(QStringLiteral("TotalSize")).toLongLong() > 0) {
      total = info->value(QStringLiteral("TotalSize")).toLongLong();
      freeBytes = info->value(QStringLiteral("FreeSpace")).toLongLong();
    }
    QString name = info ? info->value(QStringLiteral("VolumeName")).toString() : QString();
    if (name.isEmpty()) name = QStorageInfo(m.mountPoint).name();
    if (name.isEmpty()) name = m.bsdName;
    QString type = info ? info->value(QStringLiteral("FilesystemName")).toString() : QString();
    if (type.isEmpty()) type = m.fsType;
    bool listed = false;
    for (const VolumeObj& v : out) listed = listed || (v.volumeName == name && v.volumePath == m.mountPoint);
    if (listed) continue;
    VolumeObj v;
    v.volumeName = name;
    v.volumeType = type;
    v.volumePath = m.mountPoint;
    v.volumeMountPoint = m.mountPoint;
    // The file system's own device number (a FUSE volume has one apart from its block device).
    struct stat st {};
    if (::stat(QFile::encodeName(m.mountPoint).constData(), &st) == 0) v.mountDevice = st.st_dev;
    v.volumeTotalSizeNum = total;
    v.volumeFreeSizeNum = freeBytes;
    v.volumeUsedSizeNum = used;
    v.volumeTotalSize = DiskQueries::byteToSizeWithByte(quint64(total));
    v.volumeFreeSize = DiskQueries::byteToSizeWithByte(quint64(freeBytes));
    out << v;
  }
  return out;
}

// When a test lister is set, it replaces the scan and delivers its volumes at once.
void SelectDiskViewController::rescan() {
  if (lister()) {
    showVolumes(lister()());
    return;
  }
  scanner_->getallVolumes();
}

// Once a listing has been shown, this refilters it at once without a new scan.
void SelectDiskViewController::setLeftOutVolumePath(const QString& path) {
  leftOut_ = path;
  if (shown_) showVolumes(listed_);
}

// listed_ keeps the unfiltered list so that a later left-out path can refilter it. Only the first
// listing scrolls to the top.
void SelectDiskViewController::showVolumes(const QList<VolumeObj>& volumes) {
  listed_ = volumes;
  const bool first = !shown_;
  shown_ = true;
  QList<VolumeObj> offered;
  for (const VolumeObj& v : volumes)
    if (leftOut_.isEmpty() || v.volumePath != leftOut_) offered << v;
  model_->merge(offered);
  placeTiles();
  if (first) listScrollView_->verticalScrollBar()->setValue(0);
}

void SelectDiskViewController::placeTiles() {
  const int count = int(tiles_.size());
  // Tiles sit 100 px apart. The document is 400 high for fewer than four tiles, otherwise 109 per
  // tile; for example, 5 tiles give 545.
  diskListScrollView_->resize(400, count < 4 ? 400 : 109 * count);
  for (int i = 0; i < count; ++i) tiles_[i]->move(0, 100 * i);
  // The current tile stays current where it moved; a gone one hands the keyboard to the tile now
  // in its row.
  const int moved = int(tiles_.indexOf(currentTile_));
  setCurrentRow(moved >= 0 ? moved : current_, refocus_);
  refocus_ = false;
}

// With no tiles, the row resets to 0 and wanted focus goes to the window. Otherwise the row is
// clamped; for example, row 7 with 3 tiles becomes 2. The QPointer lets placeTiles find this tile
// again after moves.
void SelectDiskViewController::setCurrentRow(int row, bool focus) {
  if (tiles_.isEmpty()) {
    current_ = 0;
    if (focus) window()->setFocus(Qt::OtherFocusReason);
    return;
  }
  current_ = std::clamp(row, 0, int(tiles_.size()) - 1);
  currentTile_ = tiles_[current_];
  for (int i = 0; i < tiles_.size(); ++i) tiles_[i]->aView()->setFocusPolicy(i == current_ ? Qt::TabFocus : Qt::NoFocus);
  if (!focus) return;
  DiskListViewController* tile = tiles_[current_];
  // Zero margins scroll just far enough to show the whole tile.
  listScrollView_->ensureWidgetVisible(tile, 0, 0);
  tile->aView()->setFocus(Qt::OtherFocusReason);
}

// Only Up, Down, Home and End are handled, and only with no modifier other than the keypad. Other
// keys, including Enter and Space, go on to the tile. Up at the top or Down at the bottom is
// clamped by setCurrentRow.
bool SelectDiskViewController::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, e);
  const auto* k = static_cast<QKeyEvent*>(e);
  int row = current_;
  switch (k->key()) {
    case Qt::Key_Up: row = current_ - 1; break;
    case Qt::Key_Down: row = current_ + 1; break;
    case Qt::Key_Home: row = 0; break;
    case Qt::Key_End: row = int(tiles_.size()) - 1; break;
    default: return false;
  }
  if (k->modifiers() & ~Qt::KeypadModifier) return false;
  setCurrentRow(row, true);
  return true;
}

// Passes a tile's pick on to the delegate, if one is set.
void SelectDiskViewController::doSelectDiskWithVolume(const VolumeObj& volume) {
  if (delegate_) delegate_->doSelectDiskWithVolume(volume);
}
