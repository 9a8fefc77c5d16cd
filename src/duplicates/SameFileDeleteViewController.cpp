/*
 * Builds the Duplicate Finder's three pages on one 720 by 600 widget and connects their buttons,
 * the outline and the timers to the controller's actions. The constructor fills Services with the
 * folder chooser, the confirmation alert, the per-copy remover and the workspace openers, each of
 * which setServicesForTesting can replace. It then builds the start, progress and result pages, of
 * which showPage keeps at most one visible. Two local delegates draw the tick column and the
 * header. iconForPath serves file-kind icons from a cache keyed by lower-case extension, after the
 * icon theme has been set up once per process.
 */
#include "SameFileDeleteViewController.h"

#include "CommUti.h"
#include "DeleteAllCopiesAlert.h"
#include "FileChooserDialog.h"
#include "FocusChain.h"
#include "Images.h"
#include "InvokingUser.h"
#include "JXLinkUrl.h"
#include "PanelLook.h"
#include "ProgressView.h"
#include "RightBgView.h"
#include "TCImageButton.h"
#include "TextImageButton.h"
#include "Workspace.h"

#include <QButtonGroup>
#include <QFontMetrics>
#include <QHeaderView>
#include <QFileInfo>
#include <QLabel>
#include <QMimeDatabase>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>

namespace {
// The size of the controller and of each page, which all fill the same rectangle.
constexpr int kWidth = 720;
constexpr int kHeight = 600;

// The check-box column: the tick image of the row, centred.
class CheckboxCell : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QString image = index.data(DuplicateOutlineModel::kCheckImageRole).toString();
    // Rows whose check-image role is empty draw nothing in this column.
    if (image.isEmpty()) return;
    // A 14 by 14 square centred in the cell, e.g. at x+21, y+13 in a cell 56 wide and 40 high.
    const QRect r(option.rect.x() + (option.rect.width() - 14) / 2, option.rect.y() + (option.rect.height() - 14) / 2,
                  14, 14);
    // Drawn for every row shown at every repaint, and the outline repaints while rows go: the
    // three images are drawn from their vector files once.
    auto it = pixmaps_.constFind(image);
    if (it == pixmaps_.constEnd()) it = pixmaps_.insert(image, Images::pixmap(image, QSize(14, 14)));
    p->drawPixmap(r, it.value());
  }

 private:
  // Keyed by image name and kept for the delegate's life; mutable because paint is const.
  mutable QHash<QString, QPixmap> pixmaps_;
};

// The outline's header with the sort indicator image of the column sorted last.
class IndicatorHeader : public QHeaderView {
 public:
  IndicatorHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

 protected:
  void paintSection(QPainter* p, const QRect& rect, int logical) const override {
    p->fillRect(rect, QColor(29, 29, 42));
    // Without a model a section shows only its background.
    const QString title = model() ? model()->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString() : QString();
    p->setPen(QColor(255, 255, 255, 128));
    p->setFont(CommUti::lightFont(12));
    p->drawText(rect.adjusted(8, 0, -20, 0), Qt::AlignLeft | Qt::AlignVCenter, title);
    const auto* m = qobject_cast<const DuplicateOutlineModel*>(model());
    // Only a DuplicateOutlineModel supplies an indicator; with any other model none is drawn.
    const QString image = m ? m->indicatorFor(logical) : QString();
    if (!image.isEmpty())
      p->drawPixmap(QRect(rect.right() - 16, rect.center().y() - 4, 9, 9), Images::pixmap(image, QSize(9, 9)));
  }
};

// The program's own chooser, as Erase Files has it, for one folder; it returns once it has closed.
QString chooseFolderWithDialog(QWidget* window, const QString& start) {
  // Keeps the first chosen path; it lives on this function's stack, which is why the dialog's
  // delegate is cleared below if it is still open.
  struct Chosen : FileChooserDialogDelegate {
    QString path;
    void fileChooserDidChoose(const QStringList& paths) override {
      if (!paths.isEmpty()) path = paths.first();
    }
  } chosen;
  // The QPointer tells whether the parentless dialog still exists once presentDialog returns.
  auto* dialog = new FileChooserDialog(nullptr, FileChooserDialog::Mode::Folder);
  QPointer<FileChooserDialog> guard(dialog);
  dialog->setDelegate(&chosen);
  // A start folder the dialog refuses falls back to the user's home.
  if (!dialog->setDirectory(start)) dialog->setDirectory(InvokingUser::home());
  presentDialog(dialog, window);
  // A runner that returns before the dialog has closed gets no answer, and the dialog keeps no
  // pointer to this function's answer.
  if (guard && !guard->isDialogClosed()) guard->setDelegate(nullptr);
  // Empty when the dialog closed without a choice.
  return chosen.path;
}

