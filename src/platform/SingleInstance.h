#pragma once
#include <QObject>
#include <QString>

// One running copy of the application. The first copy holds an exclusive lock in a folder only its
// own user (root) can write and listens beside it; a later copy finds the lock taken, asks the
// first copy to come to the front and ends. The two talk over a plain local socket: the network
// library a local server of Qt's would load is not wanted at start.
class SingleInstance : public QObject {
  Q_OBJECT
 public:
  explicit SingleInstance(QObject* parent = nullptr);
  ~SingleInstance() override;
  // The folder: $ZQ_ORVELLE_RUNTIME_DIR, else /run/zq-orvelle for root, else a per-user folder.
  static QString runtimeDir();
  // True when this is the only copy (the lock is ours from now on).
  bool acquire();
  // Asks the running copy to come to the front; true when it answered.
  bool raiseRunningInstance();
  QString error() const { return error_; }

 Q_SIGNALS:
  void raiseRequested();

 private:
  bool openDir();
  void acceptWaiting();
  int dirFd_ = -1;
  int lockFd_ = -1;
  int listenFd_ = -1;
  QString dir_;
  QString error_;
};
