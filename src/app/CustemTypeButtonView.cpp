#include "CustemTypeButtonView.h"

#include "Color.h"
#include "CommUti.h"
#include "Images.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace {
// A palette, not a style sheet: a style sheet on each title would have every one polished afresh.
void setTextColor(QLabel* label, const QColor& c) {
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, c);
  label->setPalette(pal);
}
}  // namespace

CustemTypeButtonView::CustemTypeButtonView(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::TabFocus);
  setCursor(Qt::PointingHandCursor);
}

void CustemTypeButtonView::loadView() {
  isEnd_ = true;
  sleBgImageView_ = new QLabel(this);
  sleBgImageView_->setGeometry(12, 0, 166, 28);
  sleBgImageView_->setScaledContents(true);
  iconImageView_ = new QLabel(this);
  iconImageView_->setGeometry(24, 6, 16, 16);
  iconImageView_->setScaledContents(true);
  nameLabel_ = new QLabel(this);
  nameLabel_->setGeometry(48, 4, 120, 17);
  nameLabel_->setTextFormat(Qt::PlainText);
  nameLabel_->setText(nameStr);
  nameLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  setAccessibleName(nameStr);
  // Made in the look it is first painted in, so that the first paint has nothing to redo.
  showState();
}

void CustemTypeButtonView::showState() {
  const int state = isClick_ ? 1 : 0;
  if (state == shownState_) return;
  shownState_ = state;
  if (isClick_) {
    iconImageView_->setPixmap(Images::pixmap(sleIconImage, kIconSize));
    nameLabel_->setFont(CommUti::regularFont(13));
    setTextColor(nameLabel_, getColor(86, 149, 251, 1));
    sleBgImageView_->setPixmap(Images::pixmap(QStringLiteral("tabon"), kSelectionSize));
  } else {
    iconImageView_->setPixmap(Images::pixmap(iconImage, kIconSize));
    nameLabel_->setFont(CommUti::lightFont(13));
    setTextColor(nameLabel_, getColor(124, 129, 141, 1));
    sleBgImageView_->setPixmap(QPixmap());
  }
}

void CustemTypeButtonView::paintEvent(QPaintEvent*) {
  // Subviews change only when the selection changed, so painting never schedules more painting.
  if (nameLabel_) showState();
}

void CustemTypeButtonView::activate() {
  if (!isEnd_) return;
  if (delegate) delegate->mouseClickAction(butTag);
}

void CustemTypeButtonView::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) activate();
}

void CustemTypeButtonView::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    // A held key picks the tool once.
    if (!e->isAutoRepeat()) activate();
    return;
  }
  QWidget::keyPressEvent(e);
}
