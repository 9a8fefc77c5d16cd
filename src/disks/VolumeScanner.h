#pragma once
#include "VolumeRecords.h"

#include <QFutureWatcher>
#include <QList>
#include <QObject>

#include <functional>

// The volume list of a disk screen. A scan builds a new list off the GUI thread and swaps it in
// on the GUI thread, so the table never reads a list that is being filled. One scan runs at a
// time; requests during a scan (mount events, a finished format) make one more scan after it.
class VolumeScanner : public QObject {
  Q_OBJECT
 public:
  using ScanFunction = std::function<QList<VolumeObj>()>;
  explicit VolumeScanner(VolumeScreen screen, QObject* parent = nullptr);
  ~VolumeScanner() override;

  void getallVolumes();
  bool isScanning() const { return scanning_; }
  // One more scan will start as soon as this one has ended (asked for while it ran).
  bool isScanAgainAsked() const { return again_; }
  const QList<VolumeObj>& volumes() const { return volumes_; }
  // Replaces what a scan does (tests); runs on a pool thread.
  void setScanFunction(ScanFunction fn) { scan_ = std::move(fn); }

 Q_SIGNALS:
  void scanStarted();
  // The new list is in volumes().
  void scanFinished();

 private:
  void start();
  void finished();

  ScanFunction scan_;
  QList<VolumeObj> volumes_;
  bool scanning_ = false;
  bool again_ = false;
  QFutureWatcher<QList<VolumeObj>>* watcher_ = nullptr;
};
