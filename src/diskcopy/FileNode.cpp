#include "FileNode.h"

#include "SystemFolder.h"

FileNodePtr FileNode::create(const QString& path, const QString& name, bool isDirectory, const FileNodePtr& father) {
  FileNodePtr n(new FileNode);
  n->name = name;
  n->path = path;
  n->isDirectory = isDirectory;
  if (father) n->father = father;
  return n;
}

QString FileNode::displayName() const {
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  return slash < 0 ? path : path.mid(slash + 1);
}

bool FileNode::isSystemFile() const { return SystemFolder::isSystemFileWithFilePath(path); }

FileNodeArray makeFileNodeArray(FileNodeList nodes) { return std::make_shared<FileNodeList>(std::move(nodes)); }
