#pragma once
#include <QPixmap>
#include <QTimer>
#include <QWidget>

// Asked for a value while an Animation polls (getPrograss shows it through baseNumberSetPrograss).
class AnimationTarget {
 public:
  virtual ~AnimationTarget() = default;
  virtual void getPrograss() {}
};

// An image progress bar: a track ("bottom_prograss") clipping a bar ("animation_prograss") that
// slides in from the left. It runs a marquee, polls its target, or shows a fixed value. The track
// spans the view's width.
class Animation : public QWidget {
  Q_OBJECT
 public:
  explicit Animation(QWidget* parent = nullptr);

  void setTarget(AnimationTarget* target) { target_ = target; }
  AnimationTarget* target() const { return target_; }
  void setBottomImage(const QString& name);
  void setPrograssImage(const QString& name);
  void setTimeSize(float seconds) { timeSize_ = seconds; }

  void start();
  void minishPrograss();
  // Polls the target every tick; without a target nothing is started.
  void startUpdatePrograss();
  void stop();
  void stopTimer();
  bool isRunning() const { return timer_.isActive(); }

  void baseNumberSetPrograss(int percent);
  void baseNumberSetPrograssMax(int max, int index);
  void setPrograssMax(int max) { prograssMax_ = max; }
  void prograssShowDependChangeSize(int n);
  void initZeroPrograss();

  // Left edge of the bar inside the track (0: full, minus the width: empty).
  int barX() const { return barX_; }
  int trackWidth() const { return width(); }

 Q_SIGNALS:
  // Sent when the step-wise fill completes (the "allThreadFinishCallBack" notice).
  void allThreadFinishCallBack();

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void updateprograss();
  void placeBar(int x);

  AnimationTarget* target_ = nullptr;
  int goPrograss_ = -310;
  int prograssMax_ = 0;
  int addNumber_ = 0;
  float timeSize_ = 0.02f;
  bool isAdd_ = true;
  bool isFinished_ = false;
  bool polling_ = false;
  QTimer timer_;
  QString bottomImage_ = QStringLiteral("bottom_prograss");
  QString prograssImage_ = QStringLiteral("animation_prograss");
  int barX_ = -310;
};
