/*
 * A two-part picker. A clickable strip holds an icon, a label and an open button; the button pops
 * a menu that chooses between copying all files or some. A Select button beside it shows only in
 * the "some" mode. Choosing "all" hides Select and tells the delegate; choosing "some" changes the
 * look and reveals Select without a delegate call. setStrLabelValue puts the control into a fixed
 * display that cannot open, and setlComboBoxEnde turns opening on or off.
 */
#include "LComboBox.h"

#include "Color.h"
#include "CommUti.h"
#include "Images.h"
#include "PanelLook.h"
#include "TCImageButton.h"
#include "TextImageButton.h"

#include <QLabel>
#include <QMenu>

LComboBox::LComboBox(QWidget* parent) : QWidget(parent) {
  resize(272, 28);
  subView_ = new LComboBoxSubView(this);
  subView_->setGeometry(0, 0, 180, 28);
  subView_->setDelegate(this);
  subView_->setCursor(Qt::PointingHandCursor);
  iconImageView_ = new QLabel(subView_);
  iconImageView_->setGeometry(12, 6, 16, 16);
  strLabel_ = PanelLook::label(subView_, QString(), CommUti::regularFont(13), PanelLook::white(), QRect(34, 4, 116, 20));
  // Clicks on the icon and label fall through to the strip beneath them.
  for (QWidget* w : {static_cast<QWidget*>(iconImageView_), static_cast<QWidget*>(strLabel_)})
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
  openButton_ = new TCImageButton(subView_);
  openButton_->setGeometry(152, 6, 16, 16);
  openButton_->setToolTip(QStringLiteral("What to copy"));
  connect(openButton_, &QAbstractButton::clicked, this, [this] { openMenu(); });
  searchButton_ = new TextImageButton(this);
  searchButton_->setGeometry(192, 0, 80, 28);
  searchButton_->setButtonEnabled(true);
  searchButton_->setImageFromFileNormalName("btn_type", "btn_type_press", "btn_type_hover", "btn_type_disable");
  searchButton_->setTextWithName(QStringLiteral("Select"), 12);
  connect(searchButton_, &QAbstractButton::clicked, this, [this] { searchButtonAction(); });
}

void LComboBox::setIcon(const QString& name) {
  iconName_ = name;
  iconImageView_->setPixmap(Images::pixmap(name, QSize(16, 16)));
}

QString LComboBox::labelText() const { return strLabel_->text(); }

void LComboBox::setStrLabelValue(const QString& text) {
  setIcon(QStringLiteral("ic_all_disable"));
  strLabel_->setText(text);
  searchButton_->hide();
  // Opening is turned off both in the flag doSelect reads and on the button, so neither path can
  // open the menu.
  isCanOpen_ = false;
  openButton_->setButtonEnabled(false);
  openButton_->setImageFromFileNormalName("ico_open", "ico_open_press", "ico_open_hover", "ico_open_disable");
}

void LComboBox::setlComboBoxEnde(bool enabled) {
  isCanOpen_ = enabled;
  openButton_->setButtonEnabled(enabled);
  PanelLook::setTextColor(strLabel_, getColor(255, 255, 255, enabled ? 1 : 0.3));
  // When enabled, the icon follows the current type: 1 shows the "some" icon, and any other value
  // shows "all".
  if (!enabled) setIcon(QStringLiteral("ic_all_disable"));
  else setIcon(type_ == 1 ? QStringLiteral("ic_some") : QStringLiteral("ic_all"));
}

void LComboBox::doSelect() {
  if (isCanOpen_) openMenu();
}

void LComboBox::openMenu() {
  // Each opening builds a fresh menu; the previous one is scheduled for deletion rather than
  // deleted at once.
  if (menu_) menu_->deleteLater();
  auto* m = new QMenu(this);
  m->setTitle(QStringLiteral("a"));
  m->setFont(strLabel_->font());
  QAction* all = m->addAction(Images::icon(QStringLiteral("ic_all")), QStringLiteral("Copy All Files"));
  QAction* some = m->addAction(Images::icon(QStringLiteral("ic_some")), QStringLiteral("Copy Some Files     "));
  connect(all, &QAction::triggered, this, [this] { selectIndex(0); });
  connect(some, &QAction::triggered, this, [this] { selectIndex(1); });
  menu_ = m;
  // Pops up aligned with the strip's left edge, 5 pixels below its bottom.
  m->popup(subView_->mapToGlobal(QPoint(0, subView_->height() + 5)));
}

void LComboBox::selectIndex(int tag) { changeSelectType(tag); }

void LComboBox::changeSelectType(int type) {
  type_ = type;
  // Type 1 is the "some" mode and returns before the delegate call, so only a switch to "all"
  // reports a change. Any value other than 1 is treated as "all".
  if (type == 1) {
    setIcon(QStringLiteral("ic_some"));
    strLabel_->setText(QStringLiteral("Copy Some Files"));
    searchButton_->show();
    return;
  }
  setIcon(QStringLiteral("ic_all"));
  strLabel_->setText(QStringLiteral("Copy All Files"));
  searchButton_->hide();
  if (delegate_) delegate_->changeSelectCopyType();
}

void LComboBox::searchButtonAction() {
  if (delegate_) delegate_->doShowSearchView();
}
