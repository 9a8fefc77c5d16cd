/*
 * Puts the duplicate engine behind a small API for the screen. beginSearchAtPath runs the whole
 * search on the calling thread and publishes the engine through an atomic pointer, so other
 * threads can read progress and the current path, or stop it, meanwhile. Afterwards
 * getDuplicateFiles moves the found groups into this object and builds a SimpleTreeNode tree:
 * bundle groups first, then file groups, which may be built on several threads. Each leaf carries
 * a stamp (device, inode, size, times) of the entry as the search saw it.
 */
#include "DuplicateFilesOpt.h"

#include "duplicateFind.h"

#include <QAbstractFileIconProvider>
#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeDatabase>
#include <QtDebug>
#include <algorithm>
#include <sys/stat.h>
#include <thread>

namespace {

QIcon desktopIcon(const QString& path, const QString& extension) {
  // Icons need a GUI application; without one (a console run, for instance) every icon is null.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return {};
  if (!path.isEmpty()) {
    // Created on the first call with a path and shared by later calls.
    static QAbstractFileIconProvider provider;
    return provider.icon(QFileInfo(path));
  }
  if (extension.compare(QLatin1String("APP"), Qt::CaseInsensitive) == 0)
    return QIcon::fromTheme(QStringLiteral("application-x-executable"));
  // The type is found from a made-up name "x.<ext>" by extension only, so no file is read; the
  // generic icon is the fallback.
  const QMimeType mime = QMimeDatabase().mimeTypeForFile(QStringLiteral("x.") + extension, QMimeDatabase::MatchExtension);
  return QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName()));
}

// A bundle is known by its folder's stamp and the stamps of everything in it, as the search saw
// them.
SimpleNodeData::Identity bundleIdentity(const AppAttrbItem& app) {
  SimpleNodeData::Identity id;
  // Only a manifest whose first entry has an empty relative path (the bundle folder itself) gives
  // a known identity; any other leaves it unknown.
  if (app.Manifest && !app.Manifest->empty() && app.Manifest->front().relPath.empty()) {
    id.stamp = app.Manifest->front().stamp;
    id.isFolder = true;
    id.known = true;
    id.bundle = app.Manifest;
  }
  return id;
}

QString fromLocal(const std::string& s) { return QString::fromLocal8Bit(s.data(), qsizetype(s.size())); }

}  // namespace

// The desktop icons are the default provider.
DuplicateFilesOpt::DuplicateFilesOpt() : iconProvider_(desktopIcon) {}

DuplicateFilesOpt::~DuplicateFilesOpt() = default;

void DuplicateFilesOpt::setSearchOption(const SearchOption& option) { option_ = option; }

void DuplicateFilesOpt::beginSearchAtPath(const QString& path, uint64_t limitSize) {
  // exchange returns the previous value, so only the first call gets past this point.
  if (begun_.exchange(true)) {
    qWarning("error need reinit");
    return;
  }
  qInfo("search path:%s limit:%llu", qPrintable(path), static_cast<unsigned long long>(limitSize));
  {
    std::lock_guard lock(pathMutex_);
    // Seeded with the root so that getCurrentSearchFile has a path before the engine reports one.
    m_CurrentSearchPath = path;
  }
  m_findDuplicate = std::make_unique<duplicateFind>();
  m_findDuplicate->setSearchOption(option_.searchHiddenFile, option_.searchSystemDirectory);
  // Published before the search starts so that other threads can reach it; m_findDuplicate keeps
  // ownership.
  search_.store(m_findDuplicate.get());
  // stopSearch sets the flag before it loads the pointer, so a stop asked before publication is
  // either seen there or replayed here.
  if (stopRequested_.load()) m_findDuplicate->stopSearch();
  // Blocks until the search ends.
  m_findDuplicate->searchDuplicateFileAtPath(path.toLocal8Bit().toStdString(), limitSize);
}

QByteArray DuplicateFilesOpt::searchRoot() const {
  const duplicateFind* s = search_.load();
  return s ? QByteArray::fromStdString(s->searchRoot()) : QByteArray();
}

uint32_t DuplicateFilesOpt::getProgress() const {
  const duplicateFind* s = search_.load();
  return s ? s->getProgress() : 0;
}

QString DuplicateFilesOpt::getCurrentSearchFile() {
  std::lock_guard lock(pathMutex_);
  if (const duplicateFind* s = search_.load()) {
    const std::string current = s->getCurrentSearchPath();
    // An empty engine path keeps the last one, so the display does not blank between files.
    if (!current.empty()) m_CurrentSearchPath = fromLocal(current);
  }
  return m_CurrentSearchPath;
}

DuplicateFilesOpt::LeftOut DuplicateFilesOpt::leftOut() const {
  const duplicateFind* s = search_.load();
  return s ? LeftOut{s->foldersLeftOut(), s->filesLeftOut()} : LeftOut{};
}

void DuplicateFilesOpt::stopSearch() {
  stopRequested_.store(true);
  if (duplicateFind* s = search_.load()) s->stopSearch();
}

