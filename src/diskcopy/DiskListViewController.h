/*
 * Declares one drive tile of the picker and the delegate it tells which drive was clicked.
 */
#pragma once
#include "DiskListView.h"
#include "VolumeObj.h"

class DiskSizeProgress;
class QLabel;

// Told which drive a tile offers when it is clicked.
class DiskListVCDelegate {
 public:
  virtual ~DiskListVCDelegate() = default;
  // Receives the tile's own VolumeObj by reference; the default ignores the click.
  virtual void doSelectDiskWithVolume(const VolumeObj& /*volume*/) {}
};

// One drive tile of the picker, 400 × 100: icon, name, used/total, type and a usage bar.
class DiskListViewController : public QWidget, public DiskListViewDelegate {
  Q_OBJECT
 public:
  explicit DiskListViewController(QWidget* parent = nullptr);
  void setDiskListVCDelegate(DiskListVCDelegate* d) { delegate_ = d; }
  // Stores the volume only; refreshaView must follow for the labels and bar to show it.
  void setVolumeObj(const VolumeObj& v) { volumeObj_ = v; }
  const VolumeObj& volumeObj() const { return volumeObj_; }
  void refreshaView();
  // Replaces any earlier bar with one for the stored volume; refreshaView calls it.
  void creatDiskSizeProgress();
  // 100 − ⌊free × 100 / total⌋.
  static int usedPercent(qint64 freeBytes, qint64 totalBytes);

  void doSelectDisk() override;
  void mouseInView() override;
  void mouseOutView() override;

  QLabel* nameLabel() const { return nameLabel_; }
  QLabel* sizeLabel() const { return sizeLabel_; }
  QLabel* diskInfoLabel() const { return diskInfoLabel_; }
  QString iconName() const { return iconName_; }
  DiskListView* aView() const { return aView_; }
  // Null until refreshaView or creatDiskSizeProgress has run.
  DiskSizeProgress* sizeProgress() const { return progress_; }

 private:
  // Also records the name that iconName reports.
  void setIcon(const QString& name);

  QLabel* nameLabel_ = nullptr;
  QLabel* sizeLabel_ = nullptr;
  QLabel* diskInfoLabel_ = nullptr;
  QLabel* diskIconImageView_ = nullptr;
  QString iconName_;
  DiskListView* aView_ = nullptr;
  DiskSizeProgress* progress_ = nullptr;
  VolumeObj volumeObj_;
  DiskListVCDelegate* delegate_ = nullptr;
};
