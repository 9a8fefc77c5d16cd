#pragma once
#include "Controller.h"
#include "CopyMakeSureVC.h"
#include "CopyProgreViewController.h"
#include "DiskListVC.h"
#include "DoCopyFiles.h"
#include "ErrorViewController.h"
#include "GetFilesSize.h"
#include "LComboBox.h"
#include "SelectDiskViewController.h"
#include "SelectValueView.h"
#include "VZPopoverController.h"
#include "VolumeObj.h"

#include <QDateTime>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QTimer;
class TCImageButton;
class TextImageButton;

// The "Disk Copy" screen: a source slot (a volume from the drive picker, or files dropped on it)
// and a destination slot, the copy-mode chooser ("Copy All Files" or the ticked items of the file
// chooser), the free-space test, and "Copy Now": confirmation, a new dated folder on the
// destination (else on the user's Desktop), the copy off the GUI thread with its progress dialog.
//
// Split by concern: DiskCopyViewController.cpp (layout, slots, chooser, space test) and
// DiskCopyRun.cpp (the copy run).
class DiskCopyViewController : public QWidget,
                               public SelectValueViewDelegate,
                               public SelectDiskVCDelegate,
                               public LComboBoxDelegate,
                               public DiskLVCDelegate,
                               public DoCopyFilesDelegate,
                               public CopyProgreWCDelegate,
                               public ControllerDelegate,
                               public CopyMakeSureWCDelegate,
                               public GetFilesSizeDelegate {
  Q_OBJECT
 public:
  struct Services {
    std::function<bool(const QUrl&)> openUrl;
    std::function<void(const QString&)> openFolder;
    std::function<QDateTime()> now;
    // Free bytes of a volume now (statvfs).
    std::function<qint64(const QString&)> freeBytes;
  };

  explicit DiskCopyViewController(QWidget* parent = nullptr);
  ~DiskCopyViewController() override;

  void aboutButtonAction();
  // Slots.
  void selectDiskButton(quint64 slot, QWidget* sender) override;
  void doSelectDiskWithVolume(const VolumeObj& volume) override;
  void closeDiskValue(quint64 slot) override;
  void viewDragAction(const FileNodeList& nodes) override;
  void selectFileButtonAction(QObject*) override {}
  // Chooser and space.
  void changeSelectCopyType() override;
  void changeCloneButtonActon();
  void doShowSearchView() override;
  void closeWindowWithSelect(const FileNodeArray& arr, qint64 bytes, qint64 length) override;
  void allCopyFilesSize(qint64 bytes, qint64 length) override;
  // Copying.
  void cloneButtonAction();
  void copyFileScanFiles() override;
  void doCopyAction();
  void beginToCopyFiles() override;
  void copyFileError() override;
  void cancelCopy() override;
  void topCopyFilePath(const QString& path) override;
  void topCopyProgress(float percent) override;
  void copyFilesFinished(const CopyResult& result) override;
  // Reads the destination's free space again, off the GUI thread: the card's free space and its
  // warning follow the drive (mount notifications, and a light periodic read while the screen is
  // in view). A read still under way, as on a hung mount, is never doubled nor waited for.
  void refreshDestinationFree();
  void setFreeRefreshIntervalForTesting(int ms);

  // State and parts, for tests.
  std::optional<VolumeObj> fromeVolume() const { return fromeVolume_; }
  std::optional<VolumeObj> toVolume() const { return toVolume_; }
  qint64 usedSize() const { return usedSize_; }
  qint64 freeSize() const { return freeSize_; }
  qint64 selectFilesSize() const { return selectFilesSize_; }
  bool isDragValue() const { return isDragValue_; }
  const FileNodeArray& copyArr() const { return copyArr_; }
  QString copyPath() const { return copyPath_; }
  SelectValueView* selectFromVC() const { return selectFromVC_; }
  SelectValueView* selectToVC() const { return selectToVC_; }
  LComboBox* lComboBox() const { return lComboBox_; }
  TextImageButton* cloneButton() const { return cloneButton_; }
  QWidget* errorView() const { return errorView_; }
  VZPopoverController* popoverController() const { return popoverController_.get(); }
  SelectDiskViewController* selectDiskVC() const { return selectDiskVC_; }
  DiskListVC* diskListVC() const { return diskListVC_; }
  ErrorViewController* errorVC() const { return errorVC_; }
  CopyMakeSureVC* makeSureVC() const { return makeSureVC_; }
  CopyProgreViewController* copyProgressVC() const { return copyProgressVC_; }
  DoCopyFiles* doCopy() const { return doCopy_.get(); }
  Controller* controller() const { return controller_; }
  TCImageButton* aboutButton() const { return aboutButton_; }
  void setServicesForTesting(Services s) { services_ = std::move(s); }
  // The source's size text: the bytes the files take on disk (what the space test judges), and
  // their length too when that is more (files with holes).
  static QString selectedSizeText(qint64 allocated, qint64 length);

 Q_SIGNALS:
  // A read of the destination's free space has come back and been taken in (tests wait on it).
  void destinationFreeRead();

 private:
  struct FreeReadGate;
  void takeDestinationFree(const QString& path, quint64 device, qint64 bytes);
  // The destination's free space as read now, on the card and for the space test.
  void showDestinationFree(qint64 bytes);
  // Starts or stops the periodic read with the destination's choice.
  void followDestination();
  // The space verdict again after the free space changed, with no dialog: only a change of
  // verdict touches the warning, the chooser and "Copy Now".
  void judgeSpaceAgain();
  void showError(const QString& text);
  void resetSlot(SelectValueView* slot, const QString& emptyName);
  // A whole volume as the source: its files are counted off the GUI thread (length < 0), or the
  // count is known already.
  void showSource(const VolumeObj& v, qint64 bytes = -1, qint64 length = -1);
  void showSelectedSize(qint64 allocated, qint64 length);
  void refuseSameVolume(quint64 slot);
  qint64 need() const { return selectFilesSize_ == -1 ? usedSize_ : selectFilesSize_; }
  void setDestinationError(bool error);
  QWidget* mainWindow() const { return window(); }

  Services services_;
  LComboBox* lComboBox_ = nullptr;
  QWidget* comboBoxView_ = nullptr;
  QWidget* selectFromView_ = nullptr;
  QWidget* errorView_ = nullptr;
  QWidget* selectToView_ = nullptr;
  SelectValueView* selectFromVC_ = nullptr;
  SelectValueView* selectToVC_ = nullptr;
  quint64 openPopType_ = 0;
  qint64 usedSize_ = -1;
  bool copyOnDesktop_ = false;
  qint64 freeSize_ = -1;
  std::optional<VolumeObj> fromeVolume_;
  std::optional<VolumeObj> toVolume_;
  QPointer<SelectDiskViewController> selectDiskVC_;
  std::unique_ptr<VZPopoverController> popoverController_;
  TextImageButton* cloneButton_ = nullptr;
  std::unique_ptr<DoCopyFiles> doCopy_;
  QPointer<CopyProgreViewController> copyProgressVC_;
  QPointer<ErrorViewController> errorVC_;
  QPointer<DiskListVC> diskListVC_;
  QPointer<CopyMakeSureVC> makeSureVC_;
  Controller* controller_ = nullptr;
  GetFilesSize* dropSize_ = nullptr;
  GetFilesSize* sourceSize_ = nullptr;
  qint64 selectFilesSize_ = -1;
  bool isDragValue_ = false;
  // The dropped items are being counted: no space verdict until the count is in.
  bool dropCounting_ = false;
  QTimer* freeTimer_ = nullptr;
  bool freeReading_ = false;
  std::shared_ptr<FreeReadGate> freeGate_;
  FileNodeArray copyArr_;
  QString copyPath_;
  TCImageButton* aboutButton_ = nullptr;
};
