#include "RepairDiskViewController.h"

#include "VolumeRecords.h"

#include "VolumeTable.h"

#include "Color.h"
#include "CommUti.h"
#include "CustomTableView.h"
#include "ImageAndTextCell.h"
#include "Images.h"
#include "JXLinkUrl.h"
#include "NotificationCenter.h"
#include "PanelLook.h"
#include "RightBgView.h"
#include "SidebarLock.h"
#include "TCImageButton.h"
#include "TextImageButton.h"
#include "VolumeListModel.h"
#include "VolumeScanner.h"
#include "WatchMountUnmount.h"
#include "Workspace.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>

namespace {
// Escape in the name editor's field cancels the editor.
class EscapeFilter : public QObject {
 public:
  EscapeFilter(std::function<void()> onEscape, QObject* parent) : QObject(parent), onEscape_(std::move(onEscape)) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(e)->key() != Qt::Key_Escape) return false;
    onEscape_();
    return true;
  }

 private:
  std::function<void()> onEscape_;
};
constexpr int kWidth = 720;
constexpr int kHeight = 600;
// The action buttons' row at the bottom: the right slot and the one left of it.
const QRect kRightSlot(536, 526, 160, 44);
const QRect kLeftSlot(364, 526, 160, 44);

RightBgView* modeView(QWidget* parent, const QString& title, const QString& text) {
  auto* v = new RightBgView(parent);
  v->setGeometry(0, 0, kWidth, 104);
  PanelLook::screenTitle(v, title);
  PanelLook::wrappingLabel(v, text, CommUti::lightFont(13), PanelLook::grey(), QRect(24, 56, 600, 40));
  return v;
}

TextImageButton* actionButton(QWidget* parent, const QString& title, float size) {
  auto* b = new TextImageButton(parent);
  b->setGeometry(kRightSlot);
  b->setButtonEnabled(true);
  b->setImageFromFileNormalName("btn_pril_normal", "btn_pril_press", "btn_pril_hover", "btn_pril_disable");
  b->setTextWithName(title, size);
  return b;
}
}  // namespace

RepairDiskViewController::RepairDiskViewController(QWidget* parent) : QWidget(parent) {
  resize(kWidth, kHeight);
  openUrl_ = [](const QUrl& u) { return Workspace::openUrl(u); };
  buildView();
  scanner_ = new VolumeScanner(VolumeScreen::Repair, this);
  connect(scanner_, &VolumeScanner::scanStarted, this, &RepairDiskViewController::scanStarted);
  connect(scanner_, &VolumeScanner::scanFinished, this, &RepairDiskViewController::scanFinished);
  getallVolumes();
  watchMu_ = new WatchMountUnmount(this);
  // Mounts and unmounts from any watcher rescan; a job has its own fixed target and is not moved.
  for (const char* name : {MCVolumeMountNotification, MCVolumeUnmountNotification})
    NotificationCenter::defaultCenter()->observe(QString::fromLatin1(name), this,
                                                 [this](QObject*, const QVariantMap&) { getallVolumes(); });
  setButtonState();
  setIsFormatOrRename(true);
}

RepairDiskViewController::~RepairDiskViewController() {
  // A job still running is waited for (RepairJob's destructor); the sidebar lock goes with it.
  job_.reset();
  sidebarLock_.reset();
}

void RepairDiskViewController::buildView() {
  mainView_ = new RightBgView(this);
  mainView_->setGeometry(0, 0, kWidth, kHeight);
  formatNodeView_ = modeView(mainView_, QStringLiteral("Disk Format"),
                             QStringLiteral("Erases the selected volume and gives it a new name and file system. "
                                            "Everything on it is lost."));
  disktoolNodeView_ = modeView(mainView_, QStringLiteral("Disk Tool"),
                               QStringLiteral("Renames the selected volume, or ejects it when it is removable."));
  aboutButton_ = PanelLook::titleIconButton(mainView_, QStringLiteral("ic_help"), 0, QStringLiteral("Help"));

  buildTable();

  loadPro_ = new QLabel(mainView_);
  loadPro_->setPixmap(Images::pixmap(QStringLiteral("step_loading"), QSize(24, 24)));
  loadPro_->setGeometry(kWidth / 2 - 12, 270, 24, 24);
  loadPro_->hide();

  selectDiskInfoLabel_ =
      PanelLook::label(mainView_, QString(), CommUti::lightFont(13), PanelLook::white(), QRect(24, 482, 672, 22));
  noteLabel_ = PanelLook::label(mainView_, QString(), CommUti::lightFont(12), getColor(255, 196, 0, 1),
                                QRect(24, 504, 672, 20));
  noteLabel_->hide();

  renameButton_ = actionButton(mainView_, QStringLiteral("Rename"), 16);
  formatButton_ = actionButton(mainView_, QStringLiteral("Format"), 16);
  ejectButton_ = actionButton(mainView_, QStringLiteral("Eject"), 16);
  buildNameEditor();
}