bool DuplicateFilesOpt::getDuplicateFiles(std::shared_ptr<SimpleTreeNode>& root) {
  duplicateFind* s = search_.load();
  if (!s) return false;
  std::vector<std::vector<fileAttrbItem>> files;
  std::vector<std::vector<AppAttrbItem>> apps;
  s->getAllDuplicateFile(files);
  s->getAllAppDuplicateDir(apps);
  // Nothing found returns false and leaves root untouched.
  if (files.empty() && apps.empty()) return false;
  // Results are appended, so later calls keep earlier groups; only the groups from firstNew on are
  // built below.
  const size_t firstNew = m_findArray.size();
  m_findArray.insert(m_findArray.end(), std::make_move_iterator(files.begin()), std::make_move_iterator(files.end()));
  m_findAppArray.insert(m_findAppArray.end(), apps.begin(), apps.end());

  auto top = SimpleTreeNode::treeNodeWithData(SimpleNodeData::groupDataWithName(QStringLiteral("Root")));
  auto icon = [&](const QString& path, const QString& ext) { return iconProvider_ ? iconProvider_(path, ext) : QIcon(); };
  auto append = [](const TreeNodePtr& parent, const TreeNodePtr& child) {
    parent->insertChild(child, parent->numberOfChildren());
  };

  for (const auto& group : apps) {
    // A bundle group is named after its last entry's folder name.
    auto data = SimpleNodeData::groupDataWithName(fromLocal(group.back().DirectoryName));
    data->setExtendName(QStringLiteral("APP"));
    data->setIconRep(icon(QString(), QStringLiteral("APP")));
    uint64_t total = 0;
    auto node = SimpleTreeNode::treeNodeWithData(std::move(data));
    for (const AppAttrbItem& app : group) {
      auto leaf = SimpleNodeData::leafDataWithName(fromLocal(app.DirectoryPathName));
      leaf->setRawPath(QByteArray::fromStdString(app.DirectoryPathName));
      leaf->setIconRep(icon(fromLocal(app.DirectoryPathName), QString()));
      leaf->setFileSize(app.DirectorySize);
      leaf->setIdentity(bundleIdentity(app));
      total += app.DirectorySize;
      append(node, SimpleTreeNode::treeNodeWithData(std::move(leaf)));
    }
    // A group's size is the sum of its copies.
    node->data()->setFileSize(total);
    append(top, node);
  }

  // A group arrives as the copies in walk order, then the file they were compared with; the tree
  // names the group after its first entry and shows that entry last. A path found below a linked
  // folder names a file that lives elsewhere: it is no member, and a group left with one file is
  // no group.
  auto makeGroup = [&icon](const std::vector<fileAttrbItem>& items) -> TreeNodePtr {
    std::vector<const fileAttrbItem*> group;
    for (const fileAttrbItem& f : items)
      if (!f.reachedThroughLink) group.push_back(&f);
    // Once linked paths are removed, fewer than two copies gives null, which the join below skips.
    if (group.size() < 2) return nullptr;
    const QString name = fromLocal(std::string(group.front()->fileName()));
    const QString ext = QFileInfo(name).suffix();
    auto data = SimpleNodeData::groupDataWithName(name);
    data->setExtendName(ext);
    data->setIconRep(icon(QString(), ext));
    uint64_t total = 0;
    auto node = SimpleTreeNode::treeNodeWithData(std::move(data));
    // The first entry moves to the end: [A, B, C] is shown as B, C, A.
    std::vector<const fileAttrbItem*> order(group.begin() + 1, group.end());
    order.push_back(group.front());
    for (const fileAttrbItem* f : order) {
      const QString path = fromLocal(f->filePathName);
      auto leaf = SimpleNodeData::leafDataWithName(path);
      leaf->setRawPath(QByteArray::fromStdString(f->filePathName));
      leaf->setIconRep(icon(path, QString()));
      leaf->setFileSize(f->fileSize);
      leaf->setModificationDate(QDateTime::fromMSecsSinceEpoch(
          qint64(f->ModificationDate.tv_sec) * 1000 + f->ModificationDate.tv_nsec / 1000000, Qt::UTC));
      SimpleNodeData::Identity id;
      id.stamp.device = f->device;
      id.stamp.inode = f->inode;
      id.stamp.size = f->fileSize;
      // Every file stamp is typed as a regular file.
      id.stamp.type = S_IFREG;
      id.stamp.mtimeSec = f->ModificationDate.tv_sec;
      id.stamp.mtimeNsec = f->ModificationDate.tv_nsec;
      id.stamp.ctimeSec = f->ChangeDate.tv_sec;
      id.stamp.ctimeNsec = f->ChangeDate.tv_nsec;
      id.known = true;
      leaf->setIdentity(id);
      total += f->fileSize;
      node->insertChild(SimpleTreeNode::treeNodeWithData(std::move(leaf)), node->numberOfChildren());
    }
    node->data()->setFileSize(total);
    return node;
  };
  // Groups are independent, so a large result is built by a few threads, each a slice of the
  // groups, and joined in order. An icon provider may belong to the interface thread: with one,
  // the groups are built here alone.
  const size_t count = m_findArray.size() - firstNew;
  std::vector<TreeNodePtr> built(count);
  // There is one thread with an icon provider or under 4096 groups; otherwise the hardware count
  // clamped to 1..4, so a count of 0 gives 1.
  const unsigned threads = iconProvider_ || count < kParallelBuildGroups
                               ? 1u
                               : std::clamp(std::thread::hardware_concurrency(), 1u, kBuildThreads);
  // Rounded up: 10000 groups on 4 threads gives slices of 2500, and helper t starts at t * 2500.
  const size_t slice = (count + threads - 1) / threads;
  auto buildSlice = [&](size_t begin) {
    // Each thread writes only its own indices of built and reads m_findArray, so no lock is taken.
    for (size_t g = begin; g < std::min(count, begin + slice); ++g) built[g] = makeGroup(m_findArray[firstNew + g]);
  };
  std::vector<std::thread> helpers;
  for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(buildSlice, size_t(t) * slice);
  // This thread builds the first slice while the helpers run.
  buildSlice(0);
  for (std::thread& h : helpers) h.join();
  // Joining in index order keeps the engine's group order.
  for (const TreeNodePtr& node : built)
    if (node) append(top, node);
  root = top;
  return true;
}
