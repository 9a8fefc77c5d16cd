#pragma once
#include <QDateTime>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QVector>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

// One line of a recorded run: the caption line ("Items", "Erasure Standard", "Result") or an item.
struct HistoryLine {
  QString items;
  QString erasureStandard;
  QString result;
  bool operator==(const HistoryLine&) const = default;
};

// One erased item as the history records it: its full path and its result text.
struct HistoryItem {
  QString url;
  QString failStr;
};

// The erasure history: every shredding run and every drive or free-space wipe, in the SQLite file
// "DataBase.db" among the resources. Runs are keyed by the time of writing ("yyyy-MM-dd HH-mm-ss").
class DoDataBase {
 public:
  static DoDataBase* returnDoDataBase();
  static QString timeKey(const QDateTime& when);

  QString getDataBase() const;
  // One shredding run ("WipeFile"); nothing for an empty list. False when it could not be stored.
  bool writePlistForHistoryWithArr(const QVector<HistoryItem>& items);
  // One wipe run ("WipeVolume"): "Erase Free Space:%@" when freeSpace, else "Erase Hard Drive:%@".
  bool writeWipeVolumesOrFree(const QString& volumeName, const QString& endText, bool freeSpace);
  // Every run: time key → its lines, caption line first.
  QMap<QString, QVector<HistoryLine>> getAllData();
  // The runs of one type, newest first.
  QVector<std::pair<QString, QVector<HistoryLine>>> getAllDataWithKey(const QString& type);
  // Deletes runs; all or nothing. False (problem() says why) when the history could not be changed.
  bool deleteDataWithKey(const QString& key);
  bool deleteDataWithKeys(const QStringList& keys);
  // The runs' keys newest first, and the distinct standards and results of all lines, read in one
  // pass; ok false when the history could not be read (problem() says why).
  struct Summary {
    QStringList keys;
    QStringList standards;
    QStringList results;
    bool ok = false;
  };
  Summary getSummary();
  // The lines of one run in storage order; nothing when the history could not be read.
  std::optional<QVector<HistoryLine>> getLines(const QString& key);
  // What went wrong in the last operation, in words; empty when it went well. A history that
  // another program holds is in use, not damaged: it is left as it is.
  QString problem() const;
  bool wasBusy() const;
  static QString busyText() { return QStringLiteral("The erasure history is in use by another program."); }
  // Where the last history that could not be read was kept aside; empty while none was met. A read
  // or write that meets such a file moves it there and starts a fresh history.
  QString unreadableKeptAs() const;
  // Where a history was set aside since the last call (empty when none), for the screen that is
  // to tell the user now: the result of the run that met it, or the history panel.
  QString takeSetAsideNotice();
  static QString setAsideText(const QString& keptAs) {
    return QStringLiteral("The erasure history could not be read; it was kept as %1 and a new history was started.")
        .arg(keptAs);
  }
  // What a result dialog adds when its run could not be recorded.
  static QString writeFailedText() { return QStringLiteral("The erasure history could not be written."); }
  // The same after the write that failed, saying when the history was in use by another program.
  QString writeFailedNow() const {
    return wasBusy() ? writeFailedText() + QLatin1Char(' ') + busyText() : writeFailedText();
  }
  // Writes a run with one cancelled item after logging the shredding runs.
  void TestDataBase();

  // Tests fix the clock and the file.
  void setClockForTesting(std::function<QDateTime()> clock);
  void setPathForTesting(const QString& path);

 private:
  bool writeRun(const QString& type, const QVector<HistoryLine>& lines);
  bool recoverLocked();
  void noteLocked(bool busy, const QString& problem);
  QDateTime now() const;
  mutable QMutex lock_;
  QString unreadableKeptAs_;
  QString setAsideNotice_;
  QString problem_;
  std::function<QDateTime()> clock_;
  QString pathOverride_;
};
