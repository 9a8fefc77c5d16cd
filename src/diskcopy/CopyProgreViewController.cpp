/*
 * Builds the copy progress dialog as three full-size faces stacked on one widget: a running face
 * with the current path, a busy bar and a step bar; a fail face with a title, a detail text and a
 * list of the items not copied; and a success face with a location text and a link button.
 * showFace keeps exactly one face visible and records it in face_. The fail and success entry
 * points read face_ so that a face already shown is not overwritten: showSuccessView acts only
 * from the running face, and showFailView keeps a title that a user stop has set. The delegate
 * hears of a stop from Cancel and from closeWindow.
 */
#include "CopyProgreViewController.h"

#include "CommUti.h"
#include "DiskProgressView.h"
#include "Images.h"
#include "JXHandButton.h"
#include "ListLook.h"
#include "PanelLook.h"
#include "TextImageButton.h"
#include "Workspace.h"

#include <QLabel>
#include <QListWidget>
#include <QProgressBar>

namespace {
constexpr int kWidth = 520;
// Room on the fail face for the list of what could not be copied.
constexpr int kHeight = 300;
// The buttons' top edge on every face sits 58 px above the bottom: 300 - 58 = 242.
constexpr int kButtonY = kHeight - 58;
// The normal face's content sits in the middle of the dialog.
constexpr int kNormalTop = 50;

// Every face covers the whole dialog at the origin, so the faces overlap and only showFace's
// visibility decides which one is seen.
QWidget* makeFace(QWidget* parent) {
  auto* w = new QWidget(parent);
  w->setGeometry(0, 0, kWidth, kHeight);
  return w;
}

// The 40x40 icon ends at x = 30 + 40 = 70, which is why the result titles and texts beside it
// start at x = 88.
void resultHeader(QWidget* face, const QString& icon) {
  auto* image = new QLabel(face);
  image->setPixmap(Images::pixmap(icon, QSize(40, 40)));
  image->setGeometry(30, 30, 40, 40);
}
}  // namespace

CopyProgreViewController::CopyProgreViewController(QWidget* parent) : DialogViewController(parent) {
  resize(kWidth, kHeight);
  // The default opener, which setOpenFolder replaces.
  openFolder_ = [](const QString& path) { Workspace::openFile(path); };

  normalView_ = makeFace(this);
  PanelLook::label(normalView_, QStringLiteral("Copying…"), PanelLook::dialogTitleFont(), PanelLook::white(),
                   QRect(40, kNormalTop + 28, 300, 24));
  proView_ = new QProgressBar(normalView_);
  proView_->setGeometry(kWidth - 80, kNormalTop + 36, 40, 6);
  // A range of 0 to 0 turns the Qt progress bar into a busy indicator that shows no value, while
  // rogressView_ below carries the percentage.
  proView_->setRange(0, 0);
  proView_->setTextVisible(false);
  pathLabel_ = PanelLook::label(normalView_, QStringLiteral(" "), PanelLook::dialogTextFont(), PanelLook::dialogTextColor(),
                                QRect(40, kNormalTop + 70, kWidth - 80, 18));
  rogressView_ = new DiskProgressView(normalView_);
  rogressView_->setGeometry(40, kNormalTop + 100, kWidth - 80, 6);
  rogressView_->changeProgressValue(0);
  cancelButton_ = PanelLook::secondaryButton(normalView_, QStringLiteral("Cancel"), QRect(kWidth - 150, kButtonY, 110, 32));
  connect(cancelButton_, &QAbstractButton::clicked, this, [this] { cancelButtonAction(); });

  failView_ = makeFace(this);
  resultHeader(failView_, QStringLiteral("ic_result_fail"));
  errorLable_ = PanelLook::label(failView_, QStringLiteral("Copy failed…"), PanelLook::dialogTitleFont(),
                                 PanelLook::white(), QRect(88, 30, kWidth - 120, 22));
  failDetail_ = PanelLook::wrappingLabel(failView_, QString(), PanelLook::dialogTextFont(), PanelLook::dialogTextColor(),
                                         QRect(88, 58, kWidth - 120, 56));
  failList_ = new QListWidget(failView_);
  // The height kButtonY - 128 = 114 puts the list's bottom at 118 + 114 = 232, which is 10 px
  // above the buttons at 242.
  failList_->setGeometry(88, 118, kWidth - 120, kButtonY - 128);
  ListLook::apply(failList_);
  failList_->setFont(PanelLook::dialogTextFont());
  // A long path wraps rather than hiding its reason out of sight.
  failList_->setWordWrap(true);
  failList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  failList_->setTextElideMode(Qt::ElideNone);
  failList_->setFocusPolicy(Qt::NoFocus);
  // The list stays hidden until setFailedItems gets at least one line.
  failList_->hide();
  failCancelButton_ = PanelLook::secondaryButton(failView_, QStringLiteral("Cancel"), QRect(kWidth - 150, kButtonY, 110, 32));
  connect(failCancelButton_, &QAbstractButton::clicked, this, [this] { failCancelButtonAction(); });

  sucView_ = makeFace(this);
  resultHeader(sucView_, QStringLiteral("ic_result_ok"));
  PanelLook::label(sucView_, QStringLiteral("Copy completed"), PanelLook::dialogTitleFont(), PanelLook::white(),
                   QRect(88, 30, kWidth - 120, 22));
  openLabel_ = PanelLook::label(sucView_, QStringLiteral("Everything is in the new folder on the destination drive."),
                                PanelLook::dialogTextFont(), PanelLook::dialogTextColor(), QRect(88, 58, kWidth - 120, 18));
  openButton_ = new JXHandButton(QStringLiteral("Open the folder"), sucView_);
  openButton_->setGeometry(88, 82, 160, 22);
  openButton_->setFlat(true);
  openButton_->setFont(CommUti::lightFont(14));
  openButton_->setStyleSheet(QStringLiteral("QPushButton { color: rgb(120, 158, 255); text-decoration: underline; "
                                            "border: none; text-align: left; background: transparent; }"));
  connect(openButton_, &QAbstractButton::clicked, this, [this] { openPathButtonAction(); });
  succCancelButton_ = PanelLook::secondaryButton(sucView_, QStringLiteral("Done"), QRect(kWidth - 150, kButtonY, 110, 32));
  connect(succCancelButton_, &QAbstractButton::clicked, this, [this] { succCancelButtonAction(); });

  // The dialog opens on the running face. face_ already defaults to Normal, but this call also
  // hides the other two faces.
  showFace(Face::Normal);
}