bool confirmWithAlert(QWidget* window) {
  auto* alert = new DeleteAllCopiesAlert;
  QPointer<DeleteAllCopiesAlert> guard(alert);
  presentDialog(alert, window);
  // False on a refusal, and also when the alert no longer exists after presentDialog returns.
  return guard && guard->accepted();
}

}  // namespace

// Null outside a removal run, and removeItem then falls back to DuplicateRemoval::remove.
thread_local DuplicateRemoval::Remover* SameFileDeleteViewController::runRemover_ = nullptr;

SameFileDeleteViewController::SameFileDeleteViewController(QWidget* parent) : QWidget(parent) {
  resize(kWidth, kHeight);
  services_.chooseFolder = chooseFolderWithDialog;
  services_.confirmDeleteAll = confirmWithAlert;
  services_.removeItem = [this](const DuplicateRemoval::Item& item) {
    // Runs on the removal worker thread; bStopDelTask_ is passed by address so that a stop set on
    // this thread is visible to the removal.
    return runRemover_ ? runRemover_->remove(item, &bStopDelTask_) : DuplicateRemoval::remove(item, &bStopDelTask_);
  };
  services_.openFile = [](const QString& p) { return Workspace::openFile(p); };
  services_.revealFile = [](const QString& p) { return Workspace::revealFile(p); };
  services_.openUrl = [](const QUrl& u) { return Workspace::openUrl(u); };
  model_ = new DuplicateOutlineModel(this);
  model_->setIconProvider([this](const SimpleNodeData& d) {
    // Leaves are keyed by their path's extension, group nodes by their extension alone.
    return d.isLeaf() ? iconForPath(d.name(), QString()) : iconForPath(QString(), d.extendName());
  });
  searchPath_ = InvokingUser::home();

  // The pages are built before updatePathString below, which writes into titleLabel_ and
  // progressBar_.
  buildFristView();
  buildProgressageView();
  buildDetailView();
  aboutButton_ = PanelLook::iconButton(this, QStringLiteral("ic_help"), PanelLook::titleIconFrame(0));
  aboutButton_->setToolTip(QStringLiteral("Help"));
  aboutButton_->setProperty(FocusChain::kGroup, 2);
  connect(aboutButton_, &QAbstractButton::clicked, this, [this] { aboutButtonAction(); });

  removeDrain_.setInterval(kRemoveDrainInterval);
  connect(&removeDrain_, &QTimer::timeout, this, [this] { drainRemoveResults(); });
  newTimer_.setInterval(100);
  connect(&newTimer_, &QTimer::timeout, this, [this] { getPathForSreachDuplicate(); });
  // Any change of ticks refreshes both the Remove button and the header box.
  connect(model_, &DuplicateOutlineModel::ticksChanged, this, [this] {
    setRemoveButtonState();
    changeAllSelectCheckBoxState();
  });
  updatePathString(searchPath_);
  showPage(0);
}

SameFileDeleteViewController::~SameFileDeleteViewController() {
  // A search or removal still running reports to this screen: stop it and wait for it.
  newTimer_.stop();
  // Both stop flags are raised before the workers are released, so that they can end early.
  bStopDelTask_ = true;
  if (duplicateOpt_) duplicateOpt_->stopSearch();
  // This runs in the destructor body, before any member is destroyed, so no worker outlives the
  // engine, the result fields or removeResults_.
  twDuplicateSearch_.reset();
  twRemoveDupFiles_.reset();
}

