#include "SetEraserLevelVC.h"

#include "Color.h"
#include "CommUti.h"
#include "DialogKeys.h"
#include "FocusChain.h"
#include "PanelLook.h"
#include "PublicUtilities.h"
#include "RadioImageButton.h"
#include "TextImageButton.h"
#include "UserDefaults.h"

#include <QKeyEvent>
#include <QPainter>

namespace {
const int kLevels[5] = {1, 2, 3, 7, 35};

QString passes(int n) { return n == 1 ? QStringLiteral("1 pass") : QStringLiteral("%1 passes").arg(n); }
}  // namespace

QString SetEraserLevelVC::levelEffect(int level) {
  // Files go through srm, which knows one random pass and sequences of 3, 7 and 35, each followed
  // by a pass of zeros; the free-space fill writes zeros as many times as the level says.
  QString files;
  switch (level) {
    case 3: case 7: case 35: files = QStringLiteral("%1, then zeros").arg(passes(level)); break;
    // srm has nothing between one pass and three: files get level 1's, the free space one more fill.
    case 2: files = QStringLiteral("1 random pass, then zeros"); break;
    default: files = QStringLiteral("1 random pass, then zeros"); level = 1; break;
  }
  return QStringLiteral("Files: %1 · Free space: %2 of zeros").arg(files, passes(level));
}

SetEraserLevelVC::SetEraserLevelVC(QWidget* parent) : QWidget(parent) {
  resize(720, 600);
  PanelLook::label(this, QStringLiteral("Erasure Level"), CommUti::regularFont(20), PanelLook::white(),
                   QRect(60, 48, 600, 28));
  PanelLook::wrappingLabel(this,
                           QStringLiteral("Choose how files are overwritten before they are removed, and how many "
                                          "times Erase Free Space fills the free space. More passes take longer."),
                           CommUti::lightFont(13), PanelLook::grey(), QRect(60, 84, 600, 40));
  for (int i = 0; i < 5; ++i) {
    auto* b = new RadioImageButton(this);
    const QString level = QString::number(kLevels[i]);
    b->setObjectName(level);  // the button's identifier is its level text
    b->setText(PublicUtilities::eraserLevelName(kLevels[i]) + QLatin1Char('\n') + levelEffect(kLevels[i]));
    b->setGeometry(72, 140 + i * 70, 576, 48);
    b->setImageName(QStringLiteral("radiobutton_no"));
    connect(b, &QAbstractButton::clicked, this, [this, b] { buttonAction(b); });
    buttons_[i] = b;
  }
  cancelButton_ = PanelLook::secondaryButton(this, QStringLiteral("Cancel"), QRect(440, 520, 110, 32));
  saveButton_ = PanelLook::secondaryButton(this, QStringLiteral("Save"), QRect(566, 520, 110, 32));
  connect(cancelButton_, &QAbstractButton::clicked, this, [this] { cancelButtonAction(); });
  connect(saveButton_, &QAbstractButton::clicked, this, [this] { saveButtonAction(); });
}

void SetEraserLevelVC::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), getColor(25, 25, 38, 1)); }

void SetEraserLevelVC::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  DialogKeys::noteShown(this);
  DialogKeys::orderTabsByLayout(this);
  FocusChain::hold(this);
}

void SetEraserLevelVC::hideEvent(QHideEvent* e) {
  FocusChain::release(this);
  QWidget::hideEvent(e);
}

void SetEraserLevelVC::keyPressEvent(QKeyEvent* e) {
  if (!DialogKeys::handle(this, e, cancelButton_, saveButton_)) QWidget::keyPressEvent(e);
}

void SetEraserLevelVC::buttonAction(QAbstractButton* sender) {
  if (sender) setLevelStr(sender->objectName());
}

void SetEraserLevelVC::setLevelStr(const QString& level) {
  for (RadioImageButton* b : buttons_) b->setImageName(QStringLiteral("radiobutton_no"));
  eraserLevel_ = level;
  if (RadioImageButton* b = levelButton(level)) b->setImageName(QStringLiteral("radiobutton_sel"));
}

RadioImageButton* SetEraserLevelVC::levelButton(const QString& level) const {
  for (RadioImageButton* b : buttons_)
    if (b->objectName() == level) return b;
  return nullptr;
}

void SetEraserLevelVC::setEraserLevelSelect() { setLevelStr(QString::number(UserDefaults::eraserTimes())); }

void SetEraserLevelVC::saveButtonAction() {
  // Only one of the five levels is ever stored: a level read back as no number would otherwise
  // be saved as 0.
  if (levelButton(eraserLevel_)) UserDefaults::setEraserTimes(eraserLevel_.toInt());
  cancelButtonAction();
}

void SetEraserLevelVC::cancelButtonAction() {
  // The panel slides away: the keyboard goes back at once to what opened it.
  FocusChain::release(this);
  if (delegate_) delegate_->closeSetEraserLevelView();
}
