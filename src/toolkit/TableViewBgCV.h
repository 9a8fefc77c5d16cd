#pragma once
#include <QWidget>

// A plain background: the rounded field behind a list (29/29/42, radius 8).
class TableViewBgCV : public QWidget {
  Q_OBJECT
 public:
  explicit TableViewBgCV(QWidget* parent = nullptr) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent* e) override;
};
