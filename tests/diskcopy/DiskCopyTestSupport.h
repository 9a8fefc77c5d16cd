#pragma once
#include "FileNode.h"
#include "ResourcePaths.h"
#include "ScreenTestSupport.h"

#include <QByteArray>
#include <QString>
#include <sys/stat.h>

// Small builders for the disk-copy tests.
namespace DiskCopyTest {
// Writes a file (its folders made as needed); answers its path.
QString file(const QString& path, const QByteArray& bytes = "x");
// lstat, or a zeroed stat with st_mode 0 when the entry is missing.
struct stat lstatOf(const QString& path);
QByteArray read(const QString& path);
// The bytes allocated to an entry (its blocks, not its length).
qint64 allocated(const QString& path);
// A ticked node for a path (a folder when the path is one), with the object it is now.
FileNodePtr node(const QString& path);
// Every entry below a folder, as "relative/path" sorted, folders marked with a trailing "/".
QStringList tree(const QString& root);
// Points the resources at a folder for one test and back at the test world's afterwards.
struct ResourcePathsGuard {
  explicit ResourcePathsGuard(const QString& dir) { ResourcePaths::setResourcesDirForTesting(dir); }
  ~ResourcePathsGuard() { ResourcePaths::setResourcesDirForTesting(ScreenTest::resourcesDir()); }
};
}  // namespace DiskCopyTest
