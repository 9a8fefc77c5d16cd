/*
 * Builds and drives the erase screen: a fixed layout with one header view per mode, the shared
 * volume table, the selection and note labels, the Erase Now button, and two panels parked off
 * screen to the right. A VolumeScanner rebuilds the list at start and on every mount or unmount
 * notification; scanFinished merges it into the model and finds the chosen volume again by device
 * path. selectVolumeButton brings the selection text, the button's state and the refusal note in
 * line with the chosen row and selectEraserType_. wipeButtonAction picks the dialog from the
 * chosen volume and the mode.
 */
#include "WipeDiskViewController.h"

#include "VolumeRecords.h"

#include "VolumeTable.h"

#include "Color.h"
#include "CommUti.h"
#include "CustomTableView.h"
#include "ImageAndTextCell.h"
#include "Images.h"
#include "JXLinkUrl.h"
#include "NTFSViewController.h"
#include "NotificationCenter.h"
#include "PanelLook.h"
#include "PublicUtilities.h"
#include "RightBgView.h"
#include "SystemEraserViewController.h"
#include "TCImageButton.h"
#include "TextImageButton.h"
#include "VolumeListModel.h"
#include "VolumeScanner.h"
#include "WatchMountUnmount.h"
#include "Workspace.h"

#include <QHeaderView>
#include <QLabel>
#include <QLoggingCategory>
#include <QPropertyAnimation>

Q_LOGGING_CATEGORY(lcWipeScreen, "orvelle.wipescreen", QtWarningMsg)

namespace {
constexpr int kWidth = 720;
// Where the level and history panels wait, and slide in from and back to.
constexpr int kPanelOut = 784;
constexpr int kHeight = 600;

// One mode's header: the title and a grey description in the top 104 pixels; both modes' headers
// sit in this same place and only one is visible.
RightBgView* modeView(QWidget* parent, const QString& title, const QString& text) {
  auto* v = new RightBgView(parent);
  v->setGeometry(0, 0, kWidth, 104);
  PanelLook::screenTitle(v, title);
  PanelLook::wrappingLabel(v, text, CommUti::lightFont(13), PanelLook::grey(), QRect(24, 56, 560, 40));
  return v;
}
}  // namespace

WipeDiskViewController::WipeDiskViewController(QWidget* parent) : QWidget(parent) {
  resize(kWidth, kHeight);
  buildView();
  // Made after buildView(), because its slots use loadPro_ and the model, which are built there.
  scanner_ = new VolumeScanner(VolumeScreen::Wipe, this);
  connect(scanner_, &VolumeScanner::scanStarted, this, [this] { loadPro_->show(); });
  connect(scanner_, &VolumeScanner::scanFinished, this, &WipeDiskViewController::scanFinished);
  // The first scan starts at once, but its list arrives later through scanFinished, so the table
  // is empty until then.
  getallVolumes();
  changeHistoryButtonState();
  watchMu_ = new WatchMountUnmount(this);
  // Mounts and unmounts from any watcher rescan; they never touch a run, which has its own target.
  for (const char* name : {MCVolumeMountNotification, MCVolumeUnmountNotification})
    NotificationCenter::defaultCenter()->observe(QString::fromLatin1(name), this,
                                                 [this](QObject*, const QVariantMap&) { getallVolumes(); });
  changeFormatOrFreeSpaceView(1);
}

WipeDiskViewController::~WipeDiskViewController() {
  // A run still going stops and leaves no fill folder behind.
  if (run_) run_->stopAndWait();
}

