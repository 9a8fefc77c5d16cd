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
  // True when this is the only copy (the lock is ours from now on). False when another copy runs,
  // or when the folder is not one the lock can be trusted in (refused() then, error() says why).
  bool acquire();
  bool refused() const { return refused_; }
  // Opens dir, made (mode 700) when missing, only when it is a folder of this process's own user,
  // not a link, that nobody else may write: what root keeps there (the lock, records) must be what
  // root put there. One that others may only read is made mode 700. Returns the descriptor, or -1
  // with why set.
  static int openPrivateFolder(const QString& dir, QString* why);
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
  bool refused_ = false;
};
