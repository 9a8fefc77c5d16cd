/*
 * The disk copy screen: a source slot and a destination slot filled from a disk popover or a drop,
 * a chooser for copying all or some files, and a space test that gates "Copy Now". The source is
 * fromeVolume_ or a drop (isDragValue_), with its size in usedSize_ or selectFilesSize_. The
 * destination is toVolume_, with its free space in freeSize_. A value of -1 means not yet known
 * and holds the test back. A timer and mount notifications re-read the free space on detached
 * threads, which hand their answers back through a shared gate that the destructor closes.
 * services_ holds the outside effects as replaceable functions.
 */
#include "DiskCopyViewController.h"

#include "Color.h"
#include "CommUti.h"
#include "DiskQueries.h"
#include "EumeRoot.h"
#include "FolderEntries.h"
#include "JXLinkUrl.h"
#include "NodeTreeOperator.h"
#include "NotificationCenter.h"
#include "PanelLook.h"
#include "PublicUtilities.h"
#include "RightBgView.h"
#include "TCImageButton.h"
#include "TextImageButton.h"
#include "WatchMountUnmount.h"
#include "Workspace.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTimer>
#include <mutex>
#include <system_error>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>

namespace {
constexpr int kWidth = 720;
constexpr int kHeight = 600;
const char* const kSameDrive = "You can\u2019t select the source drive as the destination drive, just select another drive.";
const char* const kNoSpace = "Insufficient disk space on this destination drive, please select another drive.";
const QString kEmptySource = QStringLiteral("Click to Select a Source\u2026");
const QString kEmptyDestination = QStringLiteral("Click to Select a Destination\u2026");
// How often the destination's free space is read while the screen is in view: a statvfs, cheap.
constexpr int kFreeRefreshMs = 2000;
}  // namespace

// Where a free-space read hands its answer: the screen while it lives, nothing after.
struct DiskCopyViewController::FreeReadGate {
  // The mutex is held both while a read thread looks at screen and queues its call and while the
  // destructor clears screen, so the two cannot overlap.
  std::mutex mutex;
  DiskCopyViewController* screen = nullptr;
};