void WipeDiskViewController::buildView() {
  mainView_ = new RightBgView(this);
  mainView_->setGeometry(0, 0, kWidth, kHeight);
  wipeHardNodeView_ = modeView(mainView_, QStringLiteral("Erase Hard Drive"),
                               QStringLiteral("Reformats the selected hard drive and overwrites all of its space, so "
                                              "that none of its data can be recovered."));
  wipeFreeSpaceNodeView_ = modeView(mainView_, QStringLiteral("Erase Free Space"),
                                    QStringLiteral("Overwrites the free space of the selected hard drive, so that "
                                                   "deleted and lost files cannot be recovered. Your files are kept."));
  setButton_ = PanelLook::titleIconButton(mainView_, QStringLiteral("ic_setting"), 2, QStringLiteral("Erasure Level"));
  historyButton_ =
      PanelLook::titleIconButton(mainView_, QStringLiteral("ic_history"), 1, QStringLiteral("Erasure History"));
  aboutButton_ = PanelLook::titleIconButton(mainView_, QStringLiteral("ic_help"), 0, QStringLiteral("Help"));
  connect(setButton_, &QAbstractButton::clicked, this, [this] { setButtonAction(); });
  connect(historyButton_, &QAbstractButton::clicked, this, [this] { historyButtonAction(); });
  connect(aboutButton_, &QAbstractButton::clicked, this, [this] { aboutButtonAction(); });

  buildTable();

  loadPro_ = new QLabel(mainView_);
  loadPro_->setPixmap(Images::pixmap(QStringLiteral("step_loading"), QSize(24, 24)));
  // Centred: 720 / 2 - 12 = 348, so the 24-pixel spinner spans 348 to 372.
  loadPro_->setGeometry(kWidth / 2 - 12, 270, 24, 24);
  loadPro_->hide();

  selectDiskInfoLabel_ =
      PanelLook::label(mainView_, QStringLiteral(" "), CommUti::lightFont(13), PanelLook::white(), QRect(24, 482, 460, 22));
  failNodeLabel_ = PanelLook::label(mainView_, QStringLiteral("The last erasure was cancelled."),
                                    CommUti::lightFont(12), PanelLook::grey(), QRect(24, 508, 460, 20));
  failNodeLabel_->hide();
  // Why the selected volume cannot be erased, under the button that stays off for it.
  noteLabel_ = PanelLook::wrappingLabel(mainView_, QString(), CommUti::lightFont(12), getColor(255, 196, 0, 1),
                                        QRect(24, 530, 470, 40));
  noteLabel_->hide();
  wipeButton_ = PanelLook::mainButton(mainView_, QStringLiteral("Erase Now"), QRect(516, 522, 180, 48));
  // Stays off until selectVolumeButton finds a valid row for the mode.
  wipeButton_->setButtonEnabled(false);
  connect(wipeButton_, &QAbstractButton::clicked, this, [this] { wipeButtonAction(); });

  // The two panels wait to the right of the screen and slide in over it.
  setEraserLevelView_ = new RightBgView(this);
  historyView_ = new RightBgView(this);
  for (RightBgView* v : {setEraserLevelView_, historyView_}) {
    // kPanelOut (784) lies past the 720-pixel width, so a panel placed there stays outside the
    // screen until slidePanel moves it to 0.
    v->setGeometry(kPanelOut, 0, kWidth, kHeight);
    v->hide();
  }
}

void WipeDiskViewController::buildTable() {
  // Shows volumeType in the Type column and lends the table the address of selectVolumeObj_, a
  // member of this widget, which outlives the table it parents.
  parTableView_ = VolumeTable::build(mainView_, &model_, &selectVolumeObj_, &VolumeObj::volumeType);
  connect(parTableView_, &QAbstractItemView::pressed, this, [this](const QModelIndex& i) {
    // A press on the radio-button column selects through selectVolumeButton directly; a press
    // elsewhere goes through tableShouldSelectRow, which checks the row first.
    if (i.column() == kCheckBox)
      selectVolumeButton(i.row());
    else
      tableShouldSelectRow(i.row());
  });
}

const QList<VolumeObj>& WipeDiskViewController::allVolumeArr() const { return model_->volumes(); }
bool WipeDiskViewController::isScanning() const { return scanner_->isScanning(); }
QWidget* WipeDiskViewController::wipeHardNodeView() const { return wipeHardNodeView_; }
QWidget* WipeDiskViewController::wipeFreeSpaceNodeView() const { return wipeFreeSpaceNodeView_; }
QWidget* WipeDiskViewController::setEraserLevelView() const { return setEraserLevelView_; }
QWidget* WipeDiskViewController::historyView() const { return historyView_; }

