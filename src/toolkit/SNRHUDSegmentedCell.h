#pragma once
#include <QPainterPath>
#include <QPixmap>
#include <QVector>
#include <QWidget>

// A dark segmented control: rounded, a dark gradient face, thin dividers, the chosen segment
// pressed in. Segments with width 0 share the free width equally.
class SNRHUDSegmentedCell : public QWidget {
  Q_OBJECT
 public:
  struct Segment {
    QString label;
    QPixmap image;
    qreal width = 0;
    bool enabled = true;
  };
  explicit SNRHUDSegmentedCell(QWidget* parent = nullptr);
  void setSegments(const QVector<Segment>& segments);
  const QVector<Segment>& segments() const { return segments_; }
  void setSelectedSegment(int index);
  int selectedSegment() const { return selected_; }
  // The frames of the segments inside the widget.
  QVector<QRectF> segmentFrames() const;
  static qreal snr_widthForSegment(int) { return 0; }

 Q_SIGNALS:
  void segmentChosen(int index);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  QPainterPath drawBackground(QPainter& p, const QRectF& frame) const;
  void drawSegment(QPainter& p, int index, const QRectF& frame) const;
  void drawInteriorOfSegment(QPainter& p, int index, const QRectF& frame) const;
  QVector<Segment> segments_;
  int selected_ = -1;
  int pressed_ = -1;
};
