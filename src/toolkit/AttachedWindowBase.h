#pragma once
#include <QColor>
#include <QPainterPath>
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QWidget>

// The one attached-window design shared by the dialog hosts and the pop-up: a window built around a
// view, placed beside a point on a chosen side at a distance, drawn as a rounded, bordered shape
// with room for an optional arrow that points at the point.
//
// Coordinates are Qt's (y grows downwards). Side codes:
//   0 left of the point, centred      1 below, centred            2 right, centred
//   3 above, centred                  4 left, extending upward    5 left, extending downward
//   6 right, extending upward         7 right, extending downward 8 above, extending leftward
//   9 above, extending rightward      10 below, extending leftward 11 below, extending rightward
//   12 automatic: replaced at creation by the side that fits (bestSideForAutomaticPosition).
// Arrow room of arrowHeight is kept on the side facing the point whether or not the arrow is drawn.
class AttachedWindowBase : public QWidget {
  Q_OBJECT
 public:
  enum Side { kAutomatic = 12 };

  struct Look {
    QColor fill;
    QColor border;
    float borderWidth = 1;
    float viewMargin = 1;
    float arrowBaseWidth = 15;
    float arrowHeight = 10;
    bool hasArrow = false;
    float cornerRadius = 6;
    bool drawsRoundCornerBesideArrow = true;
  };

  QWidget* view() const { return view_; }
  QPointF point() const { return point_; }
  int side() const { return side_; }
  float distance() const { return distance_; }
  // The hosted view's frame inside the window, as last computed.
  QRectF viewFrame() const { return viewFrame_; }

  // Stores point and side as given (12 is not resolved here) and lays the window out again.
  void setPoint(const QPointF& point, int side);
  void setBackgroundColor(const QColor& color);
  QColor windowBackgroundColor() const { return look_.fill; }
  void setBackgroundImage(const QPixmap& image);
  void setBorderColor(const QColor& color);
  QColor borderColor() const { return look_.border; }
  // At most viewMargin.
  void setBorderWidth(float width);
  float borderWidth() const { return look_.borderWidth; }
  void setViewMargin(float margin);
  float viewMargin() const { return look_.viewMargin; }
  void setCornerRadius(float radius);
  float cornerRadius() const { return look_.cornerRadius; }
  void setArrowBaseWidth(float width);
  float arrowBaseWidth() const { return look_.arrowBaseWidth; }
  void setArrowHeight(float height);
  float arrowHeight() const { return look_.arrowHeight; }
  void setHasArrow(bool hasArrow);
  bool hasArrow() const { return look_.hasArrow; }
  void setDrawsRoundCornerBesideArrow(bool draws);
  bool drawsRoundCornerBesideArrow() const { return look_.drawsRoundCornerBesideArrow; }

  // The outline of the shape in window coordinates.
  QPainterPath backgroundPath() const;
  // The side that fits the view beside the point: below when there is room, else right, left,
  // above, and below when nothing fits; a centred side becomes an end-placed one when the window
  // would stick out of the parent area.
  int bestSideForAutomaticPosition() const;
  // How far the arrow sits from the end of its edge.
  float arrowInset() const;

 protected:
  AttachedWindowBase(QWidget* parent, Qt::WindowFlags flags);
  // Stores the view and the placement, applies the look, lays out and adds the view.
  void attach(QWidget* view, const QPointF& point, QWidget* inWindow, int side, float distance, const Look& look);
  // The area the window must fit in and the parent area used to refine centred sides, in the
  // coordinates of the window's frame.
  virtual QRectF screenArea() const;
  virtual QRectF parentArea() const;
  // The attach point in the coordinates of the window's frame.
  virtual QPointF pointInFrameCoordinates() const;

  void updateGeometryForView();
  void updateBackground();
  void redisplay();

  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

  QPointer<QWidget> inWindow_;

 private:
  QPointer<QWidget> view_;
  QPointF point_;
  int side_ = 1;
  float distance_ = 0;
  QRectF viewFrame_;
  bool resizing_ = false;
  bool attached_ = false;
  Look look_;
  QPixmap fillImage_;
  QPixmap background_;
};