void WipeDiskViewController::getallVolumes() { scanner_->getallVolumes(); }

void WipeDiskViewController::scanFinished() {
  loadPro_->hide();
  model_->merge(scanner_->volumes());
  // The chosen volume keeps its row; a volume that has gone leaves nothing chosen.
  selectIndex_ = model_->rowOf(selectVolumeObj_.volumePath);
  // An empty record has an empty volumePath, so the table marks no row and wipeButtonAction does
  // nothing.
  if (selectIndex_ < 0) selectVolumeObj_ = VolumeObj{};
  // With no argument it uses selectIndex_, so the button and note follow the row found again, or
  // turn off when it is -1.
  selectVolumeButton();
  reloadTable();
}

void WipeDiskViewController::reloadTable() {
  parTableView_->setRowNum(selectIndex_);
  parTableView_->viewport()->update();
}

void WipeDiskViewController::tableShouldSelectRow(int row) {
  // A row outside the model is ignored and the selection stays as it was.
  if (row < 0 || row >= model_->rowCount()) return;
  parTableView_->setRowNum(row);
  selectIndex_ = row;
  selectVolumeButton();
  reloadTable();
}

void WipeDiskViewController::selectVolumeButton(int clickedRow) {
  // Cleared first, so an out-of-range row leaves the text blank, the note hidden and the button
  // off.
  selectDiskInfoLabel_->setText(QStringLiteral(" "));
  noteLabel_->hide();
  // The default -1 falls back to the stored selectIndex_, as after a rescan or a change of mode.
  const int row = clickedRow >= 0 ? clickedRow : selectIndex_;
  if (row < 0 || row >= model_->rowCount()) {
    wipeButton_->setButtonEnabled(false);
    return;
  }
  selectIndex_ = row;
  selectVolumeObj_ = model_->volumes()[row];
  reloadTable();
  selectDiskInfoLabel_->setText(QStringLiteral("You have selected: %1").arg(selectVolumeObj_.volumeName));
  // The system's own volume may have its free space erased, never the whole drive: as on the
  // other disk screens, the button stays where it is but off, with diskutil's reason below.
  const bool refused = selectEraserType_ == 2 && VolumeRecords::isSystem(selectVolumeObj_);
  wipeButton_->setButtonEnabled(!refused);
  if (refused) {
    noteLabel_->setText(QStringLiteral("This drive cannot be erased: %1.").arg(selectVolumeObj_.refusal));
    noteLabel_->show();
  }
}

void WipeDiskViewController::changeFormatOrFreeSpaceView(int mode) {
  // Mode 1 gives type 2 (erase hard drive); any other mode gives type 1 (erase free space).
  selectEraserType_ = mode == 1 ? 2 : 1;
  wipeHardNodeView_->setVisible(mode == 1);
  wipeFreeSpaceNodeView_->setVisible(mode != 1);
  mainView_->show();
  // Any panel still shown slides back out, so the main view is uncovered after a change of mode.
  for (RightBgView* v : {setEraserLevelView_, historyView_})
    if (v->isVisible()) slidePanel(v, false);
  // What may be done with the selected volume depends on the mode.
  if (!isRunning()) selectVolumeButton();
}

void WipeDiskViewController::changeHistoryButtonState() {
  // The stored flag is read as text and then as a number; empty text or anything else that is not
  // a non-zero integer shows the no-history icon.
  const bool have = PublicUtilities::getUpDataHistoryStr(QStringLiteral("WipeVolumeHistory")).toString().toInt() != 0;
  const QString base = have ? QStringLiteral("ic_history") : QStringLiteral("ic_nohistory");
  historyButton_->setButtonEnabled(true);
  // All four images come from one base name with _press, _hover or _disable added, for example
  // ic_history_press.
  historyButton_->setImageFromFileNormalName(base, base + "_press", base + "_hover", base + "_disable");
}

