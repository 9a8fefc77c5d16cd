/*
 * Lists folders on pool threads and hands the resulting nodes to the GUI thread in batches.
 * eumeAllRootFileNodeWithRootArr lists the root into rootNodeArr_, dropping the skipped names and
 * ordering files by size ahead of folders. getNodeListWithFaterNode lists one folder into its
 * children when that folder is asked for. Each batch is posted to this object's thread. There a
 * generation number or a weak pointer drops stale results, and the delegate hears about every
 * insertion and removal. stop_ is shared with the workers, and the destructor sets it and then
 * waits for every job.
 */
#include "EumeRoot.h"

#include "NodeTreeOperator.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <sys/stat.h>

namespace {
// Entries are handed to the GUI thread in batches: small at first so that rows show at once,
// then larger, so a folder of 100,000 entries takes a few dozen insertions, each short.
constexpr qsizetype kFirstBatch = 256;
constexpr qsizetype kLargestBatch = 8192;

// The order of a root listing: files by size, largest first, a later name before an earlier one
// of the same size, then the folders by name. Entries come sorted by name.
void rootOrder(std::vector<NodeTreeOperator::Entry>& entries) {
  // stable_partition keeps the folders in name order, which is their final order, and moves the
  // files in front of them.
  std::stable_partition(entries.begin(), entries.end(), [](const NodeTreeOperator::Entry& e) { return !e.isDirectory; });
  const auto folders = std::find_if(entries.begin(), entries.end(), [](const NodeTreeOperator::Entry& e) { return e.isDirectory; });
  // Sizes 10 "a", 10 "b" and 5 "c" come out as b, a, c.
  std::sort(entries.begin(), folders, [](const NodeTreeOperator::Entry& a, const NodeTreeOperator::Entry& b) {
    return a.size != b.size ? a.size > b.size : b.name < a.name;
  });
}

// The node of a listed entry of folder, named by its bytes.
FileNodePtr nodeFor(const QByteArray& folder, const NodeTreeOperator::Entry& e) {
  FileNodePtr n = FileNode::createNative(NodeTreeOperator::childPath(folder, e.nativeName), e.nativeName, e.isDirectory);
  n->size = e.size;
  n->setIdentity(e.device, e.inode, e.fileType, e.changedNs, e.modifiedNs);
  return n;
}

// Hands entries over in growing batches through deliver(batch, first, last).
template <typename Make, typename Deliver>
void inBatches(const std::vector<NodeTreeOperator::Entry>& entries, const std::atomic<bool>& stop, Make make,
               Deliver deliver) {
  FileNodeList batch;
  qsizetype batchSize = kFirstBatch;
  bool first = true;
  // When stop_ is set the loop ends early, but the batch gathered so far is still delivered as the
  // last one, so the scan always ends.
  for (size_t i = 0; i < entries.size() && !stop; ++i) {
    batch.append(make(entries[i]));
    // A full batch is held back when nothing follows it, so that the final call, marked last,
    // carries it. With 300 entries, 256 go out unmarked and the other 44 go out as the last batch;
    // with 256 entries, a single call is both first and last. After that, batches grow 256, 512 …
    // up to 8192.
    if (batch.size() >= batchSize && i + 1 < entries.size()) {
      deliver(std::move(batch), first, false);
      first = false;
      batch = FileNodeList();
      batchSize = std::min(batchSize * 2, kLargestBatch);
    }
  }
  deliver(std::move(batch), first, true);
}
}  // namespace

EumeRoot::EumeRoot(QObject* parent) : QObject(parent) {}

EumeRoot::~EumeRoot() {
  stop_ = true;
  for (QFuture<void>& f : jobs_) f.waitForFinished();
}

bool EumeRoot::isSkippedRootName(const QString& name) {
  static const QStringList skipped = {".DS_Store", ".Trashes", ".Trash", ".vol", ".fseventsd", ".Spotlight-V100",
                                      ".Volumes", ".Volume",
                                      // What fsck recovered belongs to the source's file system, not to a copy.
                                      "lost+found"};
  return skipped.contains(name);
}

