/*
 * Builds one drive slot as a stack of children on a full-size DragView: icon, name, size text, a
 * hidden progress bar, a transparent pick button over the whole slot and a clear button above it.
 * Clicks, the clear button and drops all go to the slot's delegate, tagged with the slot number.
 * The background is a stretched image whose name is chosen by changeBgImageViewWithError (error,
 * filled or empty) and by mouseInSelectBgView (hover while empty). eumeArr turns dropped paths
 * into file nodes before they reach the delegate.
 */
#include "SelectValueView.h"

#include "Color.h"
#include "CommUti.h"
#include "EumeRoot.h"
#include "Images.h"
#include "NodeTreeOperator.h"
#include "PanelLook.h"
#include "SizeView.h"
#include "TCImageButton.h"
#include "TextImageButton.h"

#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <sys/stat.h>

SelectValueView::SelectValueView(int diskFrom, QWidget* parent) : SelectBgView(parent), diskFrom_(diskFrom) {
  resize(kWidth, kHeight);
  // Hover callbacks of the base view come back to mouseInSelectBgView.
  SelectBgView::setDelegate(this);
  dragVie_ = new DragView(this);
  // The drop area covers the whole slot and hands dropped paths to viewDragAction.
  dragVie_->setGeometry(rect());
  dragVie_->setDelegate(this);
  iconView_ = new QLabel(dragVie_);
  // (272 − 64) / 2 = 104, so the 64-point icon sits centred across the slot.
  iconView_->setGeometry((kWidth - 64) / 2, 22, 64, 64);
  nameLabel_ = PanelLook::label(dragVie_, QString(), CommUti::lightFont(14), getColor(114, 118, 135, 1),
                                QRect(24, 100, 224, 38), Qt::AlignCenter);
  imageView_ = new QLabel(dragVie_);
  imageView_->setGeometry(200, 139, 12, 12);
  sizeLabel_ = PanelLook::label(dragVie_, QString(), CommUti::lightFont(12), PanelLook::grey(), QRect(24, 126, 224, 18),
                                Qt::AlignCenter);
  proSizeView_ = new SizeView(dragVie_);
  proSizeView_->setGeometry(60, 156, 152, 6);
  // These children ignore the mouse, so pointer events over them are not taken by them.
  for (QWidget* w : {static_cast<QWidget*>(iconView_), static_cast<QWidget*>(nameLabel_),
                     static_cast<QWidget*>(imageView_), static_cast<QWidget*>(sizeLabel_),
                     static_cast<QWidget*>(proSizeView_)})
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
  // The whole slot opens the picker; drops on it reach the drop area behind.
  selectDiskBut_ = new QPushButton(dragVie_);
  selectDiskBut_->setGeometry(rect());
  selectDiskBut_->setFlat(true);
  // A slot number of 1 is labelled as the source; any other value is labelled as the destination.
  selectDiskBut_->setAccessibleName(diskFrom == 1 ? QStringLiteral("Choose the source") : QStringLiteral("Choose the destination"));
  selectDiskBut_->setCursor(Qt::PointingHandCursor);
  selectDiskBut_->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
  connect(selectDiskBut_, &QAbstractButton::clicked, this, [this] { selectDiskButtonAction(); });
  // The clear button is created after the pick button, so it lies above it; setCloseShown raises
  // it again.
  closeDisk_ = PanelLook::iconButton(dragVie_, QStringLiteral("ic_close"), QRect(kWidth - 32, 12, 20, 20));
  closeDisk_->setToolTip(QStringLiteral("Clear"));
  connect(closeDisk_, &QAbstractButton::clicked, this, [this] { closeDiskValueAction(); });
  // The slot starts empty, with no clear button, no size text and no progress bar.
  setCloseShown(false);
  setSizeShown(false);
  proSizeView_->hide();
  setIcon(QStringLiteral("ic_disk_64"));
}

void SelectValueView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // The image is stretched over the whole slot, whatever its own size.
  drawStretchedImage(p, rect(), bgImage_);
}