void WipeDiskViewController::slidePanel(QWidget* container, bool in) {
  container->show();
  container->raise();
  // The animation is a child of the container and deletes itself when stopped, so repeated slides
  // leave no animations behind.
  auto* a = new QPropertyAnimation(container, "pos", container);
  a->setDuration(500);
  // Sliding in always starts at kPanelOut; sliding out starts from wherever the panel is at that
  // moment.
  a->setStartValue(in ? QPoint(kPanelOut, 0) : container->pos());
  a->setEndValue(in ? QPoint(0, 0) : QPoint(kPanelOut, 0));
  // Only a slide-out hides the container, and only after its 500 ms have run.
  if (!in) connect(a, &QAbstractAnimation::finished, container, &QWidget::hide);
  a->start(QAbstractAnimation::DeleteWhenStopped);
}

void WipeDiskViewController::showPanel(QWidget* panel, QWidget* container) {
  panel->setGeometry(container->rect());
  panel->show();
  slidePanel(container, true);
}

void WipeDiskViewController::setButtonAction() {
  // A panel left from an earlier click is deleted later and replaced, so each click shows a fresh,
  // newly filled panel.
  if (setEraserLevelVC_) setEraserLevelVC_->deleteLater();
  setEraserLevelVC_ = new SetEraserLevelVC(setEraserLevelView_);
  setEraserLevelVC_->setDelegate(this);
  setEraserLevelVC_->setEraserLevelSelect();
  showPanel(setEraserLevelVC_, setEraserLevelView_);
}

void WipeDiskViewController::closeSetEraserLevelView() { slidePanel(setEraserLevelView_, false); }

void WipeDiskViewController::historyButtonAction() {
  // Opening the history sets the stored flag to 0 first, so the button then shows the no-history
  // icon.
  PublicUtilities::writeUpDataHistoryStr(QStringLiteral("WipeVolumeHistory"), QStringLiteral("0"));
  changeHistoryButtonState();
  if (historyVC_) historyVC_->deleteLater();
  historyVC_ = new HistoryViewController(historyView_);
  historyVC_->setDelegate(this);
  historyVC_->setTypeStr(QStringLiteral("WipeVolume"));
  historyVC_->getEraserHistory();
  showPanel(historyVC_, historyView_);
}

void WipeDiskViewController::closeHistoryView() { slidePanel(historyView_, false); }

void WipeDiskViewController::aboutButtonAction() {
  // The guide's page about this screen.
  const QString link = JXLinkUrl::GuidePage(selectEraserType_ == 2 ? QStringLiteral("erase-hard-drive.html") : QStringLiteral("erase-free-space.html"));
  // An empty link opens nothing.
  if (!link.isEmpty()) Workspace::openUrl(QUrl(link));
}

void WipeDiskViewController::wipeButtonAction() {
  if (selectVolumeObj_.volumePath.isEmpty()) return;
  const QString type = selectVolumeObj_.volumeType;
  // A type containing either "ntfs" or "NTFS" gets only the NTFS notice and no erasure.
  if (type.contains(QLatin1String("ntfs")) || type.contains(QLatin1String("NTFS"))) {
    present(new NTFSViewController);
    return;
  }
  // The button is off for the system's volume; a call that still comes is refused here too.
  if (VolumeRecords::isSystem(selectVolumeObj_) && selectEraserType_ == 2) {
    auto* notice = new SystemEraserViewController;
    notice->setReason(selectVolumeObj_.refusal);
    present(notice);
    return;
  }
  // Type 2 asks to confirm erasing the whole drive and type 1 erasing its free space; both dialogs
  // name the volume and its device and report back to this object as their delegate.
  if (selectEraserType_ == 2) {
    auto* vc = new MakeSureWipeDiskViewController;
    vc->setDelegate(this);
    vc->setDrive(selectVolumeObj_.volumeName, selectVolumeObj_.volumePath);
    present(vc);
  } else if (selectEraserType_ == 1) {
    auto* vc = new MakeSureWipeFreeSpaceViewController;
    vc->setDelegate(this);
    vc->setDrive(selectVolumeObj_.volumeName, selectVolumeObj_.volumePath);
    present(vc);
  } else {
    qCWarning(lcWipeScreen) << "no select type";
  }
}

void WipeDiskViewController::present(DialogViewController* dialog) {
  lastDialog_ = dialog;
  presentDialog(dialog, window());
}
