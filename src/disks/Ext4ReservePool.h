#pragma once
#include <QString>

#include <optional>
#include <sys/types.h>

// ext4 keeps a pool of free clusters that no ordinary write reaches, root's included
// (/sys/fs/ext4/<device>/reserved_clusters); what deleted files left there survives a fill. For
// the fill the pool is emptied and afterwards put back. The value it had is kept in a record
// first, so that a run that never got to put it back (a crash, a kill) has it put back at the next
// start. The record lives in the program's runtime folder (/run/zq-orvelle for root, beside the
// single-instance lock): a restart of the machine remounts the volume with its default pool, and
// the record goes with it.
class Ext4ReservePool {
 public:
  // Empties the pool of the ext4 file system on device `dev`, remembering its value; nothing when
  // the device holds no ext4 (or its pool is empty already). Puts the value back on destruction.
  explicit Ext4ReservePool(dev_t dev);
  ~Ext4ReservePool();
  Ext4ReservePool(const Ext4ReservePool&) = delete;
  Ext4ReservePool& operator=(const Ext4ReservePool&) = delete;

  // Whether the pool is empty for the fill now.
  bool emptied() const { return emptied_; }
  // Puts the earlier value back (once) and drops its record; false when it could not be written.
  bool restore();

  // The pool of a device by its kernel name ("loop3"), in clusters; nothing when there is none.
  static std::optional<qint64> read(const QString& deviceName);
  static bool write(const QString& deviceName, qint64 clusters);
  // Puts back every value a run left in the record, where the pool still reads 0 (as the run left
  // it: a volume mounted since has its default pool again, which is left alone). Run at start.
  static int restoreRecorded();
  // Tests keep their record and sysfs tree apart from the machine's.
  static void setRecordPathForTesting(const QString& path);
  static QString recordPath();

 private:
  QString name_;
  qint64 earlier_ = 0;
  bool emptied_ = false;
};
