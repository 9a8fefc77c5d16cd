#pragma once
#include "DiskListViewController.h"
#include "VolumeObj.h"

#include <QList>
#include <QWidget>
#include <functional>

class QScrollArea;

// Told the drive the user picked.
class SelectDiskVCDelegate {
 public:
  virtual ~SelectDiskVCDelegate() = default;
  virtual void doSelectDiskWithVolume(const VolumeObj& /*volume*/) {}
};

// The drive picker shown in the disk-copy popover: a scrolling column of one tile per mounted
// volume, listed once when the picker is made. Listing asks diskutil about every volume, so it
// runs off the GUI thread and the tiles appear when it ends.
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

  void doSelectDiskWithVolume(const VolumeObj& volume) override;
  const QList<VolumeObj>& allVolumeArr() const { return allVolumeArr_; }
  const QList<DiskListViewController*>& tiles() const { return tiles_; }
  QWidget* documentView() const { return diskListScrollView_; }
  QScrollArea* listScrollView() const { return listScrollView_; }

 private:
  void build();
  void showVolumes(const QList<VolumeObj>& volumes);
  QString leftOut_;
  QList<VolumeObj> listed_;
  bool shown_ = false;

  QList<VolumeObj> allVolumeArr_;
  QList<DiskListViewController*> tiles_;
  QScrollArea* listScrollView_ = nullptr;
  QWidget* diskListScrollView_ = nullptr;
  SelectDiskVCDelegate* delegate_ = nullptr;
};
