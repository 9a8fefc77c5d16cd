#include "EumeRoot.h"

#include "NodeTreeOperator.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <sys/stat.h>

namespace {
// Entries are handed to the GUI thread in batches, so a large folder shows up while it is read.
constexpr size_t kBatch = 256;
}  // namespace

EumeRoot::EumeRoot(QObject* parent) : QObject(parent) {}

EumeRoot::~EumeRoot() {
  stop_ = true;
  for (QFuture<void>& f : jobs_) f.waitForFinished();
}

bool EumeRoot::isSkippedRootName(const QString& name) {
  static const QStringList skipped = {".DS_Store", ".Trashes", ".Trash", ".vol", ".fseventsd", ".Spotlight-V100",
                                      ".Volumes", ".Volume"};
  return skipped.contains(name);
}

void EumeRoot::insertFileInRootArrWithFile(FileNodeList& arr, const FileNodePtr& node) {
  if (node->isDirectory) {
    arr.append(node);
    return;
  }
  for (qsizetype i = 0; i < arr.size(); ++i) {
    if (arr[i]->isDirectory || arr[i]->size <= node->size) {
      arr.insert(i, node);
      return;
    }
  }
  arr.append(node);
}

void EumeRoot::eumeAllRootFileNodeWithRootArr(const FileNodeArray& arr, const QString& rootPath) {
  rootNodeArr_ = arr;
  const quint64 generation = ++generation_;
  allFileCount_ = 0;
  eumeFileCount_ = 0;
  scanning_ = true;
  ended_ = false;
  stop_ = false;
  jobs_.removeIf([](const QFuture<void>& f) { return f.isFinished(); });
  jobs_.append(QtConcurrent::run([this, generation, rootPath] {
    struct stat st {};
    const QByteArray native = QFile::encodeName(rootPath);
    FileNodeList batch;
    if (::lstat(native.constData(), &st) != 0) {
      QMetaObject::invokeMethod(this, [this, generation] { deliverRoot(generation, {}, true); });
      return;
    }
    if (!S_ISDIR(st.st_mode)) {
      FileNodePtr n = FileNode::create(rootPath, QFileInfo(rootPath).fileName(), false);
      n->size = S_ISREG(st.st_mode) ? quint64(st.st_size) : 0;
      QMetaObject::invokeMethod(this, [this, generation, n] {
        allFileCount_ = 1;
        deliverRoot(generation, {n}, true);
      });
      return;
    }
    std::vector<NodeTreeOperator::Entry> entries;
    NodeTreeOperator::listFolder(rootPath, &entries, &stop_);
    std::erase_if(entries, [](const NodeTreeOperator::Entry& e) { return isSkippedRootName(e.name); });
    const int count = int(entries.size());
    QMetaObject::invokeMethod(this, [this, generation, count] {
      if (generation == generation_) allFileCount_ = count;
    });
    for (size_t i = 0; i < entries.size() && !stop_; ++i) {
      const NodeTreeOperator::Entry& e = entries[i];
      FileNodePtr n = FileNode::create(NodeTreeOperator::childPath(rootPath, e.name), e.name, e.isDirectory);
      n->size = e.size;
      batch.append(n);
      if (batch.size() >= qsizetype(kBatch)) {
        QMetaObject::invokeMethod(this, [this, generation, b = std::move(batch)] { deliverRoot(generation, b, false); });
        batch.clear();
      }
    }
    QMetaObject::invokeMethod(this, [this, generation, b = std::move(batch)] { deliverRoot(generation, b, true); });
  }));
}

void EumeRoot::deliverRoot(quint64 generation, FileNodeList batch, bool last) {
  // A newer listing of the same array replaces this one.
  if (generation != generation_ || !rootNodeArr_) return;
  for (const FileNodePtr& n : batch) {
    insertFileInRootArrWithFile(*rootNodeArr_, n);
    ++eumeFileCount_;
  }
  if (!last) return;
  scanning_ = false;
  ended_ = true;
  if (delegate_) delegate_->endScan();
}

void EumeRoot::getNodeListWithFaterNode(const FileNodePtr& node) {
  if (!node || !node->isDirectory || node->isListed) return;
  for (const std::weak_ptr<FileNode>& w : pendingFolders_)
    if (w.lock() == node) return;
  pendingFolders_.append(node);
  const QString path = node->path;
  std::weak_ptr<FileNode> weak = node;
  jobs_.removeIf([](const QFuture<void>& f) { return f.isFinished(); });
  jobs_.append(QtConcurrent::run([this, path, weak] {
    std::vector<NodeTreeOperator::Entry> entries;
    NodeTreeOperator::listFolder(path, &entries, &stop_);
    QMetaObject::invokeMethod(this, [this, weak, path, entries = std::move(entries)] {
      pendingFolders_.removeIf([&](const std::weak_ptr<FileNode>& w) { return w.expired() || w.lock() == weak.lock(); });
      const FileNodePtr father = weak.lock();
      if (!father || father->isListed) return;
      father->children.clear();
      for (const NodeTreeOperator::Entry& e : entries) {
        FileNodePtr c = FileNode::create(NodeTreeOperator::childPath(path, e.name), e.name, e.isDirectory, father);
        c->size = e.size;
        c->state = father->state == 0 ? 0 : 1;
        father->children.append(c);
      }
      father->isListed = true;
      if (delegate_) delegate_->endEumeNode();
    });
  }));
}

float EumeRoot::getProgress() const {
  if (ended_) return 100;
  if (allFileCount_ < 1) return 0;
  return float(eumeFileCount_) * 100.0f / float(allFileCount_);
}

void EumeRoot::stopScan() { stop_ = true; }

void EumeRoot::waitForDone() {
  for (QFuture<void>& f : jobs_) f.waitForFinished();
  QCoreApplication::sendPostedEvents(this);
}
