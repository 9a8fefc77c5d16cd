#pragma once
#include "SafeFs.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// Read-only file questions the uninstaller's scans ask; links are never followed in the last
// component. A question about a path in the invoking user's home is asked with that user's rights.
namespace UninstallFs {
// Names are bytes, carried as text the NativeName way: every question below, and every removal,
// goes back to the bytes through encodePath; shown is the text for people to read.
QByteArray encodePath(const QString& path);
QString decodePath(const QByteArray& bytes);
QString shown(const QString& path);

// The invoking user's home as the password database gives it, resolved once through the links
// that root owns on the way (the system's own layout, such as /home leading to /data/home); a
// link anyone else owns is left in place, so that every later check refuses what lies beyond it.
QString userHome();
// The same for any home (tests).
QString resolveHome(const QString& home);
// A path that names a place in the user's home by the home the password database gives, named
// by the home's real path; any other path as it is.
QString inUserHome(const QString& path);
// What lies in the invoking user's home is theirs to say: root lists and reads it only with that
// user's file-system rights, so a link out of the home reaches no more than the user could read.

// The bytes of a regular file, when it holds at most maxBytes; nothing for a pipe, a device, a
// larger file or one that cannot be read. A pipe is never waited on.
std::optional<QByteArray> readFile(const QString& path, qint64 maxBytes);
// Whether the invoking user may run the program file at path: what a user's entry names is looked
// at as that user, wherever it lies.
bool userMayRun(const QString& path);
// The names of a folder's direct entries in the order the file system lists them; empty when it
// cannot be read.
QStringList listNames(const QString& dir);
// The regular files below dir, down to maxDepth folders deep, links neither followed nor listed;
// at most budget entries are looked at. One walk with one change of rights.
QStringList regularFilesBelow(const QString& dir, int maxDepth, int budget);
// A path reached without any link on the way (its resolved path is its own path), resolved with
// the rights of the user whose home holds it.
bool isPlainPath(const QString& path);
// A folder reached without any link on the way.
bool isPlainFolder(const QString& dir);
bool isFolder(const QString& path);      // lstat: a folder, not a link to one
bool isRegularFile(const QString& path); // lstat: a regular file
bool exists(const QString& path);        // lstat: anything, a dangling link included
bool isMissing(const QString& path);     // lstat: nothing there (ENOENT), not merely unreadable
bool isLink(const QString& path);        // lstat: a symbolic link
// path lies strictly below root (both clean, absolute).
bool isBelow(const QString& path, const QString& root);
// Birth time where the file system records it, else the last change of its content.
QDateTime creationDate(const QString& path);
uint64_t fileSize(const QString& path);
// The bytes of the regular files in a tree (the file's own for a file); links are not followed.
uint64_t treeSize(const QString& path);
// What lies at path now (lstat, device and inode); unknown when nothing does.
SafeFs::Identity identityOf(const QString& path);
}  // namespace UninstallFs
