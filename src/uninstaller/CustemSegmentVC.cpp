/*
 * A 372-point strip of three image tabs, each 120 by 32 with 6-point gaps, that shows one chosen
 * tab. A click is routed through buttonSelectAction, which reads the tab's index back from its
 * object name, swaps the images and tells the delegate. The first tab is shown at construction
 * without notifying the delegate.
 */
#include "CustemSegmentVC.h"

#include "TCImageButton.h"

namespace {
const char* const kBases[3] = {"tab_app", "tab_wid", "tab_plugin"};
// The titles the artwork shows, for the keyboard and assistive tools.
const char* const kTitles[3] = {"Applications", "Widgets", "Plug-ins"};
}

CustemSegmentVC::CustemSegmentVC(QWidget* parent) : QWidget(parent) {
  resize(3 * kTabWidth + 2 * kGap, kTabHeight);
  for (int i = 0; i < 3; ++i) {
    auto* b = new TCImageButton(this);
    // buttonSelectAction reads the index back from this name, so it must stay a number from 0 to
    // 2.
    b->setObjectName(QString::number(i));
    b->setAccessibleName(QString::fromLatin1(kTitles[i]));
    b->setGeometry(i * (kTabWidth + kGap), 0, kTabWidth, kTabHeight);
    b->setButtonEnabled(true);
    b->setCursor(Qt::PointingHandCursor);
    connect(b, &QAbstractButton::clicked, this, [this, b] { buttonSelectAction(b); });
    tabs_[i] = b;
  }
  show(0);
}

void CustemSegmentVC::show(int index) {
  shown_ = index;
  for (int i = 0; i < 3; ++i) {
    // The chosen tab gets its base name plus "_sel", e.g. "tab_wid_sel" for index 1; the others
    // get their plain name.
    const QString name = QString::fromLatin1(kBases[i]) + (i == index ? QStringLiteral("_sel") : QString());
    tabs_[i]->setImageFromFileNormalName(name, name, name, name);
  }
}

void CustemSegmentVC::buttonSelectAction(TCImageButton* sender) {
  // While editing is off, clicks change neither the shown tab nor the delegate.
  if (!isEndit_ || !sender) return;
  bool ok = false;
  const int index = sender->objectName().toInt(&ok);
  if (!ok || index < 0 || index > 2) return;
  show(index);
  if (delegate_) delegate_->segmentSelectWithIndex(index);
}
