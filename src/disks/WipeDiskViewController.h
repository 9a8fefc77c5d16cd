#pragma once
#include "HistoryViewController.h"
#include "MakeSureWipeDiskViewController.h"
#include "MakeSureWipeFreeSpaceViewController.h"
#include "ScreenContracts.h"
#include "VolumeTable.h"
#include "SetEraserLevelVC.h"
#include "VolumeObj.h"
#include "WipeDiskProViewController.h"
#include "WipeFreeSpaceProViewController.h"
#include "WipeRun.h"
#include "WipeTarget.h"

#include <QPointer>
#include <QWidget>

class CustomTableView;
class DialogViewController;
class ImageAndTextCell;
class QLabel;
class RightBgView;
class TCImageButton;
class TextImageButton;
class VolumeListModel;
class VolumeScanner;
class WatchMountUnmount;
class WipeFailViewController;
class WipeSuccessViewController;

// The screen of Erase Hard Drive (mode 1) and Erase Free Space (mode 2): the mounted volumes as a
// table with one radio button per row, the selection text, "Erase Now", a view per mode, and the
// erasure-level and history panels that slide in over it. A run is confirmed, fixed on its target
// (WipeTarget), carried out by a WipeRun with a progress dialog, and ended with a result dialog and
// a history record.
//
// The layout, the table and the panels are in WipeDiskViewController.cpp; the run and its end in
// WipeDiskViewControllerRun.cpp.
class WipeDiskViewController : public QWidget,
                               public WipeScreenOps,
                               public MakeSureWipeDiskVCDelegate,
                               public MakeSureWipeFreeSpaceVCDelegate,
                               public WipeDiskProVCDelegate,
                               public WipeFreeSpaceProVCDelegate,
                               public SetEraserLevelVCDelegate,
                               public HistoryVCDelegate {
  Q_OBJECT
 public:
  // The table's columns by identifier.
  enum Column { kCheckBox = VolumeTable::kCheckBox, kName, kType, kTotalSize, kFreeSize, kColumnCount };
  static QString columnIdentifier(int column) { return VolumeTable::columnIdentifier(column); }

  explicit WipeDiskViewController(QWidget* parent = nullptr);
  ~WipeDiskViewController() override;

  void setSuperDelegate(MainWindowSuperDelegate* d) { superDelegate_ = d; }

  // WipeScreenOps
  void getallVolumes() override;
  void changeFormatOrFreeSpaceView(int mode) override;
  void endAppRemoveFolder() override;

  // 2 erase hard drive, 1 erase free space.
  int selectEraserType() const { return selectEraserType_; }
  void changeHistoryButtonState();

  // The table: a click on a row (or its radio button) makes it the selected volume.
  void tableShouldSelectRow(int row);
  void selectVolumeButton(int clickedRow = -1);
  // "Erase Now".
  void wipeButtonAction();
  void setButtonAction();
  void historyButtonAction();
  void aboutButtonAction();

  // Dialog results.
  void makeSureToWipeSelectVolume() override;
  void makeSureToWipeFreeSpaceSelectVolume() override;
  void cancelWipeDiskButtonAction() override;
  void cancelWipeSpaceButtonAction() override;
  void closeSetEraserLevelView() override;
  void closeHistoryView() override;

  // State for tests and the main window.
  const QList<VolumeObj>& allVolumeArr() const;
  const VolumeObj& selectVolumeObj() const { return selectVolumeObj_; }
  int selectIndex() const { return selectIndex_; }
  bool isScanning() const;
  bool isRunning() const { return run_ != nullptr; }
  QString wipeScanPathStr() const { return wipeScanPathStr_; }
  CustomTableView* parTableView() const { return parTableView_; }
  TextImageButton* wipeButton() const { return wipeButton_; }
  QLabel* selectDiskInfoLabel() const { return selectDiskInfoLabel_; }
  QLabel* failNodeLabel() const { return failNodeLabel_; }
  // Why the selected volume cannot be erased (hidden when it can).
  QLabel* noteLabel() const { return noteLabel_; }
  TCImageButton* historyButton() const { return historyButton_; }
  QWidget* wipeHardNodeView() const;
  QWidget* wipeFreeSpaceNodeView() const;
  QWidget* setEraserLevelView() const;
  QWidget* historyView() const;
  SetEraserLevelVC* setEraserLevelVC() const { return setEraserLevelVC_; }
  HistoryViewController* historyVC() const { return historyVC_; }
  // The dialog shown last (null once it has gone).
  DialogViewController* lastDialog() const { return lastDialog_; }
  WipeProgressDialog* progressDialog() const;
  WipeRun* run() const { return run_; }
  // The history's result and the end text of a run that had to leave free space unwritten.
  static QString partlyErasedText(qint64 keptFree);
  static QString partlyErasedEndText(qint64 keptFree);
  // The same where free space could not be reached on a volume that holds no system folder.
  // why: the reason, as FreeSpaceFill::unreachedWhy gives it (may be empty).
  static QString partlyErasedUnreachedText(qint64 unreached, const QString& why = {});
  static QString partlyErasedUnreachedEndText(qint64 unreached, const QString& why = {});
  // The same where the volume keeps small files' data inside their file records (ext4
  // inline_data), which no fill reaches.
  static QString partlyErasedInRecordsText();
  static QString partlyErasedInRecordsEndText();

  // Tests: a smaller fill unit, no 2-second pause before the result, the scan to use.
  void setFillUnitForTesting(qint64 unit) { fillUnit_ = unit; }
  void setEndDelayForTesting(int ms) { endDelayMs_ = ms; }
  // Tests: called on the fill's thread at each of its progress steps (WipeRun::setAtFillProgressForTesting).
  void setAtFillProgressForTesting(std::function<void(float)> hook) { atFillProgress_ = std::move(hook); }
  VolumeScanner* scanner() const { return scanner_; }

 private:
  void buildView();
  void buildTable();
  void scanFinished();
  void reloadTable();
  void slidePanel(QWidget* container, bool in);
  void showPanel(QWidget* panel, QWidget* container);
  void present(DialogViewController* dialog);
  void startRun(WipeRun::Mode mode);
  void runFinished(const QString& errorString);
  void showComplite();
  void showEndEraser();
  // The run's result as the history records it, from how it ended.
  QString runResultText() const;
  // Writes the run to the history once; whether it was written.
  bool recordRun();

  // Interface half.
  CustomTableView* parTableView_ = nullptr;
  // The volume list, one row per volume, held still across scans.
  VolumeListModel* model_ = nullptr;
  RightBgView* mainView_ = nullptr;
  RightBgView* wipeHardNodeView_ = nullptr;
  RightBgView* wipeFreeSpaceNodeView_ = nullptr;
  RightBgView* setEraserLevelView_ = nullptr;
  RightBgView* historyView_ = nullptr;
  TextImageButton* wipeButton_ = nullptr;
  QLabel* failNodeLabel_ = nullptr;
  QLabel* noteLabel_ = nullptr;
  QLabel* selectDiskInfoLabel_ = nullptr;
  QLabel* loadPro_ = nullptr;
  TCImageButton* setButton_ = nullptr;
  TCImageButton* historyButton_ = nullptr;
  TCImageButton* aboutButton_ = nullptr;
  QPointer<SetEraserLevelVC> setEraserLevelVC_;
  QPointer<HistoryViewController> historyVC_;
  QPointer<DialogViewController> lastDialog_;
  QPointer<WipeDiskProViewController> wipeDiskProVC_;
  QPointer<WipeFreeSpaceProViewController> wipeFreeSpaceVC_;
  MainWindowSuperDelegate* superDelegate_ = nullptr;
  WatchMountUnmount* watchMu_ = nullptr;
  VolumeScanner* scanner_ = nullptr;
  int selectIndex_ = -1;

  // Engine half.
  VolumeObj selectVolumeObj_;
  int selectEraserType_ = 2;
  WipeRun* run_ = nullptr;
  WipeTarget runTarget_;
  WipeRun::Mode runMode_ = WipeRun::Mode::FreeSpace;
  bool isCancelEraser_ = false;
  bool isRounding_ = false;
  QString errorString_;
  qint64 keptFree_ = 0;
  qint64 unreached_ = 0;
  QString unreachedWhy_;
  bool dataInRecords_ = false;
  qint64 written_ = 0;
  // A run was started and its history row is not written yet.
  bool runUnrecorded_ = false;
  bool runRecordedOk_ = false;
  QString wipeScanPathStr_;
  qint64 fillUnit_ = FillPlan::kFillUnit;
  int endDelayMs_ = 2000;
  std::function<void(float)> atFillProgress_;
};