DiskCopyViewController::DiskCopyViewController(QWidget* parent) : QWidget(parent) {
  resize(kWidth, kHeight);
  services_.openUrl = [](const QUrl& u) { return Workspace::openUrl(u); };
  services_.openFolder = [](const QString& p) { Workspace::openFile(p); };
  services_.now = [] { return QDateTime::currentDateTime(); };
  // f_bavail times f_frsize is the space open to ordinary users. For example, 1,000,000 blocks of
  // 4096 bytes give 4,096,000,000. Both are widened to qint64 before the product. A failed statvfs
  // gives -1, which the callers treat as unknown.
  services_.freeBytes = [](const QString& path) -> qint64 {
    struct statvfs sv {};
    if (::statvfs(QFile::encodeName(path).constData(), &sv) != 0) return -1;
    return qint64(sv.f_bavail) * qint64(sv.f_frsize);
  };

  auto* bg = new RightBgView(this);
  bg->setGeometry(rect());
  PanelLook::screenTitle(bg, QStringLiteral("Disk Copy"));
  PanelLook::label(bg, QStringLiteral("Copy a whole drive, or the files you choose, into a new folder on another drive."),
                   CommUti::lightFont(13), PanelLook::grey(), QRect(24, 56, 640, 20));

  controller_ = new Controller(this);
  controller_->setADelegate(this);

  cloneButton_ = PanelLook::mainButton(bg, QStringLiteral("Copy Now"), QRect(kWidth - 192, 518, 168, 46));
  // The button stays off until a source and a destination pass the space test.
  cloneButton_->setButtonEnabled(false);
  connect(cloneButton_, &QAbstractButton::clicked, this, [this] { cloneButtonAction(); });

  selectFromView_ = new QWidget(bg);
  selectFromView_->setGeometry(64, 130, SelectValueView::kWidth, SelectValueView::kHeight);
  selectToView_ = new QWidget(bg);
  selectToView_->setGeometry(kWidth - 64 - SelectValueView::kWidth, 130, SelectValueView::kWidth,
                             SelectValueView::kHeight);
  auto* arrow = PanelLook::label(bg, QStringLiteral("\u2192"), CommUti::lightFont(28), PanelLook::grey(),
                                 QRect(336, 200, 48, 40), Qt::AlignCenter);
  // Clicks pass through the arrow to whatever lies beneath it.
  arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
  PanelLook::label(bg, QStringLiteral("Source"), CommUti::regularFont(13), PanelLook::grey(),
                   QRect(64, 104, 200, 20));
  PanelLook::label(bg, QStringLiteral("Destination"), CommUti::regularFont(13), PanelLook::grey(),
                   QRect(selectToView_->x(), 104, 200, 20));

  comboBoxView_ = new QWidget(bg);
  comboBoxView_->setGeometry(64, 344, 272, 28);
  lComboBox_ = new LComboBox(comboBoxView_);
  lComboBox_->setLconboBoxDelegate(this);
  // The chooser stays locked until there is a source.
  lComboBox_->setlComboBoxEnde(false);
  lComboBox_->setStrLabelValue(QStringLiteral("Copy All Files"));
  isDragValue_ = false;

  // Whether this warning is shown doubles as the "too small" state that judgeSpaceAgain compares
  // against.
  errorView_ = new QWidget(bg);
  errorView_->setGeometry(selectToView_->x(), 344, SelectValueView::kWidth, 40);
  PanelLook::wrappingLabel(errorView_, QStringLiteral("Not enough free space on this drive for the copy."),
                           CommUti::lightFont(12), getColor(255, 94, 94, 1), QRect(0, 0, SelectValueView::kWidth, 40));
  errorView_->hide();

  selectFromVC_ = new SelectValueView(1, selectFromView_);
  selectFromVC_->setDelegate(this);
  selectToVC_ = new SelectValueView(2, selectToView_);
  selectToVC_->setDelegate(this);
  resetSlot(selectFromVC_, kEmptySource);
  resetSlot(selectToVC_, kEmptyDestination);

  aboutButton_ = PanelLook::titleIconButton(bg, QStringLiteral("ic_help"), 0, QStringLiteral("Help"), kWidth);
  connect(aboutButton_, &QAbstractButton::clicked, this, [this] { aboutButtonAction(); });

  // The gate is shared with every read thread, so it outlives the screen if a thread still holds
  // it.
  freeGate_ = std::make_shared<FreeReadGate>();
  freeGate_->screen = this;
  freeTimer_ = new QTimer(this);
  freeTimer_->setInterval(kFreeRefreshMs);
  connect(freeTimer_, &QTimer::timeout, this, [this] {
    // A tick reads only while the screen is shown and not fully covered. The timer runs only while
    // a destination is chosen.
    if (isVisible() && !visibleRegion().isEmpty()) refreshDestinationFree();
  });
  // A mount or unmount asks for a read at once instead of waiting for the next tick.
  for (const char* name : {MCVolumeMountNotification, MCVolumeUnmountNotification})
    NotificationCenter::defaultCenter()->observe(QString::fromLatin1(name), this,
                                                 [this](QObject*, const QVariantMap&) { refreshDestinationFree(); });
}

DiskCopyViewController::~DiskCopyViewController() {
  {
    // A read still under way (a hung mount) finds no screen to hand its answer to.
    const std::lock_guard<std::mutex> lock(freeGate_->mutex);
    freeGate_->screen = nullptr;
  }
  // The engine reports through queued calls to this screen: end it before the screen goes.
  if (doCopy_) doCopy_->setDelegate(nullptr);
  doCopy_.reset();
  // The popover goes before the picker it shows, the same order that selectDiskButton uses.
  popoverController_.reset();
  delete selectDiskVC_;
}

void DiskCopyViewController::aboutButtonAction() {
  // The guide's page about this screen.
  const QString link = JXLinkUrl::GuidePage(QStringLiteral("disk-copy.html"));
  // An empty link opens nothing.
  if (!link.isEmpty()) services_.openUrl(QUrl(link));
}

void DiskCopyViewController::showError(const QString& text) {
  auto* vc = new ErrorViewController;
  vc->changeErrorLabelStr(text);
  // errorVC_ points at the latest error dialog only.
  errorVC_ = vc;
  presentDialog(vc, mainWindow());
}

void DiskCopyViewController::resetSlot(SelectValueView* slot, const QString& emptyName) {
  slot->setIsHaveD(false);
  slot->setIcon(QStringLiteral("ic_disk_64"));
  slot->setName(emptyName);
  slot->setOpenIcon();
  slot->changeBgImageViewWithError(false);
  slot->setSizeText(QString());
  slot->setSizeShown(false);
  slot->setCloseShown(false);
}

