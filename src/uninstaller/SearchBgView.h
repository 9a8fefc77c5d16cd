#pragma once
#include <QWidget>

// The search field's background: a black rounded strip 200 × 28 with round ends.
class SearchBgView : public QWidget {
  Q_OBJECT
 public:
  explicit SearchBgView(QWidget* parent = nullptr);
  // Stored and redrawn; the drawing is the same either way.
  void setBeEenditing(bool editing);
  bool isEditing() const { return isEditing_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  bool isEditing_ = false;
};