void SameFileDeleteViewController::buildFristView() {
  fristView_ = new RightBgView(this);
  fristView_->setGeometry(0, 0, kWidth, kHeight);
  // The drag view covers the whole page, so a folder dropped anywhere reaches viewDragAction.
  dragView_ = new DragOneFileView(fristView_);
  dragView_->setGeometry(0, 0, kWidth, kHeight);
  dragView_->setDelegate(this);
  PanelLook::screenTitle(fristView_, QStringLiteral("Duplicate Finder"));
  PanelLook::label(fristView_, QStringLiteral("Find copies of the same file in a folder and remove the ones you tick."),
                   CommUti::lightFont(13), PanelLook::grey(), QRect(0, 136, kWidth, 20), Qt::AlignCenter);
  auto* art = new QLabel(fristView_);
  art->setPixmap(Images::pixmap(QStringLiteral("ic_drop_duplicates"), QSize(72, 72)));
  art->setGeometry((kWidth - 72) / 2, 328, 72, 72);
  // The art is stacked above the drag view, so it lets mouse events through to it.
  art->setAttribute(Qt::WA_TransparentForMouseEvents);
  PanelLook::label(fristView_, QStringLiteral("Drop a folder here, or choose one."), CommUti::lightFont(12),
                   PanelLook::grey(), QRect(0, 410, kWidth, 18), Qt::AlignCenter);
  titleLabel_ = PanelLook::label(fristView_, QString(), CommUti::lightFont(13), PanelLook::white(),
                                 QRect(0, 440, kWidth, 20), Qt::AlignCenter);
  mainAddButton_ = PanelLook::mainButton(fristView_, QStringLiteral("Add"), QRect((kWidth - 180) / 2, 480, 180, 46));
  connect(mainAddButton_, &QAbstractButton::clicked, this, [this] { clickScanBtn(); });
}

void SameFileDeleteViewController::buildProgressageView() {
  progressageView_ = new RightBgView(this);
  progressageView_->setGeometry(0, 0, kWidth, kHeight);
  PanelLook::label(progressageView_, QStringLiteral("Searching for duplicate files…"), CommUti::regularFont(18),
                   PanelLook::white(), QRect(0, 60, kWidth, 28), Qt::AlignCenter);
  imageView_ = new QLabel(progressageView_);
  imageView_->setGeometry((kWidth - 120) / 2, 270, 120, 120);
  imageView_->setAlignment(Qt::AlignCenter);
  // A 3-point strip across the top of the progress page.
  animation_ = new Animation(progressageView_);
  animation_->setGeometry(0, 0, kWidth, 3);
  progressBar_ = new ProgressView(QRect(120, 420, 480, ProgressView::kHeight), progressageView_);
  progressBar_->changeProgressValue(5);
  nameTextStr_ = PanelLook::label(progressageView_, QString(), CommUti::lightFont(12), PanelLook::grey(),
                                  QRect(120, 436, 480, 18), Qt::AlignCenter);
  stopScanButton_ = PanelLook::primaryButton(progressageView_, QStringLiteral("Stop"), QRect((kWidth - 110) / 2, 500, 110, 32));
  connect(stopScanButton_, &QAbstractButton::clicked, this, [this] { stopScanBtnClicked(); });
}

