/*
 * A combo box that paints its own face and, each time the pop-up opens, puts the owner's delegate
 * and model on the list.
 */
#include "LMComboBox.h"

#include "LMComboBoxCell.h"

#include <QAbstractItemView>
#include <QPainter>

LMComboBox::LMComboBox(QWidget* parent) : QComboBox(parent) {}

QWidget* LMComboBox::comboBoxPopUpWindow() const { return m_isPopUpOpen_ ? view()->window() : nullptr; }

void LMComboBox::applyTableViewDelegate() {
  // Both are compared first, so they are only set when they differ. Through QPointer, a deleted
  // delegate or model reads as null and is skipped.
  if (tableViewDelegate_ && view()->itemDelegate() != tableViewDelegate_) view()->setItemDelegate(tableViewDelegate_);
  if (tableViewDataSource_ && model() != tableViewDataSource_) setModel(tableViewDataSource_);
}

void LMComboBox::showPopup() {
  // The flag is set before the base call, so comboBoxPopUpWindow() already returns the window
  // while the pop-up is being shown.
  m_isPopUpOpen_ = true;
  applyTableViewDelegate();
  QComboBox::showPopup();
}

void LMComboBox::hidePopup() {
  m_isPopUpOpen_ = false;
  QComboBox::hidePopup();
}

void LMComboBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Only the drawn face is painted; the style's own combo frame and arrow are not.
  LMComboBoxCell::drawWithFrame(p, rect(), currentText(), palette());
}
