#pragma once
#include <QIcon>
#include <QList>
#include <QString>
#include <memory>
#include <sys/stat.h>

// One item of the shredder list and of a run list. The screen's list and the engine's run list
// share the items, so the engine's result shows in the screen's rows.
class FileObj {
 public:
  QString name;             // last path component of url
  QIcon icon;               // set by the screen that shows the item
  QString url;              // full path (a plain path, not a URL)
  QString type;             // "Folder", or the path extension of name, case unchanged
  qint64 size = 0;          // bytes, from the item's own attributes (links not followed)
  bool isDir = false;
  bool isSelect = true;
  QString failStr;          // "Success" or "Fail" once the engine has judged the item
  // Why the item's data is still on disk although its name was removed (a file with other hard
  // links); empty when nothing of it was kept.
  QString keptWhy;
  bool isSymbolicLink = false;
  bool isSSD = false;
  // Made by expanding a chosen folder, not chosen itself: an application bundle met this way is
  // erased file by file like any folder, never removed whole.
  bool expanded = false;
  // Device and inode when the item was listed (both 0 when it could not be read): the run acts on
  // the item only while it is still that object.
  dev_t dev = 0;
  ino_t ino = 0;
  // Its kind then (S_IFREG, S_IFDIR, S_IFLNK, …; 0 when unknown): a freed inode number is soon
  // given to a new object, and a link put in a removed file's place may carry the file's number.
  mode_t kind = 0;

  // The item for the run list: size from the attributes for folders too (0 when unreadable).
  static std::shared_ptr<FileObj> buildFileObj(const QString& path, bool isDir);
  // The item for the screen's list: folders count 0 bytes.
  static std::shared_ptr<FileObj> listItem(const QString& path, bool isDir);
  // From attributes already read by a walk.
  static std::shared_ptr<FileObj> fromStat(const QString& path, bool isDir, const struct stat& st);

  void setIsSymbolicLink();
  static bool isFileSymbolicLink(const QString& path);
  // Solid-state detection is left out: nothing here depends on it but the flag choice.
  void setIsSSD() {}

  // "archive.tar.gz" → "gz"; "README" and ".profile" → "".
  static QString pathExtension(const QString& name);
};

using FileObjPtr = std::shared_ptr<FileObj>;
using FileObjList = QList<FileObjPtr>;