void SelectValueView::setName(const QString& text) { nameLabel_->setText(text); }
void SelectValueView::setSizeText(const QString& text) { sizeLabel_->setText(text); }

void SelectValueView::setIcon(const QString& name) {
  // The name is kept so that iconImage() reports what is shown.
  iconImage_ = name;
  iconView_->setPixmap(Images::pixmap(name, QSize(64, 64)));
}

void SelectValueView::setCloseShown(bool shown) {
  closeDisk_->setVisible(shown);
  // Raising keeps the clear button above the full-size pick button, so its clicks reach it and not
  // the picker.
  closeDisk_->raise();
}

void SelectValueView::setSizeShown(bool shown) { sizeLabel_->setVisible(shown); }

void SelectValueView::setOpenIcon() {}

// When true, the name is a single bold white line and the small image is hidden. When false, the
// name is two wrapped light grey lines and the small image is shown.
void SelectValueView::changeViewRect(bool value) {
  if (value) {
    nameLabel_->setGeometry(24, 96, 224, 18);
    nameLabel_->setWordWrap(false);
    nameLabel_->setFont(CommUti::boldFont(14));
    PanelLook::setTextColor(nameLabel_, PanelLook::white());
    imageView_->hide();
  } else {
    nameLabel_->setGeometry(24, 96, 224, 38);
    nameLabel_->setWordWrap(true);
    nameLabel_->setFont(CommUti::lightFont(14));
    PanelLook::setTextColor(nameLabel_, getColor(114, 118, 135, 1));
    imageView_->show();
  }
}

// An error wins over a filled slot, and a filled slot wins over an empty one. The error and filled
// states both use the compact single-line name.
void SelectValueView::changeBgImageViewWithError(bool error) {
  if (error) {
    changeViewRect(true);
    bgImage_ = QStringLiteral("source_error");
  } else if (isHaveD_) {
    changeViewRect(true);
    bgImage_ = QStringLiteral("source_sel");
  } else {
    changeViewRect(false);
    bgImage_ = QStringLiteral("source");
  }
  update();
}

void SelectValueView::mouseInSelectBgView(bool inside) {
  // A filled slot keeps its background; hover only switches an empty slot between "source" and
  // "source_hover".
  if (isHaveD_) return;
  bgImage_ = inside ? QStringLiteral("source_hover") : QStringLiteral("source");
  update();
}

FileNodeList SelectValueView::eumeArr(const QStringList& paths) {
  FileNodeList out;
  for (const QString& path : paths) {
    // The name is the text after the last '/', e.g. "/Volumes/Data/a.txt" gives "a.txt". A path
    // with no '/' is taken whole, and a path ending in '/' gives an empty name, which is skipped.
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    if (name.isEmpty() || EumeRoot::isSkippedRootName(name)) continue;
    struct stat st {};
    // lstat does not follow links, so a link to a folder counts as a file. If the call fails, the
    // node is still made as a non-folder, with no identity set.
    const bool seen = ::lstat(QFile::encodeName(path).constData(), &st) == 0;
    const bool isDir = seen && S_ISDIR(st.st_mode);
    FileNodePtr n = FileNode::create(path, name, isDir);
    if (seen) n->setIdentity(st);
    n->size = isDir ? 0 : NodeTreeOperator::getOneFileSizeWithPath(path);
    out << n;
  }
  return out;
}

void SelectValueView::selectDiskButtonAction() {
  // The slot number is widened to quint64. Without a delegate the click does nothing.
  if (delegate_) delegate_->selectDiskButton(quint64(diskFrom_), selectDiskBut_);
}

void SelectValueView::closeDiskValueAction() {
  if (delegate_) delegate_->closeDiskValue(quint64(diskFrom_));
}

void SelectValueView::viewDragAction(const QStringList& paths) {
  // Dropped paths become file nodes before the delegate sees them.
  if (delegate_) delegate_->viewDragAction(eumeArr(paths));
}

void SelectValueView::selectFileButtonAction(QObject* sender) {
  if (delegate_) delegate_->selectFileButtonAction(sender);
}