void DiskCopyViewController::selectDiskButton(quint64 slot, QWidget* sender) {
  // A click while the popover is open only closes it. The next click opens a new one.
  if (popoverController_ && popoverController_->popoverIsVisible()) {
    popoverController_->forceClosePopover(nullptr);
    return;
  }
  // openPopType_ tells doSelectDiskWithVolume which slot the choice fills: 1 for source, 2 for
  // destination.
  openPopType_ = slot;
  popoverController_.reset();
  delete selectDiskVC_;
  auto* picker = new SelectDiskViewController;
  picker->setSelectDiskVCDelegate(this);
  const std::optional<VolumeObj>& other = slot == 1 ? toVolume_ : fromeVolume_;
  // The volume in the other slot is left out of the picker.
  if (other) picker->setLeftOutVolumePath(other->volumePath);
  selectDiskVC_ = picker;
  popoverController_ = std::make_unique<VZPopoverController>(picker);
  popoverController_->setColor(getColor(39, 39, 55, 1));
  popoverController_->setBorderColor(getColor(39, 39, 55, 0.3));
  popoverController_->setBorderWidth(0);
  popoverController_->setAnimates(false);
  popoverController_->presentPopoverFromRect(sender->rect(), sender, slot == 1 ? kVZArrowLeft : kVZArrowRight, true);
}

void DiskCopyViewController::showSource(const VolumeObj& v, qint64 bytes, qint64 length) {
  selectFromVC_->setName(v.volumeName);
  delete sourceSize_;
  sourceSize_ = nullptr;
  // A length of 0 or more means the sizes are known and shown at once. Otherwise the root entries
  // are counted and the slot shows "Counting…" until the count arrives.
  if (length >= 0) {
    usedSize_ = bytes;
    showSelectedSize(bytes, length);
  } else {
    // "Selected" is what the files the copy takes add up to (not the volume's used blocks); the
    // space test waits for the count.
    usedSize_ = -1;
    selectFromVC_->setSizeText(QStringLiteral("Counting\u2026"));
    FileNodeList roots;
    const QByteArray base = QFile::encodeName(v.volumeMountPoint.isEmpty() ? v.volumePath : v.volumeMountPoint);
    std::vector<FolderEntries::Entry> entries;
    FolderEntries::read(base, &entries);
    for (const FolderEntries::Entry& e : entries) {
      // Root names that EumeRoot skips are left out, and every kept entry is marked state 1 so
      // that it is counted.
      if (EumeRoot::isSkippedRootName(e.name)) continue;
      FileNodePtr n = FileNode::createNative(NodeTreeOperator::childPath(base, e.nativeName), e.nativeName, e.isDirectory);
      n->state = 1;
      roots << n;
    }
    sourceSize_ = new GetFilesSize(this);
    const QString path = v.volumePath;
    connect(sourceSize_, &GetFilesSize::counted, this, [this, path](qint64 allocated, qint64 total) {
      // A count that arrives after the source was changed or replaced by a drop is dropped.
      if (!fromeVolume_ || fromeVolume_->volumePath != path || isDragValue_) return;
      usedSize_ = allocated;
      showSelectedSize(allocated, total);
      changeSelectCopyType();
    });
    sourceSize_->getAllFilesSizeWithArr(roots);
  }
  selectFromVC_->setIsHaveD(true);
  selectFromVC_->setIcon(QStringLiteral("ic_disk_sel_100"));
  selectFromVC_->changeBgImageViewWithError(false);
  selectFromVC_->setSizeShown(true);
  selectFromVC_->setCloseShown(true);
}

QString DiskCopyViewController::selectedSizeText(qint64 allocated, qint64 length) {
  QString text = QStringLiteral("%1 selected").arg(PublicUtilities::longlongDiskSize(allocated));
  // The length is added only when it exceeds the allocated size. For example, with 2 GB allocated
  // and 5 GB long, both appear; with equal sizes only "selected" shows.
  if (length > allocated) text += QStringLiteral(" (%1 long)").arg(PublicUtilities::longlongDiskSize(length));
  return text;
}

