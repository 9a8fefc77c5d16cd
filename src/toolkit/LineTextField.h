#pragma once
#include <QWidget>

// A plain-text field with wider line spacing (7 points at creation) and a letter spacing of 0.4.
class LineTextField : public QWidget {
  Q_OBJECT
 public:
  explicit LineTextField(QWidget* parent = nullptr);
  void setText(const QString& text);
  QString text() const { return text_; }
  // Re-applies the text with this line spacing.
  void setLineSpacing(float spacing);
  float lineSpacing() const { return lineSpacing_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString text_;
  float lineSpacing_ = 7;
};
