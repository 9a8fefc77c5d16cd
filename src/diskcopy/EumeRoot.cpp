#include "EumeRoot.h"

#include <QTimer>
#include <algorithm>

#include "NodeTreeOperator.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <sys/stat.h>

namespace {
// Entries are handed to the GUI thread in batches, so a large folder shows up while it is read.
constexpr size_t kBatch = 256;
// What one turn of the GUI thread's event loop adds to the tree at most.
constexpr qsizetype kNodesPerTurn = 2048;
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
  incoming_.clear();
  incomingLast_ = false;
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
    // The order the list shows, made here at once: appending it batch by batch costs the GUI
    // thread nothing per node, where sorting each node in would cost it the whole list.
    const auto folders = std::stable_partition(entries.begin(), entries.end(),
                                               [](const NodeTreeOperator::Entry& e) { return !e.isDirectory; });
    std::sort(entries.begin(), folders, [](const NodeTreeOperator::Entry& a, const NodeTreeOperator::Entry& b) {
      return a.size != b.size ? a.size > b.size : a.name > b.name;
    });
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
  // Batches the reader posted while the GUI thread was busy all arrive at once: they wait here
  // and go into the tree a bounded amount per turn of the event loop, so that no turn stalls.
  incoming_.append(batch);
  incomingLast_ = incomingLast_ || last;
  if (!drainQueued_) {
    drainQueued_ = true;
    QTimer::singleShot(0, this, [this, generation] { drain(generation); });
  }
}

void EumeRoot::drain(quint64 generation) {
  drainQueued_ = false;
  if (generation != generation_ || !rootNodeArr_) return;
  const qsizetype take = std::min<qsizetype>(incoming_.size(), kNodesPerTurn);
  if (take > 0) {
    if (delegate_) delegate_->nodesWillBeAdded(nullptr, int(rootNodeArr_->size()), int(take));
    rootNodeArr_->append(incoming_.mid(0, take));
    incoming_.remove(0, take);
    eumeFileCount_ += int(take);
    if (delegate_) delegate_->nodesAdded();
  }
  if (!incoming_.isEmpty()) {
    drainQueued_ = true;
    QTimer::singleShot(0, this, [this, generation] { drain(generation); });
    return;
  }
  if (!incomingLast_) return;
  incomingLast_ = false;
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
      FileNodeList kids;
      for (const NodeTreeOperator::Entry& e : entries) {
        FileNodePtr c = FileNode::create(NodeTreeOperator::childPath(path, e.name), e.name, e.isDirectory, father);
        c->size = e.size;
        c->state = father->state == 0 ? 0 : 1;
        kids.append(c);
      }
      father->children.clear();
      if (!kids.isEmpty() && delegate_) delegate_->nodesWillBeAdded(father, 0, int(kids.size()));
      father->children = std::move(kids);
      if (!father->children.isEmpty() && delegate_) delegate_->nodesAdded();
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
  while (drainQueued_) drain(generation_);
}
