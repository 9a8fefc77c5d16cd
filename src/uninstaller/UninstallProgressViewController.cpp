/*
 * Drives the uninstall progress sheet with two full-size panels. The progress panel holds the bar
 * and the current path; the end panel holds the result icon, the message, the list of items that
 * stayed, and OK. changeProgressValue moves the bar and switches to the end panel at 100 percent,
 * while changeLabel or changeFailLabel and setStayed fill the end panel. The title strip's close
 * button stays disabled until showEnd. Both that button and OK go through okButtonAction, which
 * tells the delegate at most once and then closes the dialog.
 */
#include "UninstallProgressViewController.h"

#include "CommUti.h"
#include "Images.h"
#include "PanelLook.h"
#include "ProgressView.h"
#include "TextImageButton.h"

#include <QLabel>
#include <QPlainTextEdit>

UninstallProgressViewController::UninstallProgressViewController(QWidget* parent) : DialogViewController(parent) {
  resize(kWidth, kHeight);
  tabBarView_ = new TabBarView(this);
  tabBarView_->setGeometry(14, 10, 60, 18);
  tabBarView_->setDelegate(this);
  tabBarView_->closeButton()->setEnabled(false);

  progressView_ = new QWidget(this);
  progressView_->setGeometry(0, 0, kWidth, kHeight);
  titleLabel_ = PanelLook::label(progressView_, QStringLiteral("Uninstalling…"), CommUti::regularFont(16),
                                 PanelLook::white(), QRect(32, 30, 400, 24));
  // (32, 173) from the bottom of the sheet, 496 × 6.
  progressBar_ =
      new ProgressView(QRect(32, kHeight - 173 - ProgressView::kHeight, 496, ProgressView::kHeight), progressView_);
  progressBar_->changeProgressValue(0);
  progressBar_->setFocusPolicy(Qt::NoFocus);
  pathLabel_ =
      PanelLook::label(progressView_, QString(), CommUti::lightFont(12), PanelLook::grey(), QRect(32, 82, 496, 18));

  endView_ = new QWidget(this);
  endView_->setGeometry(0, 0, kWidth, kHeight);
  endView_->hide();
  endIcon_ = new QLabel(endView_);
  endIcon_->setGeometry(32, 44, 40, 40);
  messageLabel_ = PanelLook::wrappingLabel(endView_, QString(), CommUti::regularFont(14), PanelLook::white(),
                                           QRect(88, 40, kWidth - 120, 100));
  stayedView_ = new QPlainTextEdit(endView_);
  stayedView_->setGeometry(88, 100, kWidth - 120, 74);
  stayedView_->setReadOnly(true);
  stayedView_->setFrameShape(QFrame::NoFrame);
  // Each line names an item and why it stayed: wrapped, so that the reason is never off screen.
  stayedView_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  stayedView_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  stayedView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  stayedView_->setFont(CommUti::lightFont(12));
  stayedView_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: rgb(29, 29, 42); color: rgb(249, 249, 250); }"));
  stayedView_->hide();
  okButton_ = PanelLook::secondaryButton(endView_, QStringLiteral("OK"), QRect(kWidth - 142, 182, 110, 32));
  connect(okButton_, &QAbstractButton::clicked, this, [this] { okButtonAction(); });
  // Both panels cover the whole sheet, so the strip is raised above them to stay clickable.
  tabBarView_->raise();
}

QString UninstallProgressViewController::successText(const QString& freedSize) {
  // The size text carries its unit: it takes the place of the number and the unit together.
  QString text = QStringLiteral(
      "ZQ Orvelle has successfully removed the selected application(s) and all associated files. Free up %@ MB disk "
      "space.");
  // Replacing "%@ MB" rather than "%@" avoids a doubled unit: "1.50 MB" gives "... Free up 1.50 MB
  // disk space."
  return text.replace(QStringLiteral("%@ MB"), freedSize);
}

QString UninstallProgressViewController::failureText(const QString& freedSize) {
  QString text = QStringLiteral("Some items could not be removed; they are listed below. Free up %@ disk space.");
  // This text has no unit after the placeholder, so only "%@" is replaced.
  return text.replace(QStringLiteral("%@"), freedSize);
}

void UninstallProgressViewController::changeProgressValue(int percent, const QString& path) {
  progressBar_->changeProgressValue(float(percent));
  // Long paths are shortened in the middle to the label's width, keeping both the start and the
  // file name visible.
  pathLabel_->setText(pathLabel_->fontMetrics().elidedText(path, Qt::ElideMiddle, pathLabel_->width()));
  if (percent >= 100) showEnd();
}

void UninstallProgressViewController::changeLabel(const QString& freedSize) {
  failed_ = false;
  messageLabel_->setText(successText(freedSize));
  endIcon_->setPixmap(Images::pixmap(QStringLiteral("ic_result_ok"), QSize(40, 40)));
}

void UninstallProgressViewController::changeFailLabel(const QString& freedSize) {
  failed_ = true;
  messageLabel_->setText(failureText(freedSize));
  endIcon_->setPixmap(Images::pixmap(QStringLiteral("ic_result_fail"), QSize(40, 40)));
}

void UninstallProgressViewController::setStayed(const QStringList& lines) {
  stayedView_->setPlainText(lines.join(QLatin1Char('\n')));
  stayedView_->setVisible(!lines.isEmpty());
  // When the list shows, the message shrinks from 100 to 56 pixels high. The list starts at y 100,
  // inside the 40 to 140 span the taller message would cover.
  messageLabel_->setGeometry(88, 40, kWidth - 120, lines.isEmpty() ? 100 : 56);
}

void UninstallProgressViewController::showEnd() {
  ended_ = true;
  progressView_->hide();
  endView_->show();
  tabBarView_->closeButton()->setEnabled(true);
  tabBarView_->raise();
}

void UninstallProgressViewController::okButtonAction() {
  // Before the end view shows, OK and close do nothing.
  if (!ended_) return;
  // told_ makes the delegate hear uninstallEnd once, even if both close and OK fire.
  if (!told_) {
    told_ = true;
    if (delegate_) delegate_->uninstallEnd();
  }
  closeWindow();
}

void UninstallProgressViewController::closeWindowAction() { okButtonAction(); }
