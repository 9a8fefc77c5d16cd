#include "MakeSureFormatViewController.h"

#include "Color.h"
#include "CommUti.h"
#include "FocusChain.h"
#include "MAAttachedWindow.h"
#include "PanelLook.h"
#include "RepairNames.h"
#include "TextImageButton.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {
constexpr int kWidth = 460;
constexpr int kHeight = 300;

void styleField(QWidget* w) {
  w->setStyleSheet(QStringLiteral("background: rgb(40,40,57); color: white; border: 1px solid rgb(64,64,84);"
                                  " border-radius: 4px; padding: 0 6px;"));
}
}  // namespace

MakeSureFormatViewController::MakeSureFormatViewController(QWidget* parent) : DialogViewController(parent) {
  resize(kWidth, kHeight);
  PanelLook::dialogHeader(this, QStringLiteral("ic_result_warn"), QStringLiteral("Erase this volume?"),
                          QStringLiteral("Everything on it will be lost and cannot be recovered. Choose the name "
                                         "and the file system it gets."),
                          340, 56);
  PanelLook::label(this, QStringLiteral("Name:"), PanelLook::dialogTextFont(), PanelLook::dialogTextColor(), QRect(88, 120, 70, 28));
  nameTextFiled_ = new QLineEdit(this);
  nameTextFiled_->setGeometry(160, 120, 260, 28);
  nameTextFiled_->setFont(CommUti::lightFont(13));
  nameTextFiled_->setReadOnly(true);
  styleField(nameTextFiled_);

  PanelLook::label(this, QStringLiteral("Format:"), PanelLook::dialogTextFont(), PanelLook::dialogTextColor(), QRect(88, 158, 70, 28));
  typeSelectBut_ = new QPushButton(this);
  typeSelectBut_->setGeometry(160, 158, 260, 28);
  typeSelectBut_->setCursor(Qt::PointingHandCursor);
  styleField(typeSelectBut_);
  typeLabel_ = PanelLook::label(this, QString(), CommUti::lightFont(13), PanelLook::white(), QRect(168, 158, 220, 28));
  typeLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
  openImageV_ = PanelLook::label(this, QStringLiteral("\u25BE"), CommUti::lightFont(14), PanelLook::grey(),
                                 QRect(396, 158, 16, 28), Qt::AlignCenter);
  openImageV_->setAttribute(Qt::WA_TransparentForMouseEvents);
  connect(typeSelectBut_, &QPushButton::clicked, this, [this] { openMenuAction(); });

  problemLabel_ = PanelLook::wrappingLabel(this, QString(), CommUti::lightFont(12), getColor(255, 120, 110, 1),
                                           QRect(88, 196, 340, 52));
  problemLabel_->hide();

  noButton_ = PanelLook::secondaryButton(this, QStringLiteral("Cancel"), QRect(196, 254, 110, 32));
  okButton_ = PanelLook::primaryButton(this, QStringLiteral("Continue"), QRect(320, 254, 110, 32));
  connect(okButton_, &QAbstractButton::clicked, this, [this] { okButtonAction(); });
  connect(noButton_, &QAbstractButton::clicked, this, [this] { noButtonAction(); });
}

MakeSureFormatViewController::~MakeSureFormatViewController() {
  isPopSortWin_ = true;
  closeMattachedWindow();
}

void MakeSureFormatViewController::setName(const QString& name, const QString& type) {
  nameTextFiled_->setReadOnly(true);
  nameTextFiled_->setText(name);
  const bool fixedType = RepairNames::usesReformat(type);
  // Starts on a file system the format can make: the volume's own when it is one of them.
  const QStringList creatable = RepairNames::creatableTypes();
  typeLabel_->setText(fixedType || creatable.contains(type) ? type : creatable.value(0));
  PanelLook::setTextColor(typeLabel_, fixedType ? QColor::fromRgbF(0.5f, 0.5f, 0.5f, 1) : QColor::fromRgbF(1, 1, 1, 1));
  openImageV_->setVisible(!fixedType);
  typeSelectBut_->setEnabled(!fixedType);
  // The field opens for typing only once the dialog is up, so that the key that opened the
  // dialog does not land in it.
  QMetaObject::invokeMethod(this, [this] { chengTextStart(); }, Qt::QueuedConnection);
}

