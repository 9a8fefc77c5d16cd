#include "DuplicateRemoval.h"

#include "DuplicateOutlineModel.h"

#include <QFile>
#include <sys/stat.h>

namespace DuplicateRemoval {

QList<Item> snapshot(const DuplicateOutlineModel& model) {
  QList<Item> out;
  for (const TreeNodePtr& leaf : model.allSelectNumArr()) {
    const auto* d = dynamic_cast<const SimpleNodeData*>(leaf->nodeData());
    const TreeNodePtr group = leaf->nodeParent();
    const auto* gd = group ? dynamic_cast<const SimpleNodeData*>(group->nodeData()) : nullptr;
    if (!d || !gd) continue;
    Item item;
    item.path = d->name();
    item.size = d->fileSize();
    item.identity = d->identity();
    item.deleteAll = gd->selectNum() == 1;
    for (const TreeNodePtr& sibling : group->children()) {
      if (sibling == leaf || model.isTicked(sibling.get())) continue;
      const auto* sd = dynamic_cast<const SimpleNodeData*>(sibling->nodeData());
      if (sd) item.kept.append({sd->name(), sd->fileSize(), sd->identity().isFolder});
    }
    out.append(item);
  }
  return out;
}

Check recheck(const Item& item, uint64_t* freedBytes) {
  if (freedBytes) *freedBytes = 0;
  const SimpleNodeData::Identity& id = item.identity;
  struct stat st {};
  if (!id.known || ::lstat(QFile::encodeName(item.path).constData(), &st) != 0) return Check::Changed;
  if (uint64_t(st.st_dev) != id.device || uint64_t(st.st_ino) != id.inode) return Check::Changed;
  if (id.isFolder) {
    if (!S_ISDIR(st.st_mode)) return Check::Changed;
  } else if (!S_ISREG(st.st_mode) || uint64_t(st.st_size) != item.size || int64_t(st.st_mtim.tv_sec) != id.mtimeSec ||
             int64_t(st.st_mtim.tv_nsec) != id.mtimeNsec) {
    return Check::Changed;
  }
  if (!item.deleteAll) {
    bool kept = false;
    for (const KeptCopy& k : item.kept) {
      struct stat ks {};
      if (::lstat(QFile::encodeName(k.path).constData(), &ks) != 0) continue;
      if (k.isFolder ? S_ISDIR(ks.st_mode) : (S_ISREG(ks.st_mode) && uint64_t(ks.st_size) == k.size)) {
        kept = true;
        break;
      }
    }
    if (!kept) return Check::NoKeptCopy;
  }
  if (freedBytes) *freedBytes = (id.isFolder || st.st_nlink <= 1) ? item.size : 0;
  return Check::Ok;
}

}  // namespace DuplicateRemoval
