#pragma once
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <atomic>
#include <vector>

// The entries of one folder as every chooser shows them: read once through the folder's own
// descriptor, each looked at with lstat relative to it, so a link is shown as the link it is and
// never followed. Meant for a pool thread: a folder of 100,000 entries takes a fraction of a
// second, and a stop flag ends the read early.
namespace FolderEntries {
struct Entry {
  QString name;           // for showing
  QByteArray nativeName;  // the name as the folder holds it, for acting on
  bool isDirectory = false;
  bool isLink = false;
  quint64 size = 0;   // a regular file's length, else 0
  qint64 modified = 0;  // seconds since the epoch
  // Which object the entry was when it was read (lstat), so what acts on it later can tell
  // whether the name still holds that object.
  quint64 device = 0;
  quint64 inode = 0;
  quint32 fileType = 0;  // st_mode & S_IFMT
  // Its times of change and of modification (nanoseconds since the epoch): where a file system
  // numbers entries afresh (FUSE), these still tell one object from another put in its place.
  qint64 changedNs = 0;
  qint64 modifiedNs = 0;
};

// The entries other than "." and "..", sorted by name; false when path cannot be opened as a
// folder (a link to a folder is not one). Returns what it has when *stop turns true.
bool read(const QString& path, std::vector<Entry>* out, const std::atomic<bool>* stop = nullptr);
// The same for a path given as the bytes the file system knows it by.
bool read(const QByteArray& path, std::vector<Entry>* out, const std::atomic<bool>* stop = nullptr);
}  // namespace FolderEntries
