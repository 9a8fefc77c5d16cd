#pragma once
#include <sys/stat.h>
#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>

class FileNode;
using FileNodePtr = std::shared_ptr<FileNode>;
using FileNodeList = QList<FileNodePtr>;
// The top level of a tick tree. Shared, because the screen, the chooser's list and its controller
// all hold the same array and the listing fills it after the holders have been handed it.
using FileNodeArray = std::shared_ptr<FileNodeList>;

// One entry of the disk-copy file tree. Nodes live on the GUI thread: listings and size counts
// work off the thread on copies of what they need and hand their results back to it.
class FileNode : public std::enable_shared_from_this<FileNode> {
 public:
  // Born ticked, with no children; the father is kept only when one is given.
  static FileNodePtr create(const QString& path, const QString& name, bool isDirectory,
                            const FileNodePtr& father = {});
  // The same from the bytes the file system knows the entry by (a name need not be UTF-8).
  static FileNodePtr createNative(const QByteArray& nativePath, const QByteArray& nativeName, bool isDirectory,
                                  const FileNodePtr& father = {});

  // name and path are for showing; everything that acts on the entry uses the native bytes, so a
  // name that is not valid text is still found and copied by its real name.
  QString name;
  QString path;
  QByteArray nativeName;
  QByteArray nativePath;
  bool isDirectory = false;
  FileNodeList children;
  // 0 unticked, 1 ticked, 2 partly ticked.
  qint64 state = 1;
  std::weak_ptr<FileNode> father;
  quint64 size = 0;  // a file's length; 0 for folders
  qint64 folderSize = -1;  // a folder's length below it, once counted for display; else -1
  // Where the listing put the node in its father's list; checked before use, as lists built by
  // hand do not set it.
  qsizetype rowHint = -1;
  int isButtonState = 0;
  bool isExpand = false;
  // The children have been listed (an empty folder is listed once, not at every opening).
  bool isListed = false;
  // The object the entry was when it was listed (its lstat): a copy takes the item only while its
  // path still leads to that object. All 0 while it was never looked at.
  quint64 device = 0;
  quint64 inode = 0;
  quint32 fileType = 0;  // st_mode & S_IFMT
  // Its times of change and of modification then (nanoseconds since the epoch; 0 unknown).
  qint64 changedNs = 0;
  qint64 modifiedNs = 0;
  void setIdentity(quint64 dev, quint64 ino, quint32 type, qint64 changed = 0, qint64 modified = 0) {
    device = dev;
    inode = ino;
    fileType = type;
    changedNs = changed;
    modifiedNs = modified;
  }
  // The same from an lstat of the entry.
  void setIdentity(const struct stat& st);

  FileNodePtr fatherNode() const { return father.lock(); }
  // The last component of path.
  QString displayName() const;
  // Asks the system-path list every time, so a changed list shows at once.
  bool isSystemFile() const;
  // Larger size first.
  static bool compareSize(const FileNodePtr& a, const FileNodePtr& b) { return a->size > b->size; }

 private:
  FileNode() = default;
};

FileNodeArray makeFileNodeArray(FileNodeList nodes = {});
