/*
 * Hosts the file list in the chooser dialog, sized to fit it, and hands the list's final selection
 * on to the delegate.
 */
#include "DiskListVC.h"

DiskListVC::DiskListVC(QWidget* parent) : DialogViewController(parent) {
  listFileVC_ = new ListFileViewController(this);
  listFileVC_->setDetagate(this);
  listFileVC_->move(0, 0);
  resize(listFileVC_->size());
}

void DiskListVC::showDetailWithPath(const QString& path) { listFileVC_->getRootNodeListWithPath(path); }

void DiskListVC::closeWindowIfIdle() {
  if (!isGetSelectSize_) closeDialog();
}

void DiskListVC::closeWindowWithSelect(const FileNodeArray& arr, qint64 bytes, qint64 length) {
  // The count is over once a result arrives, so any later idle close goes through.
  isGetSelectSize_ = false;
  closeDialog();
  if (delegate_) delegate_->closeWindowWithSelect(arr, bytes, length);
}
