#pragma once
#include "FolderEntries.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <sys/stat.h>
#include <vector>

// What the chooser needs to know of the entries of one folder, read without following links:
// every entry is looked at with lstat relative to the folder's descriptor.
class NodeTreeOperator {
 public:
  using Entry = FolderEntries::Entry;
  // A regular file's length; 0 for anything else and when it cannot be read.
  static quint64 getOneFileSizeWithPath(const QString& path);
  // The entries of a folder sorted by name; false when it cannot be opened as a folder (a link
  // to a folder is not one). Stops early, returning what it has, when *stop turns true.
  static bool listFolder(const QString& path, std::vector<Entry>* out, const std::atomic<bool>* stop = nullptr);
  static bool listFolder(const QByteArray& path, std::vector<Entry>* out, const std::atomic<bool>* stop = nullptr);
  // Joins a folder and a name: "/" + name under "/", else folder + "/" + name.
  static QByteArray childPath(const QByteArray& folder, const QByteArray& name);
};