void SameFileDeleteViewController::buildDetailView() {
  detailView_ = new RightBgView(this);
  detailView_->setGeometry(0, 0, kWidth, kHeight);
  backHomeButton_ = PanelLook::iconButton(detailView_, QStringLiteral("back"), PanelLook::backButtonFrame());
  backHomeButton_->setToolTip(QStringLiteral("Back"));
  connect(backHomeButton_, &QAbstractButton::clicked, this, [this] { backButtonActionClicked(); });
  PanelLook::screenTitle(detailView_, QStringLiteral("Duplicate Finder"), PanelLook::kTitleAfterBack);

  segment_ = new QButtonGroup(this);
  segment_->setExclusive(true);
  int x = 24;
  // The buttons run left to right, the first 132 wide and the others 88, each overlapping the one
  // before by one point, e.g. the second starts at 24 + 131 = 155.
  for (int i = 0; i < DuplicateOutlineModel::kSegmentCount; ++i) {
    auto* b = new QPushButton(detailView_);
    b->setCheckable(true);
    b->setGeometry(x, 60, i == 0 ? 132 : 88, 26);
    b->setFont(CommUti::lightFont(12));
    b->setStyleSheet(QStringLiteral(
        "QPushButton { color: #b4b8c8; background: #1d1d2a; border: 1px solid #2c2c3e; }"
        "QPushButton:checked { color: white; background: #28283a; border-color: #3a6fd8; }"));
    // The first button's text is set after each scan to the searched folder's title.
    b->setText(i == 0 ? QString() : model_->categoryTitle(i));
    segment_->addButton(b, i);
    x += b->width() - 1;
  }
  segment_->button(0)->setChecked(true);
  connect(segment_, &QButtonGroup::idClicked, this, [this](int id) { segmentSelect(id); });

  summaryLabel_ = PanelLook::label(detailView_, QString(), CommUti::lightFont(12), PanelLook::grey(), QRect(24, 96, 672, 18));

  outline_ = new NewOutlineView(detailView_);
  outline_->setGeometry(12, 122, 696, 380);
  outline_->setHeader(new IndicatorHeader(outline_));
  outline_->header()->setFixedHeight(NewOutlineView::kHeaderHeight);
  outline_->header()->setSectionsClickable(true);
  outline_->setModel(model_);
  outline_->setUniformRowHeights(true);
  outline_->setIconSize(QSize(30, 30));
  outline_->setSelectionMode(QAbstractItemView::SingleSelection);
  outline_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  outline_->setItemDelegateForColumn(DuplicateOutlineModel::Checkbox, new CheckboxCell(outline_));
  outline_->header()->setStretchLastSection(false);
  // Only the name column stretches; the others keep the widths set here.
  outline_->header()->setSectionResizeMode(DuplicateOutlineModel::NameColumn, QHeaderView::Stretch);
  outline_->setColumnWidth(DuplicateOutlineModel::Checkbox, 56);
  // Each header title fits whole: the header draws it 8 points from the left and keeps 20 at the
  // right for the sort indicator.
  const QFontMetrics headerMetrics(CommUti::lightFont(12));
  for (const auto& [column, least] : {std::pair{int(DuplicateOutlineModel::AllSelectNum), 76},
                                      std::pair{int(DuplicateOutlineModel::FileSize), 84},
                                      std::pair{int(DuplicateOutlineModel::ModifyDate), 150}}) {
    const QString title = model_->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    // The wider of the floor and the title's advance plus 8 inset, 20 for the indicator and 6
    // spare, e.g. a 60-point title gets max(76, 94) = 94.
    outline_->setColumnWidth(column, std::max(least, headerMetrics.horizontalAdvance(title) + 8 + 20 + 6));
  }
  // Copies differ in the folders at the end of their paths: a long path loses its start.
  outline_->setTextElideMode(Qt::ElideLeft);
  outline_->setADelegate(this);
  connect(outline_->header(), &QHeaderView::sectionClicked, this, [this](int column) {
    // The model sorts, and the header is repainted so that the indicator follows the column.
    model_->sortByColumnClick(column);
    outline_->header()->viewport()->update();
  });
  connect(outline_, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) {
    const TreeNodePtr node = model_->nodeFor(i);
    if (!node) return;
    // The visual row is the clicked row's top over the first row's height, with 1 as the lowest
    // divisor, e.g. a top of 90 with 30-point rows gives row 3.
    outline_->setRowNum(outline_->visualRect(i).top() / std::max(1, outline_->sizeHintForRow(0)));
    // Only nodes carrying SimpleNodeData update openItemPath_.
    if (const auto* d = dynamic_cast<const SimpleNodeData*>(node->nodeData())) openItemPath_ = d->name();
    if (i.column() == DuplicateOutlineModel::Checkbox) checkboxClicked(node);
  });

  auto* box = new QPushButton(outline_->header());
  // Placed over the header's check-box column, 29 points from the left and 8 from the top.
  box->setGeometry(16 + 13, 8, 14, 14);
  box->setFlat(true);
  box->setIconSize(QSize(14, 14));
  box->setIcon(Images::icon(headerBoxImage_));
  box->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
  connect(box, &QPushButton::clicked, this, [this] { setAllSelectOrNoSelect(); });
  button_ = box;

  noValuewView_ = PanelLook::label(detailView_, QStringLiteral("No duplicate files were found."), CommUti::lightFont(14),
                                   PanelLook::grey(), QRect(0, 280, kWidth, 22), Qt::AlignCenter);
  noValuewView_->hide();
  // What the scan could not look into, beside "Remove", on the result with copies or without.
  leftOutLabel_ = PanelLook::label(detailView_, QString(), CommUti::lightFont(12), PanelLook::grey(),
                                   QRect(24, 520, 490, 46), Qt::AlignLeft | Qt::AlignVCenter);
  leftOutLabel_->setWordWrap(true);
  leftOutLabel_->hide();

  deleteButton_ = PanelLook::mainButton(detailView_, QStringLiteral("Remove"), QRect(528, 520, 168, 46));
  // Stays disabled until something is ticked.
  deleteButton_->setEnabled(false);
  connect(deleteButton_, &QAbstractButton::clicked, this, [this] { removeBtnClicked(); });
}

