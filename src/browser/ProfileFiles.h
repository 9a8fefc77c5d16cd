#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/stat.h>

// The browsers' files as the program may touch them: only strictly below the user's home, reached
// through SafeFs (no folder on the way a symbolic link, none on another mount), never following a
// link at any depth, and staying on the file system a removed folder lies on. A path that breaks
// any of this counts as missing. InternetCleaner calls these with the user's file-system rights.
class ProfileFiles {
 public:
  // home: the user's home, canonical (links above it resolved once, from the password database).
  explicit ProfileFiles(QString home);
  const QString& home() const { return home_; }

  // The folder holding a path, opened component by component from the home; the last component
  // is not looked at. Closes its descriptor when it goes.
  class Anchor {
   public:
    Anchor(int dirFd, std::string name) : fd_(dirFd), name_(std::move(name)) {}
    Anchor(Anchor&& o) noexcept : fd_(o.fd_), name_(std::move(o.name_)) { o.fd_ = -1; }
    Anchor& operator=(Anchor&&) = delete;
    ~Anchor();
    int dirFd() const { return fd_; }
    const std::string& name() const { return name_; }

   private:
    int fd_;
    std::string name_;
  };
  std::optional<Anchor> anchor(const QString& path) const;

  // The first entry on the way from the home to path (path itself included) that is a symbolic
  // link, as a path; empty when there is none. What lies behind such an entry is never touched,
  // and the user is told so.
  QString linkOnTheWay(const QString& path) const;
  // Why path, which is there, cannot be reached or read: a folder on the way (or path itself) that
  // may not be opened, or one on another file system. Empty when it can be read or is simply not
  // there (links are linkOnTheWay's to report).
  QString unreadableWhy(const QString& path) const;

  // lstat of the entry (not followed); false when it is missing or out of bounds.
  bool entryStat(const QString& path, struct stat* st) const;
  bool exists(const QString& path) const;
  // A regular file with a single name (what a database must be before it is opened).
  bool isPlainFile(const QString& path) const;
  // 0 when missing; a file's size; for a folder the sum of the regular files below it.
  int64_t fileSizeWithPath(const QString& path) const;
  // The names in a folder, sorted; nothing when it is missing or not a folder.
  std::optional<QStringList> getAllFileWithPath(const QString& path) const;
  // A regular file's bytes (at most maxBytes); nothing when it is missing or not a regular file.
  std::optional<QByteArray> readFile(const QString& path, qint64 maxBytes = 64 << 20) const;
  // What a symbolic link says (the link itself, never followed); nothing when path is no link.
  std::optional<QByteArray> linkTarget(const QString& path) const;
  // Whether a regular file carries a write lock of another process or of another open file
  // (fcntl or open-file-description locks); holder receives the process when the kernel names it,
  // else 0.
  bool isWriteLocked(const QString& path, pid_t* holder = nullptr) const;

  enum class Removal {
    Removed,  // it was there and is gone
    Missing,  // there was nothing to remove
    InUse,    // a database a running program holds open: left alone
    Failed,   // something stayed
  };
  // Removes a file or a whole folder. A SQLite database goes only when nobody has it open, and
  // together with its journal files, so that no stale journal is later applied to a new file.
  // why, when given, receives the reason for InUse and Failed.
  Removal deleteFileWithPath(const QString& path, QString* why = nullptr) const;

 private:
  QString home_;
};