void DiskCopyViewController::showSelectedSize(qint64 allocated, qint64 length) {
  // The size shown is the one the space test judges: what the files take on disk. Files with
  // holes take less than their length; then the length is given too, so that neither the space
  // test nor the file tree's sizes come as a surprise.
  selectFromVC_->setSizeText(selectedSizeText(allocated, length));
  selectFromVC_->sizeLabel()->setToolTip(
      length > allocated
          ? QStringLiteral("The chosen files take %1 on disk. Some of them have holes, so their lengths add up to "
                           "%2; the copy keeps the holes where the destination drive can.")
                .arg(PublicUtilities::longlongDiskSize(allocated), PublicUtilities::longlongDiskSize(length))
          : QString());
}

void DiskCopyViewController::doSelectDiskWithVolume(const VolumeObj& v) {
  if (popoverController_ && popoverController_->popoverIsVisible()) popoverController_->forceClosePopover(nullptr);
  if (openPopType_ == 1) {
    fromeVolume_ = v;
    // The old source's sizes and list are cleared before anything else reads them.
    selectFilesSize_ = -1;
    copyArr_.reset();
    isDragValue_ = false;
    dropCounting_ = false;
    // The previous source's size goes first: the type change below re-runs the space test, which
    // must judge the new choice only.
    usedSize_ = -1;
    lComboBox_->changeSelectType(0);
    // The new choice is stored first, so that refuseSameVolume can undo it.
    if (toVolume_ && toVolume_->volumePath == v.volumePath) return refuseSameVolume(1);
    showSource(v);
    lComboBox_->setlComboBoxEnde(true);
    changeSelectCopyType();
  } else if (openPopType_ == 2) {
    toVolume_ = v;
    // A drop has no volume, so the same-drive check applies only to a volume source.
    if (fromeVolume_ && !isDragValue_ && fromeVolume_->volumePath == v.volumePath) return refuseSameVolume(2);
    selectToVC_->setName(v.volumeName);
    selectToVC_->setSizeText(QStringLiteral("%1 free").arg(v.volumeFreeSize));
    selectToVC_->setSizeShown(true);
    selectToVC_->setCloseShown(true);
    selectToVC_->setIsHaveD(true);
    selectToVC_->setIcon(QStringLiteral("ic_disk_sel_100"));
    // freeSize_ starts from the volume's own figure, and the timer refines it from then on.
    freeSize_ = v.volumeFreeSizeNum;
    selectToVC_->changeBgImageViewWithError(false);
    followDestination();
    changeSelectCopyType();
  }
}

void DiskCopyViewController::refuseSameVolume(quint64 slot) {
  // Only the slot just chosen is undone. The other keeps its choice, and the chooser comes back
  // only if a source remains.
  if (slot == 1) {
    fromeVolume_.reset();
    usedSize_ = -1;
    copyArr_.reset();
    resetSlot(selectFromVC_, kEmptySource);
    lComboBox_->changeSelectType(0);
    lComboBox_->setlComboBoxEnde(false);
  } else {
    toVolume_.reset();
    freeSize_ = -1;
    followDestination();
    resetSlot(selectToVC_, kEmptyDestination);
    if (fromeVolume_ || isDragValue_) lComboBox_->setlComboBoxEnde(true);
  }
  errorView_->hide();
  cloneButton_->setButtonEnabled(false);
  showError(QString::fromUtf8(kSameDrive));
}

void DiskCopyViewController::setDestinationError(bool error) {
  errorView_->setVisible(error);
  // The icon and background flip together with the warning.
  selectToVC_->setIcon(error ? QStringLiteral("ic_disk_disable_100") : QStringLiteral("ic_disk_sel_100"));
  selectToVC_->changeBgImageViewWithError(error);
}

void DiskCopyViewController::changeSelectCopyType() {
  // With either size unknown, the quiet check decides instead, and it also returns early unless a
  // drop supplies the size.
  if (usedSize_ == -1 || freeSize_ == -1) return changeCloneButtonActon();
  // A selection too big for the destination locks the chooser on type 1, turns the button off and
  // shows the error dialog.
  if (freeSize_ < need()) {
    setDestinationError(true);
    lComboBox_->changeSelectType(1);
    lComboBox_->setlComboBoxEnde(false);
    cloneButton_->setButtonEnabled(false);
    showError(QString::fromUtf8(kNoSpace));
    return;
  }
  setDestinationError(false);
  lComboBox_->setlComboBoxEnde(true);
  cloneButton_->setButtonEnabled(true);
}

