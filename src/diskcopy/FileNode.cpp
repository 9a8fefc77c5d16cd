/*
 * Builds tree nodes from either display text or native bytes and keeps both forms on the node;
 * also fills a node's lstat identity and display name, asks the system-path list, and wraps a list
 * into a shared root array.
 */
#include "FileNode.h"

#include "SystemFolder.h"

#include <QFile>

FileNodePtr FileNode::create(const QString& path, const QString& name, bool isDirectory, const FileNodePtr& father) {
  // The native bytes come from the locale encoding; the given text then replaces the decoded
  // copies, so the node displays exactly what the caller passed.
  FileNodePtr n = createNative(QFile::encodeName(path), QFile::encodeName(name), isDirectory, father);
  n->name = name;
  n->path = path;
  return n;
}

FileNodePtr FileNode::createNative(const QByteArray& nativePath, const QByteArray& nativeName, bool isDirectory,
                                   const FileNodePtr& father) {
  FileNodePtr n(new FileNode);
  n->nativeName = nativeName;
  n->nativePath = nativePath;
  n->name = QFile::decodeName(nativeName);
  n->path = QFile::decodeName(nativePath);
  n->isDirectory = isDirectory;
  if (father) n->father = father;
  return n;
}

void FileNode::setIdentity(const struct stat& st) {
  // Seconds and nanoseconds are joined into one count: 2 s and 5 ns give 2000000005.
  setIdentity(quint64(st.st_dev), quint64(st.st_ino), quint32(st.st_mode & S_IFMT),
              qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec,
              qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec);
}

QString FileNode::displayName() const {
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  return slash < 0 ? path : path.mid(slash + 1);
}

bool FileNode::isSystemFile() const { return SystemFolder::isSystemFileWithFilePath(path); }

FileNodeArray makeFileNodeArray(FileNodeList nodes) { return std::make_shared<FileNodeList>(std::move(nodes)); }