void RepairDiskViewController::buildNameEditor() {
  EidtNameView_ = new QWidget(mainView_);
  EidtNameView_->setGeometry(24, 526, 672, 44);
  textBgView_ = new QWidget(EidtNameView_);
  textBgView_->setGeometry(0, 4, 380, 36);
  textBgView_->setObjectName(QStringLiteral("textBgView"));
  textBgView_->setStyleSheet(QStringLiteral("#textBgView { background: rgb(40,40,57); border: 1px solid rgb(64,64,84);"
                                            " border-radius: 6px; }"));
  eidtNameTextFiled_ = new QLineEdit(textBgView_);
  eidtNameTextFiled_->setGeometry(10, 4, 360, 28);
  eidtNameTextFiled_->setFont(CommUti::lightFont(14));
  eidtNameTextFiled_->setFrame(false);
  eidtNameTextFiled_->setStyleSheet(QStringLiteral("background: transparent; color: white;"));
  connect(eidtNameTextFiled_, &QLineEdit::textEdited, this, &RepairDiskViewController::controlTextDidChange);
  connect(eidtNameTextFiled_, &QLineEdit::returnPressed, this, [this] { saveButtonAction(); });
  cancelRenameButton_ = PanelLook::secondaryButton(EidtNameView_, QStringLiteral("Cancel"), QRect(396, 6, 110, 32));
  connect(cancelRenameButton_, &QAbstractButton::clicked, this, [this] { cancelRenameAction(); });
  eidtNameTextFiled_->installEventFilter(new EscapeFilter([this] { cancelRenameAction(); }, eidtNameTextFiled_));
  saveButton_ = new TextImageButton(EidtNameView_);
  saveButton_->setGeometry(516, 6, 110, 32);
  saveButton_->setButtonEnabled(true);
  saveButton_->setImageFromFileNormalName("btn_pril_normal", "btn_pril_press", "btn_pril_hover", "btn_pril_disable");
  saveButton_->setTextWithName(QStringLiteral("Save"), 12);
  EidtNameView_->hide();
}

void RepairDiskViewController::buildTable() {
  parTableView_ = VolumeTable::build(mainView_, &model_, &selectVolume_, &VolumeObj::diskType);
  connect(parTableView_, &QAbstractItemView::pressed, this, [this](const QModelIndex& i) {
    if (i.column() == kCheckBox)
      selectVolumeButton(i.row());
    else
      tableShouldSelectRow(i.row());
  });
}

const QList<VolumeObj>& RepairDiskViewController::allVolumeArr() const { return model_->volumes(); }
QWidget* RepairDiskViewController::formatNodeView() const { return formatNodeView_; }
QWidget* RepairDiskViewController::disktoolNodeView() const { return disktoolNodeView_; }
bool RepairDiskViewController::isScanV() const { return scanner_->isScanning() || job_ != nullptr; }

void RepairDiskViewController::setButtonState() {
  if (buttonsWired_) return;
  buttonsWired_ = true;
  connect(renameButton_, &QAbstractButton::clicked, this, [this] { renameButtonAction(); });
  connect(ejectButton_, &QAbstractButton::clicked, this, [this] { ejectButtonAction(); });
  connect(formatButton_, &QAbstractButton::clicked, this, [this] { formatButtonAction(); });
  connect(saveButton_, &QAbstractButton::clicked, this, [this] { saveButtonAction(); });
  connect(aboutButton_, &QAbstractButton::clicked, this, [this] { aboutButtonAction(); });
}

void RepairDiskViewController::aboutButtonAction() {
  // The guide's page about this screen.
  const QString link = JXLinkUrl::GuidePage(isFormat_ ? QStringLiteral("disk-format.html") : QStringLiteral("disk-tool.html"));
  if (!link.isEmpty() && openUrl_) openUrl_(QUrl(link));
}

void RepairDiskViewController::setIsFormatOrRename(bool format) {
  isFormat_ = format;
  formatNodeView_->setVisible(format);
  disktoolNodeView_->setVisible(!format);
  hideActionButtons();
  closeNameEditor();
  // The screen is opened: only now, and only with nothing chosen, is a volume chosen for the user.
  pickFirstOnScan_ = selectVolume_.volumePath.isEmpty();
  if (isScanV()) return;
  // Without a scan to end (none asked, or a job holds it back) the choice and buttons come now.
  if (pickFirstOnScan_) pickFirstVolume();
  pickFirstOnScan_ = false;
  changeButtonPoint();
}

bool RepairDiskViewController::isChosen(const VolumeObj& v) const {
  if (selectVolume_.volumePath.isEmpty() || v.volumePath != selectVolume_.volumePath) return false;
  // A device node that now serves another mount is another volume, unless a job of ours on that
  // very device moved it (a format or a relabel mounts it again under its new name).
  return v.volumeMountPoint == selectVolume_.volumeMountPoint || v.volumePath == movedByJob_;
}