void DiskCopyViewController::changeCloneButtonActon() {
  // A drop's size is not kept in usedSize_, so a drop does not wait on it. No dialog is shown
  // here, unlike changeSelectCopyType.
  if (freeSize_ == -1 || (!isDragValue_ && usedSize_ == -1)) return;
  if (freeSize_ < need()) {
    setDestinationError(true);
    lComboBox_->setlComboBoxEnde(false);
    lComboBox_->changeSelectType(1);
    cloneButton_->setButtonEnabled(false);
    return;
  }
  setDestinationError(false);
  cloneButton_->setButtonEnabled(true);
}

// Reads run only while a destination is chosen.
void DiskCopyViewController::followDestination() {
  if (toVolume_)
    freeTimer_->start();
  else
    freeTimer_->stop();
}

void DiskCopyViewController::setFreeRefreshIntervalForTesting(int ms) { freeTimer_->setInterval(ms); }

void DiskCopyViewController::refreshDestinationFree() {
  // freeReading_ allows one read at a time. It is cleared by takeDestinationFree, or here when no
  // thread can be started.
  if (!toVolume_ || freeReading_) return;
  freeReading_ = true;
  // In this screen the volume's path is its mount path.
  const QString path = toVolume_->volumePath;
  const quint64 device = toVolume_->mountDevice;
  std::function<qint64(const QString&)> read = services_.freeBytes;
  std::shared_ptr<FreeReadGate> gate = freeGate_;
  // A thread of its own rather than the pool: a read that hangs on a dead mount holds only itself,
  // and neither the pool's other work nor the program's end waits for it.
  auto work = [gate, read = std::move(read), path, device] {
    qint64 bytes = -1;
    // Once the drive is unmounted its mount point is a folder of another disk, whose free space
    // is not the drive's: nothing is read then.
    struct stat st {};
    // A device of 0 means none is recorded, so the read goes ahead without the check. Otherwise
    // the path must still lie on that device, or bytes stays at -1 and the answer is ignored.
    if (device == 0 || (::stat(QFile::encodeName(path).constData(), &st) == 0 && quint64(st.st_dev) == device))
      bytes = read(path);
    // The lock is held while the call is queued, so the destructor cannot clear screen in between.
    const std::lock_guard<std::mutex> lock(gate->mutex);
    if (DiskCopyViewController* screen = gate->screen)
      QMetaObject::invokeMethod(
          screen, [screen, path, device, bytes] { screen->takeDestinationFree(path, device, bytes); },
          Qt::QueuedConnection);
  };
  try {
    // std::thread throws std::system_error when it cannot start a thread.
    std::thread(std::move(work)).detach();
  } catch (const std::system_error&) {
    // No thread to be had now: the next tick asks again.
    freeReading_ = false;
  }
}

void DiskCopyViewController::takeDestinationFree(const QString& path, quint64 device, qint64 bytes) {
  freeReading_ = false;
  // An answer about a destination given up meanwhile, or no answer, changes nothing.
  if (toVolume_ && toVolume_->volumePath == path && toVolume_->mountDevice == device && bytes >= 0 &&
      bytes != freeSize_) {
    showDestinationFree(bytes);
    judgeSpaceAgain();
  }
  // The signal goes out after every answer, including ones that are ignored.
  Q_EMIT destinationFreeRead();
}

void DiskCopyViewController::showDestinationFree(qint64 bytes) {
  // freeSize_ and the volume's stored figures are kept in step. Callers make sure toVolume_ is
  // set.
  freeSize_ = bytes;
  toVolume_->volumeFreeSizeNum = bytes;
  toVolume_->volumeFreeSize = DiskQueries::byteToSizeWithByte(quint64(bytes));
  selectToVC_->setSizeText(QStringLiteral("%1 free").arg(toVolume_->volumeFreeSize));
}

void DiskCopyViewController::judgeSpaceAgain() {
  // Nothing is judged while either size is unknown or a drop is still being counted.
  if (freeSize_ == -1 || dropCounting_ || (!isDragValue_ && usedSize_ == -1)) return;
  const bool tooSmall = freeSize_ < need();
  // Only a change of verdict acts. For example, with need() at 8 GB, free space growing from 3 to
  // 10 GB clears a warning that is showing.
  if (tooSmall == !errorView_->isHidden()) return;
  if (tooSmall) return changeCloneButtonActon();
  // The space alone held the copy back: the warning goes and the chooser and "Copy Now" come back.
  setDestinationError(false);
  lComboBox_->setlComboBoxEnde(true);
  cloneButton_->setButtonEnabled(true);
}