void SameFileDeleteViewController::showPage(int index) {
  // Any index other than 0, 1 or 2 hides all three pages.
  fristView_->setVisible(index == 0);
  progressageView_->setVisible(index == 1);
  detailView_->setVisible(index == 2);
  // Keeps the help button above the page that is shown.
  aboutButton_->raise();
}

void SameFileDeleteViewController::aboutButtonAction() {
  // The guide's page about this screen.
  const QString link = JXLinkUrl::GuidePage(QStringLiteral("duplicate-finder.html"));
  // Nothing opens when the link is empty or no opener is set.
  if (!link.isEmpty() && services_.openUrl) services_.openUrl(QUrl(link));
}

void SameFileDeleteViewController::backButtonActionClicked() {
  // Going back is refused while a scan or a removal runs.
  if (!bSearchFinished_ || removing_) return;
  if (delegate_) delegate_->backButtonAction();
}

namespace {

// Icons by type come from the desktop's icon theme. Without a desktop the theme is the bare
// "hicolor", which holds no icons for kinds of file: Debian's default theme stands in for it.
void ensureIconTheme() {
  // A static local, so the setup runs once per process, on the first icon request.
  static const bool done = [] {
    if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == QLatin1String("hicolor"))
      QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
    // Setting the search paths, even unchanged, drops the themes already read, which keep the
    // fallback they were read with.
    QStringList paths = QIcon::themeSearchPaths();
    // Adds the system icon folder when it is not already searched.
    if (!paths.contains(QLatin1String("/usr/share/icons"))) paths << QStringLiteral("/usr/share/icons");
    QIcon::setThemeSearchPaths(paths);
    // No theme at all (a platform without a desktop) looks nothing up: the base theme stands in.
    const QString theme = QIcon::themeName();
    QIcon::setThemeName(theme.isEmpty() ? QStringLiteral("hicolor") : theme);
    return true;
  }();
  (void)done;
}

}  // namespace

QIcon SameFileDeleteViewController::iconForPath(const QString& path, const QString& extension) {
  ensureIconTheme();
  // One icon per kind: a bundle or folder, or a file by its lower-case extension.
  QString key;
  // An empty path means a group node, keyed by its extension alone.
  if (path.isEmpty()) {
    key = extension.toLower();
  } else {
    // The extension of the last component, found without asking the file system.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // A dot counts only when at least one character lies between it and the last slash, e.g.
    // "/a/b.txt" gives "txt", while "/a/.bashrc" and "/a.b/c" give the empty key.
    if (dot > slash + 1) key = path.mid(dot + 1).toLower();
  }
  // The leading slash keeps this key apart from every extension, which the code above can never
  // give a slash.
  if (key == QLatin1String("app")) key = QStringLiteral("/app");
  auto it = iconCache_.constFind(key);
  if (it != iconCache_.constEnd()) return it.value();
  QIcon icon;
  if (key == QLatin1String("/app")) icon = QIcon::fromTheme(QStringLiteral("application-x-executable"));
  else {
    // Asks by a made-up name with the key as its extension, matched by extension only, so no file
    // is read.
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(QStringLiteral("x.") + key, QMimeDatabase::MatchExtension);
    icon = QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName()));
  }
  // When the theme has neither icon, bundles take the style's folder icon and everything else its
  // file icon.
  if (icon.isNull()) icon = style()->standardIcon(key == QLatin1String("/app") ? QStyle::SP_DirIcon : QStyle::SP_FileIcon);
  // Fallback icons are cached too, so each kind is looked up only once.
  iconCache_.insert(key, icon);
  return icon;
}
