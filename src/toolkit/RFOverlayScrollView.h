#pragma once
#include <QPointer>
#include <QWidget>

class QAbstractScrollArea;
class RFOverlayScroller;

// Puts a list under an overlay scroller: the list takes the full width and the scroller floats
// over its right edge, below the list's header (headerOffset, measured once; setHeaderOffset
// follows a later change).
class RFOverlayScrollView : public QWidget {
  Q_OBJECT
 public:
  explicit RFOverlayScrollView(QAbstractScrollArea* content, QWidget* parent = nullptr);
  QAbstractScrollArea* content() const { return content_; }
  RFOverlayScroller* scroller() const { return scroller_; }
  qint64 headerOffset() const { return headerOffset_; }
  void setHeaderOffset(qint64 offset);
  // The height of the list's header in whole points, 0 without a shown header.
  qint64 tableHeaderOffsetFromSuperview() const;
  void tile();

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  QPointer<QAbstractScrollArea> content_;
  RFOverlayScroller* scroller_;
  qint64 headerOffset_ = 0;
};

// Orders scrollers after (above) their siblings: -1 when only b is a scroller, 1 when a is, else 0.
int scrollerAboveSiblingViewsComparator(const QWidget* a, const QWidget* b);
