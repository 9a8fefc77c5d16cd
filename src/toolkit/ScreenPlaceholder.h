#pragma once
#include <QWidget>

// The dark panel a screen stands on until its tool is built: the tool's name, centred.
class ScreenPlaceholder : public QWidget {
  Q_OBJECT
 public:
  ScreenPlaceholder(const QString& title, QWidget* parent);
  QString title() const { return title_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString title_;
};
