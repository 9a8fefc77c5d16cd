#pragma once
#include "FormatEndViewController.h"
#include "FormatProViewController.h"
#include "MakeSureFormatViewController.h"
#include "RepairJob.h"
#include "RepairResultViewController.h"
#include "ScreenContracts.h"
#include "VolumeTable.h"
#include "VolumeObj.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

class CustomTableView;
class QLabel;
class QLineEdit;
class RightBgView;
class SidebarLock;
class TCImageButton;
class TextImageButton;
class VolumeListModel;
class VolumeScanner;
class WatchMountUnmount;

// The screen of Disk Format (format mode) and Disk Tool (disk-tool mode): the volumes as a table
// with one radio button per row, the selection text and, for the selected volume, "Format" in
// format mode, "Rename" (with an inline name editor and "Save") and "Eject" in disk-tool mode.
//
// Every change to a volume is a RepairJob: the volume is fixed (RepairTarget) when the user
// confirms, the name is checked against the file system's rules before anything starts, diskutil
// runs off the GUI thread, and the result is judged by its effect. A format locks the sidebar from
// its start to its end, whatever the end. Scans asked for while a job runs wait for its end.
//
// The layout, the table and the scan are in RepairDiskViewController.cpp; rename, format and
// eject in RepairDiskViewControllerJobs.cpp.
class RepairDiskViewController : public QWidget, public RepairScreenOps, public MakeSureFormatVCDelegate {
  Q_OBJECT
 public:
  // The table's columns by identifier.
  enum Column { kCheckBox = VolumeTable::kCheckBox, kName, kType, kTotalSize, kFreeSize, kColumnCount };
  static QString columnIdentifier(int column) { return VolumeTable::columnIdentifier(column); }

  explicit RepairDiskViewController(QWidget* parent = nullptr);
  ~RepairDiskViewController() override;
  void setSuperDelegate(MainWindowSuperDelegate* d) { superDelegate_ = d; }

  // RepairScreenOps
  void getallVolumes() override;
  void setIsFormatOrRename(bool format) override;
  bool isFormat() const { return isFormat_; }

  void setButtonState();
  // Shows the buttons that fit the mode and the selected volume, and the selection text.
  void changeButtonPoint();
  void aboutButtonAction();

  // The table: a click on a row, or on its radio button, selects it.
  bool tableShouldSelectRow(int row);
  void selectVolumeButton(int clickedRow);

  // Rename.
  void renameButtonAction();
  void controlTextDidChange(const QString& text);
  void saveButtonAction();
  // Closes the name editor without renaming ("Cancel", or Escape in the field).
  void cancelRenameAction();
  // Format.
  void formatButtonAction();
  void makeSureToFormatSelectVolumeWithName(const QString& name, const QString& type) override;
  void showFormatEndWindow();
  // Eject.
  void ejectButtonAction();

  // State and parts, for the main window and tests.
  const QList<VolumeObj>& allVolumeArr() const;
  const VolumeObj& selectVolume() const { return selectVolume_; }
  int selectIndex() const { return selectIndex_; }
  bool isRenameEdit() const { return isRenameEdit_; }
  bool isScanV() const;
  bool isJobRunning() const { return job_ != nullptr; }
  RepairJob* job() const { return job_.get(); }
  QString editStr() const { return editStr_; }
  CustomTableView* parTableView() const { return parTableView_; }
  QLabel* loadPro() const { return loadPro_; }
  QLabel* selectDiskInfoLabel() const { return selectDiskInfoLabel_; }
  QLabel* noteLabel() const { return noteLabel_; }
  QWidget* EidtNameView() const { return EidtNameView_; }
  QLineEdit* eidtNameTextFiled() const { return eidtNameTextFiled_; }
  TextImageButton* saveButton() const { return saveButton_; }
  TextImageButton* cancelRenameButton() const { return cancelRenameButton_; }
  TextImageButton* renameButton() const { return renameButton_; }
  TextImageButton* formatButton() const { return formatButton_; }
  TextImageButton* ejectButton() const { return ejectButton_; }
  TCImageButton* aboutButton() const { return aboutButton_; }
  QWidget* formatNodeView() const;
  QWidget* disktoolNodeView() const;
  MakeSureFormatViewController* makeSureFormatVC() const { return makeSureFormatVC_; }
  FormatProViewController* formatProVC() const { return formatProVC_; }
  FormatEndViewController* formatEndVC() const { return formatEndVC_; }
  // The result of a rename or eject that did not go as asked (null once it has gone).
  RepairResultViewController* resultVC() const { return resultVC_; }
  VolumeScanner* scanner() const { return scanner_; }

