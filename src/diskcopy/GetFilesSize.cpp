#include "GetFilesSize.h"

#include "TreeWalk.h"

#include <QCoreApplication>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

namespace {
struct Counted {
  QString path;
  bool isDirectory;
  quint64 size;
};

void collect(const FileNodeList& nodes, std::vector<Counted>* out) {
  for (const FileNodePtr& n : nodes) {
    if (n->state == 1)
      out->push_back({n->path, n->isDirectory, n->size});
    else if (n->state == 2)
      collect(n->children, out);
  }
}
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
    if (S_ISREG(e.st.st_mode)) total += qint64(e.st.st_size);
    return TreeWalk::Action::Continue;
  });
  return total;
}

void GetFilesSize::getAllFilesSizeWithArr(const FileNodeList& arr) {
  allFileSize_ = 0;
  std::vector<Counted> items;
  collect(arr, &items);
  job_.waitForFinished();
  job_ = QtConcurrent::run([this, items = std::move(items)] {
    qint64 total = 0;
    for (const Counted& c : items) {
      if (cancel_) break;
      total += c.isDirectory ? getFileSizeWithPat(c.path, &cancel_) : qint64(c.size);
    }
    QMetaObject::invokeMethod(this, [this, total] {
      allFileSize_ = total;
      if (delegate_) delegate_->allCopyFilesSize(total);
    });
  });
}

void GetFilesSize::waitForDone() {
  job_.waitForFinished();
  QCoreApplication::sendPostedEvents(this);
}
