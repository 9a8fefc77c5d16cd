#pragma once
#include "DiskListViewController.h"
#include "VolumeObj.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

class QScrollArea;
class VolumeListModel;
class VolumeScanner;

// Told the drive the user picked.
class SelectDiskVCDelegate {
 public:
  virtual ~SelectDiskVCDelegate() = default;
  virtual void doSelectDiskWithVolume(const VolumeObj& /*volume*/) {}
};

// The drive picker shown in the disk-copy popover: a scrolling column of one tile per mounted
// volume. Listing asks diskutil about every volume, so it runs off the GUI thread and the tiles
// appear when it ends. While the picker is open, mounts and unmounts list the volumes again; the
// column holds still (VolumeListModel): a new volume's tile goes at the end, a gone volume's tile
// leaves, and every other tile stays where it is, so a click lands on the tile it was aimed at.
// The column is one keyboard stop: Tab reaches its current tile, the arrows move that tile, and
// Enter or Space picks it.
class SelectDiskViewController : public QWidget, public DiskListVCDelegate {
  Q_OBJECT
 public:
  using VolumeLister = std::function<QList<VolumeObj>()>;
  explicit SelectDiskViewController(QWidget* parent = nullptr);
  void setSelectDiskVCDelegate(SelectDiskVCDelegate* d) { delegate_ = d; }
  // The volume chosen in the other slot is not offered (a drive is never copied onto itself).
  void setLeftOutVolumePath(const QString& path);

  // Mounted volumes, named by label (else by the last part of the mount path), with a mount path in volumePath and volumeMountPoint, sizes from the file
  // system; no size-0 and no NTFS volume; a mount path listed twice appears once.
  static QList<VolumeObj> doGetAllVolume();
  // Tests list their own volumes.
  static void setVolumeListerForTesting(VolumeLister lister);

  // Lists the volumes again (the mount notifications call it).
  void rescan();

  void doSelectDiskWithVolume(const VolumeObj& volume) override;
  const QList<VolumeObj>& allVolumeArr() const;
  // One tile per row, in row order.
  const QList<DiskListViewController*>& tiles() const { return tiles_; }
  QWidget* documentView() const { return diskListScrollView_; }
  QScrollArea* listScrollView() const { return listScrollView_; }
  // The tile the keyboard is on (the one Tab reaches); -1 while there is none.
  int currentRow() const { return tiles_.isEmpty() ? -1 : current_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void showVolumes(const QList<VolumeObj>& volumes);
  void placeTiles();
  // Makes row the current tile, the only one Tab stops at; focus moves the keyboard there too.
  void setCurrentRow(int row, bool focus);
  int current_ = 0;
  QPointer<DiskListViewController> currentTile_;
  bool refocus_ = false;
  QString leftOut_;
  QList<VolumeObj> listed_;
  bool shown_ = false;

  VolumeListModel* model_ = nullptr;
  VolumeScanner* scanner_ = nullptr;
  QList<DiskListViewController*> tiles_;
  QScrollArea* listScrollView_ = nullptr;
  QWidget* diskListScrollView_ = nullptr;
  SelectDiskVCDelegate* delegate_ = nullptr;
};
