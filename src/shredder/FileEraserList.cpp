// The shredder screen's list: adding by chooser and drop, ticking, counter, sort, context menu.
#include "FileEraserViewController.h"

#include "Color.h"
#include "CommUti.h"
#include "FileEraserListModel.h"
#include "InvokingUser.h"
#include "LeftOutViewController.h"
#include "MAAttachedWindow.h"
#include "MountTable.h"
#include "NativeName.h"
#include "TCImageButton.h"
#include "TextImageButton.h"

#include <QDir>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <algorithm>
#include <sys/stat.h>

namespace {

// The mount entry of the file system a path (not followed) lies on.
const MountEntry* mountOf(const QList<MountEntry>& table, const QString& path) {
  // lstat, so a link counts on the file system it lies on, not its target's. It returns null when
  // the path cannot be read or no entry has its device number.
  struct stat st {};
  if (::lstat(NativeName::encode(path).constData(), &st) != 0) return nullptr;
  const MountEntry* found = nullptr;
  for (const MountEntry& e : table)
    if (e.dev == st.st_dev) found = &e;  // the last one mounted there is the one seen
  return found;
}

// True for any type name containing "ntfs" or "NTFS", false for a null entry.
bool isNtfs(const MountEntry* e) {
  return e && (e->fsType.contains(QLatin1String("ntfs")) || e->fsType.contains(QLatin1String("NTFS")));
}

// One provider is kept for all calls. A file without an icon of its own gets the generic file
// icon.
QIcon iconFor(const QString& path, bool isDir) {
  static QFileIconProvider provider;
  if (isDir) return provider.icon(QFileIconProvider::Folder);
  const QIcon own = provider.icon(QFileInfo(path));
  return own.isNull() ? provider.icon(QFileIconProvider::File) : own;
}

}  // namespace

// The chooser opens on the invoking user's Desktop, and on their home when the Desktop is no
// readable folder.
void FileEraserViewController::selectFileButtonAction(QObject*) {
  auto* vc = new FileChooserDialog;
  vc->setDelegate(this);
  vc->setSizeText([](quint64 bytes) { return FileEraserListModel::byteToSizeWithByte(bytes); });
  const QString desktop = QDir(InvokingUser::home()).filePath(QStringLiteral("Desktop"));
  if (!vc->setDirectory(desktop)) vc->setDirectory(InvokingUser::home());
  chooser_ = vc;
  presentDialog(vc, mainWindow());
}

// A choice from the chooser takes the same path as a drop.
void FileEraserViewController::fileChooserDidChoose(const QStringList& paths) { viewDragAction(paths); }

void FileEraserViewController::viewDragAction(const QStringList& paths) {
  if (paths.isEmpty()) return;
  const QList<MountEntry> table = MountTable::current();
  // A choice with anything on NTFS is refused as a whole, with the notice.
  for (const QString& p : paths) {
    if (isNtfs(mountOf(table, p))) {
      showNTFSWindow();
      return;
    }
  }
  // One line per path refused for its file system, shown together after the loop.
  QStringList leftOut;
  for (const QString& raw : paths) {
    const QString path = QDir::cleanPath(raw);
    // The root folder ends the choice: what came before it stays.
    if (path == QLatin1String("/")) break;
    const MountEntry* mount = mountOf(table, path);
    // A path on a pseudo file system is logged, noted with its reason and skipped, and the rest of
    // the choice goes on.
    if (mount && MountTable::isPseudoFileSystem(mount->fsType)) {
      qWarning("Not added: %s lies on a %s file system", qPrintable(NativeName::shown(path)), qPrintable(mount->fsType));
      leftOut << QStringLiteral("%1 \u2014 %2").arg(NativeName::shown(path), LeftOutViewController::reasonFor(mount->fsType));
      continue;
    }
    struct stat st {};
    // A path that can no longer be read, for example one deleted since it was chosen, is dropped
    // without a notice.
    if (::lstat(NativeName::encode(path).constData(), &st) != 0) continue;
    // A link to a folder is listed as the link itself: erasing never follows it.
    addFileToArr(path, S_ISDIR(st.st_mode));
  }
  if (!leftOut.isEmpty()) showLeftOutWindow(leftOut);
  // If nothing is listed, even after a refused choice, the list, buttons and counter are left as
  // they are.
  if (valueArr_.isEmpty()) return;
  reloadList();
  changeHistoryButtonState();
  if (!listShown_) showListState();
  changeSelectAllButtonState();
}

// Duplicates are caught by exact path string, and returns false for them. listedUrls_ must hold
// exactly the paths in valueArr_, so both are filled and cleared together.
bool FileEraserViewController::addFileToArr(const QString& path, bool isDir) {
  if (listedUrls_.contains(path)) return false;
  FileObjPtr item = FileObj::listItem(path, isDir);
  item->icon = iconFor(path, isDir);
  valueArr_.append(item);
  listedUrls_.insert(path);
  return true;
}

void FileEraserViewController::reloadList() {
  finishBuilding();
  model_->setItems(valueArr_);
  valueTableView_->viewport()->update();
}

FileObjList FileEraserViewController::tickedItems() const {
  FileObjList out;
  for (const FileObjPtr& f : valueArr_)
    if (f->isSelect) out.append(f);
  return out;
}

// The row indexes the model, which reloadList keeps equal to valueArr_. Flipping the shared item's
// flag is what tickedItems later sees.
void FileEraserViewController::selectListButton(int row) {
  finishBuilding();
  const FileObjPtr f = model_->item(row);
  if (!f) return;
  f->isSelect = !f->isSelect;
  changeSelectAllButtonState();
}

