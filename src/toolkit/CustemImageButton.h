#pragma once
#include <QFont>
#include <QWidget>
#include <functional>

// A view drawn as a coloured rounded button in one of six colour schemes (0–5) with a centred
// plain-text title; a release over it while enabled runs its action.
class CustemImageButton : public QWidget {
  Q_OBJECT
 public:
  enum class State { Normal, Hover, Pressed, Disabled };

  explicit CustemImageButton(QWidget* parent = nullptr);
  void setTextWithName(const QString& title, const QFont& font, quint64 colorType, const QString& identifier);
  // Sets enabled, the click flag and the hover flag to the same value.
  void setButtonEnabled(bool enabled);
  bool isEnabledButton() const { return isEnabled_; }
  bool isFocus() const { return isFocus_; }
  void setButtonAction(std::function<void()> action) { buttonAction_ = std::move(action); }
  qint64 butTag() const { return butTag_; }
  void setButTag(qint64 tag) { butTag_ = tag; }
  State state() const;
  // The fill of a scheme in a state; invalid for a scheme above 5.
  static QColor fillColor(quint64 scheme, State state);
  // The width of a string in a font within a size; 0 for an empty string.
  static float getStringWidthWith(const QString& text, const QFont& font, const QSizeF& size);

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  bool isTracking_ = false;
  bool isFocus_ = false;
  bool clickEnabled_ = true;
  bool isEnabled_ = false;
  std::function<void()> buttonAction_;
  quint64 myColorType_ = 0;
  qint64 butTag_ = 0;
  QString titleStr_;
  QFont titleFont_;
  bool isBeginDraw_ = false;
};
