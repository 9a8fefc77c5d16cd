// dupremove DIR SUFFIX...: searches DIR through the Duplicate Finder screen, ticks every copy
// whose path ends with one of the SUFFIXes (answering "OK" where the screen asks before the last
// copy of a group is ticked), prints "ticked PATH" for each, waits for one line on standard
// input, then removes the ticked copies through the screen's own removal (the checks made right
// before each removal included) and prints one line per ticked copy: "removed PATH" or
// "kept PATH: REASON". Paths are printed as their bytes.
#include "DialogViewController.h"
#include "DuplicateRemoval.h"
#include "SameFileDeleteViewController.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>

namespace {

void waitFor(const std::function<bool()>& pred) {
  while (!pred()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void printLine(const char* what, const QByteArray& path, const QString& reason = {}) {
  std::fputs(what, stdout);
  std::fputc(' ', stdout);
  std::fwrite(path.constData(), 1, size_t(path.size()), stdout);
  if (!reason.isNull()) std::printf(": %s", reason.toUtf8().constData());
  std::fputc('\n', stdout);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // The search's own log goes to standard error; standard output carries only the lines above.
  QApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: dupremove DIR SUFFIX...\n");
    return 2;
  }
  std::vector<QByteArray> suffixes;
  for (int i = 2; i < argc; ++i) suffixes.emplace_back(argv[i]);

  ScopedDialogRunner runner(DialogRunners::nonBlocking);
  SameFileDeleteViewController vc;
  vc.services().confirmDeleteAll = [](QWidget*) { return true; };
  std::mutex mutex;
  QHash<QByteArray, DuplicateRemoval::Outcome> outcomes;
  // The screen's own remover, with what it did noted on the way.
  const auto screensOwn = vc.services().removeItem;
  vc.services().removeItem = [&](const DuplicateRemoval::Item& item) {
    const DuplicateRemoval::Outcome outcome = screensOwn(item);
    std::lock_guard lock(mutex);
    outcomes.insert(item.ticked.path, outcome);
    return outcome;
  };

  vc.viewDragAction(QFile::decodeName(argv[1]));
  waitFor([&] { return vc.bSearchFinished(); });
  DuplicateOutlineModel* model = vc.model();
  const std::shared_ptr<SimpleTreeNode> all = model->allTreeNode();
  if (all) {
    for (const TreeNodePtr& group : all->children()) {
      for (const TreeNodePtr& copy : group->children()) {
        const auto* d = dynamic_cast<const SimpleNodeData*>(copy->nodeData());
        if (!d || model->isTicked(copy.get())) continue;
        for (const QByteArray& s : suffixes) {
          if (d->rawPath().endsWith(s)) {
            vc.checkboxClicked(copy);
            break;
          }
        }
      }
    }
  }
  const QList<TreeNodePtr> ticked = model->allSelectNumArr();
  QList<QByteArray> paths;
  for (const TreeNodePtr& leaf : ticked)
    if (const auto* d = dynamic_cast<const SimpleNodeData*>(leaf->nodeData())) paths << d->rawPath();
  for (const QByteArray& p : paths) printLine("ticked", p);
  std::fflush(stdout);

  std::string line;
  std::getline(std::cin, line);
  if (paths.isEmpty()) return 0;
  vc.deleteFileButtonAction();
  waitFor([&] { return !vc.isRemoving(); });
  for (const QByteArray& p : paths) {
    const auto it = outcomes.constFind(p);
    if (it != outcomes.constEnd() && it->removed) {
      printLine("removed", p);
    } else {
      printLine("kept", p, it != outcomes.constEnd() ? it->reason : QStringLiteral("not reached"));
    }
  }
  std::fflush(stdout);
  return 0;
}