void DiskCopyViewController::closeDiskValue(quint64 slot) {
  // Slot 1 clears the source and any drop state. Slot 2 clears the destination and stops the
  // timer. Either way "Copy Now" ends up off.
  if (slot == 1) {
    copyArr_.reset();
    fromeVolume_.reset();
    usedSize_ = -1;
    selectFilesSize_ = -1;
    resetSlot(selectFromVC_, kEmptySource);
    errorView_->hide();
    lComboBox_->changeSelectType(0);
    lComboBox_->setlComboBoxEnde(false);
    isDragValue_ = false;
    dropCounting_ = false;
  } else {
    toVolume_.reset();
    freeSize_ = -1;
    followDestination();
    resetSlot(selectToVC_, kEmptyDestination);
    errorView_->hide();
    // The chooser stays usable while a source with a known size or a drop remains.
    if (usedSize_ != -1 || isDragValue_) lComboBox_->setlComboBoxEnde(true);
  }
  cloneButton_->setButtonEnabled(false);
}

void DiskCopyViewController::viewDragAction(const FileNodeList& nodes) {
  lComboBox_->changeSelectType(0);
  isDragValue_ = true;
  fromeVolume_.reset();
  usedSize_ = -1;
  // A drop replaces any volume source. copyArr_ is the dropped list, so cloneButtonAction skips
  // the scan.
  copyArr_ = makeFileNodeArray(nodes);
  selectFromVC_->setIsHaveD(true);
  selectFromVC_->setName(QStringLiteral("add some files"));
  selectFromVC_->setSizeText(QStringLiteral("%1 files selected").arg(nodes.size()));
  selectFromVC_->setSizeShown(true);
  selectFromVC_->setIcon(QStringLiteral("ic_folder"));
  lComboBox_->setlComboBoxEnde(true);
  selectFromVC_->changeBgImageViewWithError(false);
  selectFromVC_->setCloseShown(true);
  // 0 until the count arrives. The button stays off and judgeSpaceAgain waits, because
  // dropCounting_ is set.
  selectFilesSize_ = 0;
  // What the dropped items hold is counted off the GUI thread; the space test follows it.
  cloneButton_->setButtonEnabled(false);
  dropCounting_ = true;
  delete dropSize_;
  dropSize_ = new GetFilesSize(this);
  dropSize_->setDelegate(this);
  dropSize_->getAllFilesSizeWithArr(nodes);
}

void DiskCopyViewController::allCopyFilesSize(qint64 bytes, qint64 /*length*/) {
  // A count that arrives after the drop was replaced by a volume source is ignored. The length is
  // not used.
  if (!isDragValue_) return;
  dropCounting_ = false;
  selectFilesSize_ = bytes;
  changeCloneButtonActon();
}

void DiskCopyViewController::doShowSearchView() {
  auto* vc = new DiskListVC;
  vc->setDelegate(this);
  diskListVC_ = vc;
  // An existing list is shown as it is. Otherwise the source's tree is shown from its mount point.
  if (copyArr_)
    vc->listFileVC()->setArrForListWithArr(copyArr_, fromeVolume_ ? fromeVolume_->volumePath : QString());
  else if (fromeVolume_)
    vc->showDetailWithPath(fromeVolume_->volumeMountPoint);
  presentDialog(vc, mainWindow());
}

void DiskCopyViewController::closeWindowWithSelect(const FileNodeArray& arr, qint64 bytes, qint64 length) {
  copyArr_ = arr;
  qsizetype chosen = 0;
  if (arr)
    for (const FileNodePtr& n : *arr) chosen += (n->state == 1 || n->state == 2) ? 1 : 0;
  // Only a volume source with every node chosen shows the volume itself. Anything else shows a
  // count, for example "3 files/folders" for 3 of 10.
  if (!arr || chosen != arr->size() || isDragValue_ || !fromeVolume_) {
    selectFromVC_->setName(QStringLiteral("%1 files/folders").arg(chosen));
    showSelectedSize(bytes, length);
    selectFromVC_->setIcon(QStringLiteral("ic_folder"));
  } else {
    showSource(*fromeVolume_, bytes, length);
  }
  selectFromVC_->setIsHaveD(true);
  selectFromVC_->changeBgImageViewWithError(false);
  selectFilesSize_ = bytes;
  changeCloneButtonActon();
}