  // Tests: the pause before the format's end dialog (1 s), and the link opener of the help button.
  void setEndDelayForTesting(int ms) { endDelayMs_ = ms; }
  void setOpenUrlForTesting(std::function<bool(const QUrl&)> open) { openUrl_ = std::move(open); }

 Q_SIGNALS:
  // A job has ended and the screen has taken in its result (tests wait on it).
  void jobEnded(const RepairJob::Outcome& outcome);

 private:
  void buildView();
  void buildTable();
  void buildNameEditor();
  void scanStarted();
  void scanFinished();
  void reloadTable();
  void hideActionButtons();
  void closeNameEditor();
  // Whether a listed record is the chosen volume: the same device node at the same mount point.
  bool isChosen(const VolumeObj& v) const;
  // Chooses the first volume the tool would act on, when there is one.
  void pickFirstVolume();
  QWidget* mainWindow() const { return window(); }
  // Starts a job on a volume fixed now; false when the volume has no device to fix.
  bool startJob(RepairJob::Verb verb, const VolumeObj& volume, const QString& name, const QString& type);
  void jobFinished(const RepairJob::Outcome& outcome);
  void showResult(RepairResultViewController::Kind kind, const QString& title, const QString& text);

  // Interface half.
  CustomTableView* parTableView_ = nullptr;
  // The volume list, one row per volume, held still across scans.
  VolumeListModel* model_ = nullptr;
  RightBgView* mainView_ = nullptr;
  RightBgView* formatNodeView_ = nullptr;
  RightBgView* disktoolNodeView_ = nullptr;
  QLabel* loadPro_ = nullptr;
  QLabel* selectDiskInfoLabel_ = nullptr;
  QLabel* noteLabel_ = nullptr;
  QWidget* EidtNameView_ = nullptr;
  QWidget* textBgView_ = nullptr;
  QLineEdit* eidtNameTextFiled_ = nullptr;
  TextImageButton* saveButton_ = nullptr;
  TextImageButton* cancelRenameButton_ = nullptr;
  TextImageButton* renameButton_ = nullptr;
  TextImageButton* formatButton_ = nullptr;
  TextImageButton* ejectButton_ = nullptr;
  TCImageButton* aboutButton_ = nullptr;
  QPointer<MakeSureFormatViewController> makeSureFormatVC_;
  QPointer<FormatProViewController> formatProVC_;
  QPointer<FormatEndViewController> formatEndVC_;
  QPointer<RepairResultViewController> resultVC_;
  MainWindowSuperDelegate* superDelegate_ = nullptr;
  WatchMountUnmount* watchMu_ = nullptr;
  VolumeScanner* scanner_ = nullptr;
  std::function<bool(const QUrl&)> openUrl_;
  bool buttonsWired_ = false;
  bool isFormat_ = true;
  int selectIndex_ = 0;
  bool isRenameEdit_ = false;
  QString editStr_;
  int endDelayMs_ = 1000;

  // Work half.
  VolumeObj selectVolume_;
  // The volume the open confirmation or name editor was opened for.
  VolumeObj formatVolume_;
  VolumeObj renameVolume_;
  std::unique_ptr<RepairJob> job_;
  std::unique_ptr<SidebarLock> sidebarLock_;
  bool scanAfterJob_ = false;
  // The screen has been opened with nothing chosen: the scan that ends it chooses the first volume.
  bool pickFirstOnScan_ = false;
  // The device node a job of ours has just remounted (format, relabel): its record keeps the
  // choice at its new mount point in the scan after the job.
  QString movedByJob_;
  RepairJob::Outcome lastFormatOutcome_;
};
