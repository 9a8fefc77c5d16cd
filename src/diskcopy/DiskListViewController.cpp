/*
 * Builds a drive tile from a VolumeObj: a DiskListView covering the whole tile takes hover and
 * clicks, and the icon, labels and usage bar over it let mouse events through to it. setVolumeObj
 * followed by refreshaView fills the text and rebuilds the bar; hover swaps the icon, and a click
 * hands the stored volume to the delegate.
 */
#include "DiskListViewController.h"

#include "CommUti.h"
#include "DiskSizeProgress.h"
#include "Images.h"
#include "PanelLook.h"
#include "PublicUtilities.h"

#include <QLabel>

DiskListViewController::DiskListViewController(QWidget* parent) : QWidget(parent) {
  resize(400, 100);
  aView_ = new DiskListView(this);
  aView_->setGeometry(rect());
  aView_->setDiskViewDelegate(this);
  diskIconImageView_ = new QLabel(aView_);
  diskIconImageView_->setGeometry(30, 26, 48, 48);
  nameLabel_ = PanelLook::label(aView_, QString(), CommUti::regularFont(14), PanelLook::white(), QRect(98, 22, 272, 20));
  sizeLabel_ = PanelLook::label(aView_, QString(), CommUti::lightFont(12), PanelLook::grey(), QRect(98, 68, 180, 16));
  diskInfoLabel_ = PanelLook::label(aView_, QString(), CommUti::lightFont(12), PanelLook::grey(),
                                    QRect(280, 68, 90, 16), Qt::AlignRight | Qt::AlignVCenter);
  for (QLabel* l : {nameLabel_, sizeLabel_, diskInfoLabel_}) l->setAttribute(Qt::WA_TransparentForMouseEvents);
  diskIconImageView_->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DiskListViewController::setIcon(const QString& name) {
  iconName_ = name;
  diskIconImageView_->setPixmap(Images::pixmap(name, QSize(48, 48)));
}

int DiskListViewController::usedPercent(qint64 freeBytes, qint64 totalBytes) {
  // A zero or negative total gives 0 rather than dividing by zero.
  if (totalBytes <= 0) return 0;
  // Integer division truncates the free share: 30 free of 120 gives 100 − 25 = 75, and 1 free of 3
  // gives 100 − 33 = 67.
  return int(100 - freeBytes * 100 / totalBytes);
}

void DiskListViewController::refreshaView() {
  setIcon(QStringLiteral("ico_disk"));
  // The name is elided to the label's width; the tooltip keeps it whole.
  nameLabel_->setText(nameLabel_->fontMetrics().elidedText(volumeObj_.volumeName, Qt::ElideRight, nameLabel_->width()));
  nameLabel_->setToolTip(volumeObj_.volumeName);
  // A negative used size is taken as unknown, so used becomes total minus free.
  const float used = float(volumeObj_.volumeUsedSizeNum >= 0 ? volumeObj_.volumeUsedSizeNum
                                                             : volumeObj_.volumeTotalSizeNum - volumeObj_.volumeFreeSizeNum);
  sizeLabel_->setText(QStringLiteral("%1/%2").arg(PublicUtilities::longlongDiskSize(qint64(used)),
                                                  volumeObj_.volumeTotalSize));
  diskInfoLabel_->setText(volumeObj_.volumeType);
  creatDiskSizeProgress();
}

void DiskListViewController::creatDiskSizeProgress() {
  // The old bar is deleted before a new one is made, so repeated refreshes leave one bar.
  delete progress_;
  progress_ = new DiskSizeProgress(aView_);
  progress_->setGeometry(98, 59, 272, 4);
  progress_->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Free is derived the same way as the used figure in the label, so bar and text agree.
  const qint64 freeShown = volumeObj_.volumeUsedSizeNum >= 0 ? volumeObj_.volumeTotalSizeNum - volumeObj_.volumeUsedSizeNum
                                                              : volumeObj_.volumeFreeSizeNum;
  progress_->changeProgressValue(float(usedPercent(freeShown, volumeObj_.volumeTotalSizeNum)));
  progress_->show();
}

void DiskListViewController::doSelectDisk() {
  if (delegate_) delegate_->doSelectDiskWithVolume(volumeObj_);
}

void DiskListViewController::mouseInView() { setIcon(QStringLiteral("ic_disk_sel")); }
void DiskListViewController::mouseOutView() { setIcon(QStringLiteral("ico_disk")); }