// A file goes before the first folder or the first file no larger than itself, so it lands ahead
// of files of equal size. Inserting 4 into [9, 4, folder] gives [9, 4 (new), 4, folder].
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
  // A new generation makes deliverRoot discard whatever a previous run still posts.
  const quint64 generation = ++generation_;
  allFileCount_ = 0;
  eumeFileCount_ = 0;
  scanning_ = true;
  ended_ = false;
  stop_ = false;
  // Finished futures are pruned, so jobs_ keeps only those the destructor and waitForDone may
  // still have to wait for.
  jobs_.removeIf([](const QFuture<void>& f) { return f.isFinished(); });
  jobs_.append(QtConcurrent::run([this, generation, rootPath] {
    struct stat st {};
    const QByteArray native = QFile::encodeName(rootPath);
    // lstat does not follow a link. A root that cannot be read ends the scan at once with no
    // entries.
    if (::lstat(native.constData(), &st) != 0) {
      QMetaObject::invokeMethod(this, [this, generation] { deliverRoot(generation, {}, true); });
      return;
    }
    // A root that is not a folder becomes the only entry; only a regular file gets a size.
    if (!S_ISDIR(st.st_mode)) {
      FileNodePtr n = FileNode::create(rootPath, QFileInfo(rootPath).fileName(), false);
      n->size = S_ISREG(st.st_mode) ? quint64(st.st_size) : 0;
      n->setIdentity(st);
      QMetaObject::invokeMethod(this, [this, generation, n] {
        allFileCount_ = 1;
        deliverRoot(generation, {n}, true);
      });
      return;
    }
    std::vector<NodeTreeOperator::Entry> entries;
    NodeTreeOperator::listFolder(native, &entries, &stop_);
    std::erase_if(entries, [](const NodeTreeOperator::Entry& e) { return isSkippedRootName(e.name); });
    rootOrder(entries);
    const int count = int(entries.size());
    // This total is posted before any batch. Queued calls to the same object run in order, so the
    // total is already set when progress is first computed.
    QMetaObject::invokeMethod(this, [this, generation, count] {
      if (generation == generation_) allFileCount_ = count;
    });
    inBatches(
        entries, stop_,
        [&](const NodeTreeOperator::Entry& e) { return nodeFor(native, e); },
        [&](FileNodeList b, bool, bool last) {
          QMetaObject::invokeMethod(this, [this, generation, b = std::move(b), last] { deliverRoot(generation, b, last); });
        });
  }));
}

void EumeRoot::append(const FileNodePtr& father, FileNodeList& list, const FileNodeList& batch) {
  if (batch.isEmpty()) return;
  const int first = int(list.size());
  // A list of 3 nodes given a batch of 2 announces rows 3 to 4, and those two nodes get rowHint 3
  // and 4.
  if (delegate_) delegate_->nodesAboutToBeAdded(father, first, first + int(batch.size()) - 1);
  for (qsizetype i = 0; i < batch.size(); ++i) batch[i]->rowHint = first + i;
  list.append(batch);
  if (delegate_) delegate_->nodesAdded(father);
}

void EumeRoot::deliverRoot(quint64 generation, FileNodeList batch, bool last) {
  // A newer listing of the same array replaces this one.
  if (generation != generation_ || !rootNodeArr_) return;
  append(nullptr, *rootNodeArr_, batch);
  eumeFileCount_ += int(batch.size());
  if (!last) return;
  scanning_ = false;
  ended_ = true;
  if (delegate_) delegate_->endScan();
}

void EumeRoot::getNodeListWithFaterNode(const FileNodePtr& node) {
  // pendingFolders_ holds weak pointers, so a folder already being listed is not listed twice, and
  // a folder dropped meanwhile is not kept alive.
  if (!node || !node->isDirectory || node->isListed) return;
  for (const std::weak_ptr<FileNode>& w : pendingFolders_)
    if (w.lock() == node) return;
  pendingFolders_.append(node);
  const QByteArray path = node->nativePath;
  std::weak_ptr<FileNode> weak = node;
  jobs_.removeIf([](const QFuture<void>& f) { return f.isFinished(); });
  jobs_.append(QtConcurrent::run([this, path, weak] {
    std::vector<NodeTreeOperator::Entry> entries;
    NodeTreeOperator::listFolder(path, &entries, &stop_);
    inBatches(
        entries, stop_,
        [&](const NodeTreeOperator::Entry& e) { return nodeFor(path, e); },
        [&](FileNodeList b, bool first, bool last) {
          QMetaObject::invokeMethod(this, [this, weak, b = std::move(b), first, last] {
            deliverChildren(weak, b, first, last);
          });
        });
  }));
}

void EumeRoot::deliverChildren(const std::weak_ptr<FileNode>& weak, FileNodeList batch, bool first, bool last) {
  const FileNodePtr father = weak.lock();
  // The pending mark is cleared only with the last batch, together with any marks whose folders
  // are gone.
  if (last)
    pendingFolders_.removeIf([&](const std::weak_ptr<FileNode>& w) { return w.expired() || w.lock() == father; });
  // The batch is dropped if the folder has been released or has already been filled.
  if (!father || father->isListed) return;
  if (first && !father->children.isEmpty()) {
    // Whatever the folder held before its listing makes way for the entries listed.
    const int count = int(father->children.size());
    if (delegate_) delegate_->nodesAboutToBeRemoved(father, 0, count - 1);
    father->children.clear();
    if (delegate_) delegate_->nodesRemoved(father);
  }
  for (const FileNodePtr& c : batch) {
    c->father = father;
    c->state = father->state == 0 ? 0 : 1;
  }
  append(father, father->children, batch);
  if (!last) return;
  // isListed is set only after the last batch; until then a repeated request is stopped by
  // pendingFolders_.
  father->isListed = true;
  if (delegate_) delegate_->endEumeNode();
}

float EumeRoot::getProgress() const {
  if (ended_) return 100;
  // The guard keeps the division away from zero. For example, 500 of 2000 entries delivered gives
  // 25.
  if (allFileCount_ < 1) return 0;
  return float(eumeFileCount_) * 100.0f / float(allFileCount_);
}

void EumeRoot::stopScan() { stop_ = true; }

void EumeRoot::waitForDone() {
  for (QFuture<void>& f : jobs_) f.waitForFinished();
  // The posted deliveries are run here, so every batch the workers produced is in the tree before
  // this returns.
  QCoreApplication::sendPostedEvents(this);
}