void MakeSureFormatViewController::chengTextStart() { nameTextFiled_->setReadOnly(false); }

void MakeSureFormatViewController::okButtonAction() {
  if (isDialogClosed()) return;
  const QString name = nameTextFiled_->text();
  const QString type = typeLabel_->text();
  if (nameCheck_) {
    const QString problem = nameCheck_(name, type);
    if (!problem.isEmpty()) {
      problemLabel_->setText(problem + QLatin1Char('.'));
      problemLabel_->show();
      return;
    }
  }
  closeWindow();
  if (delegate_) delegate_->makeSureToFormatSelectVolumeWithName(name, type);
}

void MakeSureFormatViewController::closeWindow() {
  isPopSortWin_ = true;
  closeMattachedWindow();
  closeDialog();
}

void MakeSureFormatViewController::openMenuAction() {
  if (isPopSortWin_ || !typeSelectBut_->isEnabled()) return;
  QWidget* host = superDelegate();
  if (!host) return;
  isPopSortWin_ = true;
  if (sortAttachedWindow_) {
    sortAttachedWindow_->close();
    sortAttachedWindow_->deleteLater();
  }
  auto* vc = new FormatTypeViewController;
  vc->setDelegate(this);
  // Below the box, its left edge under the box's (side 11: below, extending rightward).
  const QPoint under = typeSelectBut_->mapTo(host, QPoint(0, typeSelectBut_->height() + 2));
  MAAttachedWindow* popup = MAAttachedWindow::create(vc, QPointF(under), host, 11, 0, 0.8f);
  if (!popup) {
    delete vc;
    isPopSortWin_ = false;
    return;
  }
  popup->show();
  popup->raise();
  formatTypeVC_ = vc;
  sortAttachedWindow_ = popup;
  connect(vc, &SortSelectMenu::escapePressed, this, [this] { mouseEixtView(true); });
  // Opened by keyboard, it takes the keyboard with the file system shown in the box current.
  if (FocusChain::keyboardInUse()) {
    const qsizetype shown = RepairNames::formatTypes().indexOf(typeLabel_->text());
    vc->takeKeyboard(shown == 0 ? vc->view_1() : shown == 1 ? vc->view_2() : shown == 2 ? vc->view_4() : nullptr);
  }
  QPointer<MAAttachedWindow> guard(popup);
  QTimer::singleShot(popUpDelayMs_, this, [this, guard] {
    // Not while the keyboard is working in it: it stays until a pick or Escape.
    if (guard && guard == sortAttachedWindow_ && !popUpHoldsKeyboard()) closeMattachedWindow();
  });
}

void MakeSureFormatViewController::selectFormatbyType(int type) {
  const QStringList types = RepairNames::formatTypes();
  if (type >= 0 && type < types.size() && typeLabel_->text() != types[type]) {
    typeLabel_->setText(types[type]);
    // What was said about the earlier choice no longer holds.
    problemLabel_->hide();
    problemLabel_->clear();
  }
  mouseEixtView(true);
}

void MakeSureFormatViewController::mouseEixtView(bool exited) {
  isPopSortWin_ = exited;
  if (exited) closeMattachedWindow();
}

void MakeSureFormatViewController::closeMattachedWindow() {
  if (!isPopSortWin_) return;
  isPopSortWin_ = false;
  // Hiding the pop-up under the pointer makes it report the pointer leaving: it must find
  // nothing to close again, and must not set the flag afresh.
  const bool hadKeyboard = popUpHoldsKeyboard();
  if (formatTypeVC_) formatTypeVC_->setDelegate(nullptr);
  formatTypeVC_ = nullptr;
  QPointer<MAAttachedWindow> popup = sortAttachedWindow_;
  sortAttachedWindow_ = nullptr;
  if (!popup) return;
  popup->close();
  if (popup) popup->deleteLater();
  // The keyboard goes back to the box that opened the pop-up.
  if (hadKeyboard && typeSelectBut_->isEnabled()) typeSelectBut_->setFocus(Qt::OtherFocusReason);
}

bool MakeSureFormatViewController::popUpHoldsKeyboard() const {
  return formatTypeVC_ && formatTypeVC_->window()->focusWidget() == formatTypeVC_;
}
