/*
 * Wraps a scrolling list so that its own vertical scrollbar is hidden and an RFOverlayScroller
 * floats over the list's right edge instead. Signal connections keep the two bars in step: the
 * inner bar's range and value feed the scroller, and the scroller's value drives the inner bar.
 * tile() lays the list over the whole widget and the scroller below the header offset. It runs on
 * construction, on resize and when the header offset changes.
 */
#include "RFOverlayScrollView.h"

#include "RFOverlayScroller.h"

#include <QAbstractScrollArea>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTreeView>

RFOverlayScrollView::RFOverlayScrollView(QAbstractScrollArea* content, QWidget* parent)
    : QWidget(parent), content_(content), scroller_(new RFOverlayScroller(this)) {
  content->setParent(this);
  content->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QScrollBar* inner = content->verticalScrollBar();
  scroller_->setRange(inner->minimum(), inner->maximum());
  scroller_->setPageStep(inner->pageStep());
  scroller_->setSingleStep(inner->singleStep());
  scroller_->setValue(inner->value());
  connect(inner, &QScrollBar::rangeChanged, scroller_, &QScrollBar::setRange);
  connect(inner, &QScrollBar::valueChanged, scroller_, &QScrollBar::setValue);
  // Both directions are connected. setValue with an unchanged value emits nothing, so a change
  // echoes back once and then stops.
  connect(scroller_, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);
  headerOffset_ = tableHeaderOffsetFromSuperview();
  content->show();
  tile();
}

qint64 RFOverlayScrollView::tableHeaderOffsetFromSuperview() const {
  QHeaderView* header = nullptr;
  if (auto* table = qobject_cast<QTableView*>(content_.data())) header = table->horizontalHeader();
  if (auto* tree = qobject_cast<QTreeView*>(content_.data())) header = tree->header();
  if (!header || header->isHidden()) return 0;
  return header->height();
}

void RFOverlayScrollView::setHeaderOffset(qint64 offset) {
  headerOffset_ = offset;
  tile();
}

void RFOverlayScrollView::tile() {
  if (content_) content_->setGeometry(rect());
  // Page step has no change signal, so it is copied again on every tile.
  scroller_->setPageStep(content_ ? content_->verticalScrollBar()->pageStep() : scroller_->pageStep());
  const int w = RFOverlayScroller::kWidth;
  scroller_->setGeometry(width() - w, static_cast<int>(headerOffset_), w,
                         qMax(0, height() - static_cast<int>(headerOffset_)));
  scroller_->raise();
}

void RFOverlayScrollView::resizeEvent(QResizeEvent*) { tile(); }

int scrollerAboveSiblingViewsComparator(const QWidget* a, const QWidget* b) {
  const bool aIs = qobject_cast<const RFOverlayScroller*>(a) != nullptr;
  const bool bIs = qobject_cast<const RFOverlayScroller*>(b) != nullptr;
  if (bIs && !aIs) return -1;
  if (aIs && !bIs) return 1;
  return 0;
}
