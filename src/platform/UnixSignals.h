#pragma once
#include <QObject>

// Turns SIGTERM and SIGHUP into a Qt signal on the GUI thread, so that they take the same quit
// path as the menu.
class UnixSignals : public QObject {
  Q_OBJECT
 public:
  explicit UnixSignals(QObject* parent = nullptr);
  ~UnixSignals() override;

 Q_SIGNALS:
  void quitRequested(int signalNumber);

 private:
  int fds_[2] = {-1, -1};
};
