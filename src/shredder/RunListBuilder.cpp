#include "RunListBuilder.h"

#include "NativeName.h"
#include "TreeWalk.h"

namespace RunListBuilder {

bool eumeAllArrWithFileObj(const FileObj& folder, FileObjList& runList, const std::atomic_bool* cancel) {
  bool cancelled = false;
  TreeWalk::Options o;
  o.postOrder = true;
  o.sameFileSystem = true;
  TreeWalk::walk(NativeName::encode(folder.url).toStdString(), o,
                 [&](const TreeWalk::Entry& e, bool post) {
                   if (cancel && cancel->load(std::memory_order_relaxed)) {
                     cancelled = true;
                     return TreeWalk::Action::Stop;
                   }
                   if (e.depth == 0) return TreeWalk::Action::Continue;
                   const bool dir = S_ISDIR(e.st.st_mode);
                   // A folder joins the list after its contents; one the walk did not enter
                   // (another file system, unreadable) never gets its post visit and stays out,
                   // so the folder holding it fails instead of being removed around it.
                   if (dir != post) return TreeWalk::Action::Continue;
                   FileObjPtr item = FileObj::fromStat(NativeName::decode(QByteArray::fromStdString(e.path)), dir, e.st);
                   item->expanded = true;
                   runList.append(std::move(item));
                   return TreeWalk::Action::Continue;
                 });
  return !cancelled;
}

FileObjList assemble(const FileObjList& chosen, const std::atomic_bool* cancel) {
  FileObjList runList;
  for (const FileObjPtr& item : chosen) {
    if (cancel && cancel->load(std::memory_order_relaxed)) return {};
    if (!item || !item->isSelect) continue;
    if (item->isDir && FileObj::pathExtension(item->name) != QLatin1String("app"))
      if (!eumeAllArrWithFileObj(*item, runList, cancel)) return {};
    runList.append(item);
  }
  return runList;
}

}  // namespace RunListBuilder
