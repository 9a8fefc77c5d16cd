#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>

// Read-only file questions the uninstaller's scans ask; links are never followed.
namespace UninstallFs {
// The names of a folder's direct entries in the order the file system lists them; empty when it
// cannot be read.
QStringList listNames(const QString& dir);
// A folder reached without any link on the way (its resolved path is its own path).
bool isPlainFolder(const QString& dir);
bool isFolder(const QString& path);      // lstat: a folder, not a link to one
bool isRegularFile(const QString& path); // lstat: a regular file
bool exists(const QString& path);        // lstat: anything, a dangling link included
bool isLink(const QString& path);        // lstat: a symbolic link
// path lies strictly below root (both clean, absolute).
bool isBelow(const QString& path, const QString& root);
// Birth time where the file system records it, else the last change of its content.
QDateTime creationDate(const QString& path);
uint64_t fileSize(const QString& path);
}  // namespace UninstallFs