void CopyProgreViewController::showFace(Face f) {
  face_ = f;
  normalView_->setVisible(f == Face::Normal);
  failView_->setVisible(f == Face::Fail);
  sucView_->setVisible(f == Face::Success);
  proView_->setVisible(f == Face::Normal);
}

void CopyProgreViewController::changePathValue(const QString& path) {
  path_ = path;
  // Middle elision keeps both the start of the path and the file name within the label's fixed
  // width of 440 px. path_ keeps the full text for pathText().
  pathLabel_->setText(pathLabel_->fontMetrics().elidedText(path, Qt::ElideMiddle, pathLabel_->width()));
}

void CopyProgreViewController::changeProValue(float percent) { rogressView_->changeProgressValue(percent); }

// The delegate is told first, so the engine is flagged to stop. showFailView then switches faces
// and sets the generic title, and the stop text overwrites it. Because face_ is now Fail, later
// showFailView calls from the run's error or finish reports return early and leave this text in
// place.
void CopyProgreViewController::cancelButtonAction() {
  if (delegate_) delegate_->cancelCopy();
  showFailView();
  errorLable_->setText(QStringLiteral("You have stopped the copying process."));
}

// The title is reset only on the first switch to the fail face.
void CopyProgreViewController::showFailView() {
  // A stop by the user keeps its own text.
  if (face_ == Face::Fail) return;
  errorLable_->setText(QStringLiteral("Copy failed…"));
  showFace(Face::Fail);
}

// A count of zero or below leaves the detail as it was. For example, 3 gives "3 items could not be
// copied."
void CopyProgreViewController::showFailViewWithCount(int failed) {
  showFailView();
  if (failed > 0)
    failDetail_->setText(failed == 1 ? QStringLiteral("1 item could not be copied.")
                                     : QStringLiteral("%1 items could not be copied.").arg(failed));
}

// Replaces any detail already shown, including a count.
void CopyProgreViewController::showFailViewWithDetail(const QString& detail) {
  showFailView();
  failDetail_->setText(detail);
}

void CopyProgreViewController::setFailedItems(const QStringList& lines) {
  // Clearing first means a second call replaces the list rather than adding to it. The tooltip
  // repeats the whole line.
  failList_->clear();
  for (const QString& line : lines) {
    auto* item = new QListWidgetItem(line, failList_);
    item->setToolTip(line);
  }
  failList_->setVisible(!lines.isEmpty());
}

// The label wraps and grows to 52 px from y = 56, ending at 108. The link moves down to y = 110 so
// that it sits below the label. The label keeps its width.
void CopyProgreViewController::setLocationText(const QString& text) {
  openLabel_->setWordWrap(true);
  openLabel_->setText(text);
  openLabel_->setGeometry(88, 56, openLabel_->width(), 52);
  openButton_->move(88, 110);
}

void CopyProgreViewController::showSuccessView() {
  // Only the running face turns into success, so a finish report after a stop or a failure leaves
  // the fail face showing.
  if (face_ == Face::Normal) showFace(Face::Success);
}

void CopyProgreViewController::closeWindow() {
  // The delegate is told whatever face is showing, including after success.
  if (delegate_) delegate_->cancelCopy();
  closeDialog();
}

void CopyProgreViewController::openPathButtonAction() {
  // Does nothing when no URL is set or the opener has been cleared.
  if (!openUrl_.isEmpty() && openFolder_) openFolder_(openUrl_);
}