void RepairDiskViewController::pickFirstVolume() {
  const QList<VolumeObj>& volumes = model_->volumes();
  // The first volume the tool would act on, never the system's.
  for (qsizetype i = 0; i < volumes.size(); ++i) {
    if (!volumes[i].refusal.isEmpty() || volumes[i].volumePath.isEmpty()) continue;
    selectVolume_ = volumes[i];
    selectIndex_ = int(i);
    parTableView_->setSelectNum(int(i));
    reloadTable();
    return;
  }
}

void RepairDiskViewController::hideActionButtons() {
  renameButton_->hide();
  ejectButton_->hide();
  formatButton_->hide();
  EidtNameView_->hide();
}

void RepairDiskViewController::closeNameEditor() {
  EidtNameView_->hide();
  isRenameEdit_ = false;
  editStr_.clear();
}

void RepairDiskViewController::changeButtonPoint() {
  hideActionButtons();
  noteLabel_->hide();
  const bool chosen = !selectVolume_.volumePath.isEmpty();
  if (chosen)
    selectDiskInfoLabel_->setText(QStringLiteral("You have selected: %1").arg(selectVolume_.volumeName));
  else
    selectDiskInfoLabel_->setText(model_->rowCount() > 0 ? QStringLiteral("Select a volume in the list.") : QString());
  if (isScanV()) return;
  // Each button has one place whatever is selected, so a click never lands on another verb; a verb
  // diskutil would refuse, or one with no volume chosen, is shown but off (with the refusal's
  // reason below).
  const QString& refusal = selectVolume_.refusal;
  QString note;
  if (isFormat_) {
    formatButton_->setGeometry(kRightSlot);
    formatButton_->setButtonEnabled(chosen && refusal.isEmpty());
    formatButton_->show();
    if (chosen && !refusal.isEmpty()) note = QStringLiteral("This volume cannot be formatted: %1.").arg(refusal);
  } else {
    const QString ejectNo = selectVolume_.bCanEject ? selectVolume_.ejectRefusal : QString();
    renameButton_->setGeometry(kLeftSlot);
    renameButton_->setButtonEnabled(chosen && refusal.isEmpty());
    renameButton_->show();
    ejectButton_->setGeometry(kRightSlot);
    ejectButton_->setButtonEnabled(chosen && selectVolume_.bCanEject && ejectNo.isEmpty());
    ejectButton_->show();
    if (chosen && !refusal.isEmpty())
      note = QStringLiteral("This volume cannot be renamed or ejected: %1.").arg(refusal);
    else if (chosen && !ejectNo.isEmpty())
      note = QStringLiteral("This volume cannot be ejected: %1.").arg(ejectNo);
  }
  if (!note.isEmpty()) {
    noteLabel_->setToolTip(note);
    noteLabel_->setText(noteLabel_->fontMetrics().elidedText(note, Qt::ElideRight, noteLabel_->width()));
    noteLabel_->show();
  }
}

void RepairDiskViewController::getallVolumes() {
  if (job_) {
    // The job ends with a scan of its own, after its volume has come back.
    scanAfterJob_ = true;
    return;
  }
  scanner_->getallVolumes();
}

void RepairDiskViewController::scanStarted() {
  selectDiskInfoLabel_->setText(QString());
  hideActionButtons();
  noteLabel_->hide();
  // The rows stay while the scan runs: the list changes only by what the scan finds.
  loadPro_->show();
}

void RepairDiskViewController::scanFinished() {
  model_->merge(scanner_->volumes());
  const QList<VolumeObj>& volumes = model_->volumes();
  // The chosen volume stays chosen in its row, so that a mount elsewhere never moves the choice
  // onto another volume; a volume that has gone leaves nothing chosen until the user picks one.
  int row = -1;
  for (qsizetype i = 0; i < volumes.size() && row < 0; ++i)
    if (isChosen(volumes[i])) row = int(i);
  selectVolume_ = row >= 0 ? volumes[row] : VolumeObj{};
  selectIndex_ = row;
  parTableView_->setSelectNum(row);
  // Another scan asked for meanwhile has the last word; the screen's opening is judged on it.
  if (!scanner_->isScanAgainAsked()) {
    movedByJob_.clear();
    if (pickFirstOnScan_ && row < 0) pickFirstVolume();
    pickFirstOnScan_ = false;
  }
  closeNameEditor();
  loadPro_->hide();
  reloadTable();
  changeButtonPoint();
}

void RepairDiskViewController::reloadTable() {
  parTableView_->viewport()->update();
}

bool RepairDiskViewController::tableShouldSelectRow(int row) {
  if (row < 0 || row >= model_->rowCount()) return false;
  pickFirstOnScan_ = false;
  parTableView_->setSelectNum(row);
  selectIndex_ = row;
  reloadTable();
  closeNameEditor();
  selectVolume_ = model_->volumes()[row];
  changeButtonPoint();
  return true;
}

void RepairDiskViewController::selectVolumeButton(int clickedRow) { tableShouldSelectRow(clickedRow); }
