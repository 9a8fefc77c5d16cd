#pragma once
#include "DialogViewController.h"
#include "ListFileViewController.h"

// Told the chooser's result: the whole tree and the bytes its ticked items hold. Optional.
class DiskLVCDelegate {
 public:
  virtual ~DiskLVCDelegate() = default;
  virtual void closeWindowWithSelect(const FileNodeArray& /*arr*/, qint64 /*bytes*/, qint64 /*length*/) {}
};

// The file chooser dialog of Disk Copy around its list. It refuses its own close while the
// ticked bytes are being counted.
class DiskListVC : public DialogViewController, public ListFileViewControllerDelagate {
  Q_OBJECT
 public:
  explicit DiskListVC(QWidget* parent = nullptr);
  void setDelegate(DiskLVCDelegate* d) { delegate_ = d; }
  ListFileViewController* listFileVC() const { return listFileVC_; }
  bool isGetSelectSize() const { return isGetSelectSize_; }

  void showDetailWithPath(const QString& path);
  // Closes unless a size count runs.
  void closeWindowIfIdle();
  void closeWindow() { closeDialog(); }

  void closeWindowWithSelect(const FileNodeArray& arr, qint64 bytes, qint64 length) override;
  void getSelectFilesSize(bool counting) override { isGetSelectSize_ = counting; }
  void cancelAndcloseWindow() override { closeDialog(); }

 private:
  ListFileViewController* listFileVC_ = nullptr;
  DiskLVCDelegate* delegate_ = nullptr;
  bool isGetSelectSize_ = false;
};
