/*
 * Sums sizes of file trees by walking them with TreeWalk. Single paths are summed synchronously; a
 * whole tick tree is summed on one pool job whose totals are posted back to the GUI thread. The
 * tick tree is first reduced, on the calling thread, to a flat list of native paths, so the job
 * never touches nodes. A shared cancel flag stops the walks, and the destructor sets it and waits.
 */
#include "GetFilesSize.h"

#include "TreeWalk.h"

#include <QCoreApplication>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

namespace {
void collect(const FileNodeList& nodes, std::vector<QByteArray>* out) {
  for (const FileNodePtr& n : nodes) {
    // A ticked node is taken whole, with everything below it. A partly ticked node is entered to
    // find its ticked children. An unticked node and everything under it is left out.
    if (n->state == 1)
      out->push_back(n->nativePath);
    else if (n->state == 2)
      collect(n->children, out);
  }
}

// What a file takes on disk: holes take nothing, so a sparse file counts far less than its length.
qint64 allocated(const struct stat& st) { return qint64(st.st_blocks) * 512; }
}  // namespace

GetFilesSize::GetFilesSize(QObject* parent) : QObject(parent) {}

GetFilesSize::~GetFilesSize() {
  cancel_ = true;
  job_.waitForFinished();
}

qint64 GetFilesSize::getFileSizeWithPat(const QString& path, const std::atomic<bool>* cancel) {
  qint64 total = 0;
  TreeWalk::walk(QFile::encodeName(path).toStdString(), TreeWalk::Options{}, [&](const TreeWalk::Entry& e, bool) {
    if (cancel && *cancel) return TreeWalk::Action::Stop;
    if (S_ISREG(e.st.st_mode)) total += allocated(e.st);
    return TreeWalk::Action::Continue;
  });
  return total;
}

qint64 GetFilesSize::lengthBelow(const QString& path, const std::atomic<bool>* cancel) {
  return lengthBelow(QFile::encodeName(path), cancel);
}

qint64 GetFilesSize::lengthBelow(const QByteArray& path, const std::atomic<bool>* cancel) {
  qint64 total = 0;
  TreeWalk::walk(path.toStdString(), TreeWalk::Options{}, [&](const TreeWalk::Entry& e, bool) {
    if (cancel && *cancel) return TreeWalk::Action::Stop;
    if (S_ISREG(e.st.st_mode)) total += qint64(e.st.st_size);
    return TreeWalk::Action::Continue;
  });
  return total;
}

void GetFilesSize::getAllFilesSizeWithArr(const FileNodeList& arr) {
  allFileSize_ = 0;
  allFileLength_ = 0;
  std::vector<QByteArray> items;
  collect(arr, &items);
  // Any earlier count is waited for before the job is replaced, so two jobs never run at once on
  // this object.
  job_.waitForFinished();
  job_ = QtConcurrent::run([this, items = std::move(items)] {
    qint64 total = 0, length = 0;
    for (const QByteArray& path : items) {
      if (cancel_) break;
      TreeWalk::walk(path.toStdString(), TreeWalk::Options{}, [&](const TreeWalk::Entry& e, bool) {
        if (cancel_) return TreeWalk::Action::Stop;
        if (S_ISREG(e.st.st_mode)) {
          // Example: a 10,000-byte file holding 24 blocks of 512 adds 12,288 to total and 10,000
          // to length.
          total += allocated(e.st);
          length += qint64(e.st.st_size);
        }
        return TreeWalk::Action::Continue;
      });
    }
    // Totals are stored and announced on the object's thread. A cancelled count still posts
    // whatever it had summed before the break.
    QMetaObject::invokeMethod(this, [this, total, length] {
      allFileSize_ = total;
      allFileLength_ = length;
      if (delegate_) delegate_->allCopyFilesSize(total, length);
      Q_EMIT counted(total, length);
    });
  });
}

void GetFilesSize::waitForDone() {
  job_.waitForFinished();
  // Runs the posted delivery now, so the totals are set when this returns.
  QCoreApplication::sendPostedEvents(this);
}
