#pragma once
#include <QWidget>

// A drawn background panel (50/57/66) with a rounded lower right corner.
class MainView : public QWidget {
  Q_OBJECT
 public:
  explicit MainView(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;
};