void FileEraserViewController::setAllSelectOrNoSelect() {
  if (valueArr_.isEmpty()) return;
  // When all are ticked (state 2), all are unticked; from state 0 or 1, all are ticked.
  const bool tick = aSelectAllState_ != 2;
  for (const FileObjPtr& f : valueArr_) f->isSelect = tick;
  changeSelectAllButtonState();
}

// Returns 0 with nothing ticked, 1 with some and 2 with all. For 3 of 5 the text is "Selected: 3/5
// Items". The first digits in it are at index 10, since the prefix has none, so "3" is set in
// bold. With none ticked it shows "Total: 1 Item" for 0 or 1 and "Items" from 2 on.
int FileEraserViewController::returnSelectAllState() {
  finishBuilding();
  const int n = int(valueArr_.size());
  const int k = int(tickedItems().size());
  if (k > 0) {
    const QString text = QStringLiteral("Selected: %1/%2 Items").arg(k).arg(n);
    const QString digits = QString::number(k);
    const qsizetype at = text.indexOf(digits);
    const QString bold = QStringLiteral("<span style=\"font-family:'%1'; font-size:14px; font-weight:700\">%2</span>")
                             .arg(CommUti::getBoldFontName().toHtmlEscaped(), digits);
    selectCountLabel_->setText(text.left(at).toHtmlEscaped() + bold + text.mid(at + digits.size()).toHtmlEscaped());
    return k == n ? 2 : 1;
  }
  selectCountLabel_->setText((n < 2 ? QStringLiteral("Total: %1 Item") : QStringLiteral("Total: %1 Items")).arg(n));
  return 0;
}

void FileEraserViewController::changeSelectAllButtonState() {
  finishBuilding();
  aSelectAllState_ = returnSelectAllState();
  static const char* const images[3] = {"checkbox_no", "checkbox_election", "checkbox_yes"};
  // The state 0, 1 or 2 indexes the three checkbox images.
  const QString image = QString::fromLatin1(images[aSelectAllState_]);
  selectAllButton_->setImageFromFileNormalName(image, image, image, image);
  // Erasing is possible only while at least one item is ticked.
  eraserFileButton_->setButtonEnabled(aSelectAllState_ != 0);
  // Repaints the rows so the tick boxes match the flags.
  model_->refresh();
}

void FileEraserViewController::emptyListButtonAction() {
  valueArr_.clear();
  listedUrls_.clear();
  reloadList();
  showEmptyState();
  changeSelectAllButtonState();
}

void FileEraserViewController::listRightMouseDown(QMouseEvent* event) {
  if (valueArr_.isEmpty() || !event) return;
  // The list hands its viewport's events on: the position is in viewport coordinates.
  const QModelIndex index = valueTableView_->indexAt(event->position().toPoint());
  // The menu carries the item of the row clicked, whatever the list does meanwhile.
  const FileObjPtr item = model_->item(index.row());
  if (!item || item->url.isEmpty()) return;
  // A menu still open from an earlier click is removed before the new one.
  if (contextMenu_) contextMenu_->deleteLater();
  auto* menu = new QMenu(this);
  menu->addAction(QStringLiteral("Open"), this, [this, item] { openFinderWhenClickItems(item); });
  menu->addAction(QStringLiteral("Reveal in Folder"), this, [this, item] { showInFinderWhenClickItems(item); });
  // Each menu deletes itself once it hides.
  connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
  contextMenu_ = menu;
  menu->popup(event->globalPosition().toPoint());
}

void FileEraserViewController::openFinderWhenClickItems(const FileObjPtr& item) {
  // An empty path gets the same alert as a file that could not be opened.
  if (!item || item->url.isEmpty() || !services_.openFile(item->url)) services_.alert(QStringLiteral("Cannot open file"));
}

void FileEraserViewController::showInFinderWhenClickItems(const FileObjPtr& item) {
  if (!item || item->url.isEmpty() || !services_.revealFile(item->url))
    services_.alert(QStringLiteral("Cannot open Folder"));
}

void FileEraserViewController::openFileButton() {
  // An out-of-range row gives a null item and so the "Cannot open Folder" alert.
  showInFinderWhenClickItems(model_->item(valueTableView_->rowNum()));
}

void FileEraserViewController::sortButtonAction() {
  sortPopup_.open(mainWindow(), sortButton_, this, sortType_, sortAD_, this);
}

void FileEraserViewController::closeMattachedWindow() { sortPopup_.close(); }

void FileEraserViewController::mouseEixtView(bool exited) { sortPopup_.pointerExited(exited); }

// Type 0 sorts by name, any other by size; sortAD 1 means descending. Name order is
// QString::compare, which is case-sensitive. stable_sort keeps items with equal keys in their
// previous order.
void FileEraserViewController::selectSortbyType(int sortType, int sortAD) {
  sortPopup_.chosen();
  sortType_ = sortType;
  sortAD_ = sortAD;
  // A list of a few thousand items sorts in a blink: no need to leave the GUI thread.
  FileObjList sorted = valueArr_;
  const bool descending = sortAD == 1;
  if (sortType == 0) {
    std::stable_sort(sorted.begin(), sorted.end(), [descending](const FileObjPtr& a, const FileObjPtr& b) {
      const int c = a->name.compare(b->name);
      return descending ? c > 0 : c < 0;
    });
  } else {
    std::stable_sort(sorted.begin(), sorted.end(), [descending](const FileObjPtr& a, const FileObjPtr& b) {
      return descending ? a->size > b->size : a->size < b->size;
    });
  }
  // The same item pointers are reordered, so the ticks survive the sort.
  valueArr_ = sorted;
  reloadList();
}
