/*
 * Builds the uninstaller screen and wires its parts together. The constructor fills each empty
 * service from the engine, lays out the background, the list, the top bar and the bottom bar,
 * connects both background-task watchers, and then starts the first scan. Each list column is
 * drawn by its own delegate, whose callback reads the row's item from the model and the ticked
 * state from the current tab's selection. The destructor removes the confirmation sheet first and
 * then waits for both background tasks before the rest of the screen goes. Space on the list is
 * caught here and turned into a tick.
 */
#include "UninstallViewController.h"

#include "Color.h"
#include "CommUti.h"
#include "CustemTextFieldCell.h"
#include "CustomTableView.h"
#include "FocusChain.h"
#include "Images.h"
#include "ImageAndTextCell.h"
#include "ImageTextCell.h"
#include "JXLinkUrl.h"
#include "ListImageCell.h"
#include "PanelLook.h"
#include "RightBgView.h"
#include "SearchBgView.h"
#include "TCImageButton.h"
#include "TextImageButton.h"
#include "UninstallEngineServices.h"
#include "UninstallFs.h"
#include "UninstallHeaderCell.h"
#include "UninstallItemIcon.h"
#include "UninstallListModel.h"
#include "Workspace.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>

namespace {
// The screen's fixed size, used for resize(), for the background and for placing the tab bar.
constexpr int kWidth = 720;
constexpr int kHeight = 600;
// Height of every list row, in pixels.
constexpr int kRowHeight = 50;
}  // namespace

UninstallViewController::UninstallViewController(QWidget* parent, Services services)
    : QWidget(parent), services_(std::move(services)) {
  resize(kWidth, kHeight);
  // The engine's services are made once, and each slot the caller left empty is taken from them.
  const Services engine = UninstallEngineServices::make();
  if (!services_.listTab) services_.listTab = engine.listTab;
  if (!services_.sizeText) services_.sizeText = engine.sizeText;
  // The engine's batch grouping is used only when neither grouping service was given. A caller
  // that gives relatedFiles alone gets groups built from that function (below), so the engine's
  // batch never bypasses it.
  if (!services_.relatedGroups && !services_.relatedFiles) services_.relatedGroups = engine.relatedGroups;
  if (!services_.relatedFiles) services_.relatedFiles = engine.relatedFiles;
  if (!services_.relatedGroups) {
    const auto one = services_.relatedFiles;
    // The lambda captures a copy of relatedFiles and calls it once per item, in order. For
    // example, [a, b] becomes [relatedFiles(a), relatedFiles(b)].
    services_.relatedGroups = [one](const QList<AMAppItemPtr>& items) {
      QList<AMAppGroup> out;
      for (const AMAppItemPtr& i : items) out << one(i);
      return out;
    };
  }
  if (!services_.openUrl) services_.openUrl = [](const QUrl& u) { return Workspace::openUrl(u); };
  // Made before the other children, so later siblings are stacked above it.
  auto* bg = new RightBgView(this);
  bg->setGeometry(0, 0, kWidth, kHeight);
  buildList();
  buildTopBar();
  buildBottomBar();
  // Connected before begimScanFile, so the first scan's finish already reaches scanFinished.
  connect(&scanWatcher_, &QFutureWatcherBase::finished, this, [this] { scanFinished(); });
  connect(&groupsWatcher_, &QFutureWatcherBase::finished, this, [this] { groupsFinished(); });
  // The header title and the select-all button are set for the still-empty list before the scan
  // starts.
  updateHeaderTitle();
  changeSelectAllButtonState();
  begimScanFile();
}

UninstallViewController::~UninstallViewController() {
  // The confirmation's executor reports to it, and it to this screen: both go before the screen.
  makeSureUninstallVC_.reset();
  // Blocks until any running scan or groups task has returned.
  scanWatcher_.waitForFinished();
  groupsWatcher_.waitForFinished();
  // The busy display is undone only if a groups preparation was still in progress.
  if (preparing_) setBusy(false);
  // Called whatever state the screen is in, so the sidebar is not left locked after the screen
  // goes.
  lockSidebar(false);
}

void UninstallViewController::buildTopBar() {
  typeSegment_ = new CustemSegmentVC(this);
  typeSegment_->setDelegate(this);
  // (20, 544) from the bottom of the screen.
  typeSegment_->move(20, kHeight - 544 - CustemSegmentVC::kTabHeight);

  searchBg_ = new SearchBgView(this);
  // The icon (x 12–28), the field (34–162) and the close button (164–180) are placed in this
  // 188-px box's own coordinates.
  searchBg_->setGeometry(400, 20, 188, 28);
  searchBarIcon_ = new QLabel(searchBg_);
  searchBarIcon_->setPixmap(Images::pixmap(QStringLiteral("ic_search"), QSize(16, 16)));
  searchBarIcon_->setGeometry(12, 6, 16, 16);
  // Mouse events pass through the icon to the box behind it.
  searchBarIcon_->setAttribute(Qt::WA_TransparentForMouseEvents);
  searchTextFiled_ = new CustemTextField(searchBg_);
  searchTextFiled_->setGeometry(34, 2, 128, 24);
  searchTextFiled_->setFont(CommUti::lightFont(14));
  searchTextFiled_->setPlaceholderText(QStringLiteral("Search"));
  CustemTextFieldCell::apply(searchTextFiled_);
  searchTextFiled_->setCTdelegate(this);
  // Runs on every edit of the text, so the list is refiltered as the user types.
  connect(searchTextFiled_, &QLineEdit::textChanged, this, [this] { controlTextDidChange(); });
  connect(searchTextFiled_, &QLineEdit::editingFinished, this, [this] { controlTextDidEndEditing(); });
  closeSearchButton_ = new TCImageButton(searchBg_);
  closeSearchButton_->setGeometry(164, 6, 16, 16);
  closeSearchButton_->setButtonEnabled(true);
  closeSearchButton_->setImageFromFileNormalName("ic_close", "ic_close_press", "ic_close_hover", "ic_close");
  closeSearchButton_->setToolTip(QStringLiteral("Clear the search"));
  // Starts hidden; it is a child of the search box.
  closeSearchButton_->hide();
  connect(closeSearchButton_, &QAbstractButton::clicked, this, [this] { closeSearchButton(); });

  refButton_ = PanelLook::iconButton(this, QStringLiteral("ic_refresh"), PanelLook::titleIconFrame(2));
  refButton_->setToolTip(QStringLiteral("Refresh"));
  connect(refButton_, &QAbstractButton::clicked, this, [this] { refButtonAction(); });
  sortButton_ = PanelLook::iconButton(this, QStringLiteral("sortby"), PanelLook::titleIconFrame(1));
  sortButton_->setImageFromFileNormalName("sortby", "sortby_press", "sortby_hover", "sortby");
  sortButton_->setToolTip(QStringLiteral("Sort by"));
  connect(sortButton_, &QAbstractButton::clicked, this, [this] { sortButtonAction(); });
  aboutButton_ = PanelLook::iconButton(this, QStringLiteral("ic_help"), PanelLook::titleIconFrame(0));
  aboutButton_->setToolTip(QStringLiteral("Help"));
  connect(aboutButton_, &QAbstractButton::clicked, this, [this] { aboutButtonAction(); });
  // The three title buttons share FocusChain group 2.
  for (TCImageButton* b : {refButton_, sortButton_, aboutButton_}) b->setProperty(FocusChain::kGroup, 2);
}

void UninstallViewController::buildList() {
  listViewTabel_ = new CustomTableView(this);
  // The list fills the area between the top bar (y 72) and the bottom bar (ends at y 500).
  listViewTabel_->setGeometry(12, 72, 696, 428);
  headerCell_ = new UninstallHeaderCell(listViewTabel_);
  listViewTabel_->setHorizontalHeader(headerCell_);
  listViewTabel_->setupHeaderCell();
  model_ = new UninstallListModel(this);
  listViewTabel_->setModel(model_);
  listViewTabel_->verticalHeader()->setDefaultSectionSize(kRowHeight);
  listViewTabel_->setMouseTracking(true);
  // The name column takes what the others leave, the vertical scroll bar included: the columns
  // always fit and no horizontal scroll bar shows.
  listViewTabel_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // These add up to 692 of the 696 px. The name column's 340 is only a starting value, because
  // that column stretches.
  const int widths[UninstallListModel::kColumnCount] = {56, 340, 130, 110, 56};
  for (int c = 0; c < UninstallListModel::kColumnCount; ++c) {
    listViewTabel_->setColumnWidth(c, widths[c]);
    listViewTabel_->horizontalHeader()->setSectionResizeMode(
        c, c == UninstallListModel::kAppName ? QHeaderView::Stretch : QHeaderView::Fixed);
  }
  // Otherwise the trash column would also stretch. Only the name column absorbs spare width.
  listViewTabel_->horizontalHeader()->setStretchLastSection(false);
  // Parented to the viewport, so it sits 140 px down over the rows area. It starts hidden.
  emptyLabel_ = PanelLook::label(listViewTabel_->viewport(), QString(), CommUti::lightFont(14), PanelLook::grey(),
                                 QRect(0, 140, 696, 24), Qt::AlignCenter);
  emptyLabel_->hide();

  auto* check = new CheckButtonCell(listViewTabel_);
  check->setDelegate(this);
  // Ticked means the row's item is in the current tab's selection, compared by the pointer. A row
  // with no item draws unticked.
  check->setWillDisplayCell([this](CheckButtonCell& c, const QModelIndex& i) {
    const AMAppItemPtr item = model_->item(i.row());
    const bool ticked = item && selections_[appsType_].contains(item);
    c.setImage(Images::pixmap(ticked ? QStringLiteral("checkbox_yes") : QStringLiteral("checkbox_no"), QSize(16, 16)));
  });
  listViewTabel_->setItemDelegateForColumn(UninstallListModel::kCheckBox, check);

  auto* name = new ImageTextCell(listViewTabel_);
  name->setWillDisplayCell([this](ImageTextCell& c, const QModelIndex& i) {
    const AMAppItemPtr item = model_->item(i.row());
    c.setIconImage(item ? UninstallItemIcon::pixmap(*item, 32) : QPixmap());
    c.setPrimaryTextKeyPath(item ? item->name : QString());
    c.setSecondaryTextKeyPath(item ? UninstallFs::shown(item->bundleID) : QString());
  });
  listViewTabel_->setItemDelegateForColumn(UninstallListModel::kAppName, name);

  auto* version = new ImageAndTextCell(listViewTabel_);
  version->setWillDisplayCell([this](ImageAndTextCell& c, const QModelIndex& i) {
    const AMAppItemPtr item = model_->item(i.row());
    c.setImage(QPixmap());
    c.setTitle(item ? item->bundleVersion : QString(), 0, 120);
    c.setColor(getColor(114, 118, 135, 1));
  });
  listViewTabel_->setItemDelegateForColumn(UninstallListModel::kVersion, version);

  auto* size = new ImageAndTextCell(listViewTabel_);
  size->setWillDisplayCell([this](ImageAndTextCell& c, const QModelIndex& i) {
    const AMAppItemPtr item = model_->item(i.row());
    // Sizes are asked for lazily, only for rows that are actually drawn. The title shows
    // item->size as it stands at draw time.
    if (item) requestSize(item);
    c.setImage(QPixmap());
    c.setTitle(item ? item->size : QString(), 0, 120);
    c.setColor(getColor(249, 249, 255, 1));
  });
  listViewTabel_->setItemDelegateForColumn(UninstallListModel::kSize, size);

  // The trash column takes its picture from the model's kImageRole data.
  auto* trash = new ListImageCell(UninstallListModel::kImageRole, listViewTabel_);
  listViewTabel_->setItemDelegateForColumn(UninstallListModel::kUninstall, trash);

  // pressed comes before clicked, so the row is selected before a trash click calls oneAppRemove.
  connect(listViewTabel_, &QAbstractItemView::pressed, this,
          [this](const QModelIndex& i) { shouldSelectRow(i.row()); });
  // Space ticks or unticks the current row, as on every other list.
  listViewTabel_->setProperty(FocusChain::kOwnsSpace, true);
  // See eventFilter, which turns Space on this table into a tick.
  listViewTabel_->installEventFilter(this);
  connect(listViewTabel_, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) {
    if (i.column() == UninstallListModel::kUninstall) oneAppRemove(i.row());
  });
  connect(listViewTabel_->horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int column) { didClickTableColumn(column); });
}

void UninstallViewController::buildBottomBar() {
  selectAllBut_ = new TextImageButton(this);
  selectAllBut_->setGeometry(24, 528, 100, 28);
  selectAllBut_->setButtonEnabled(true);
  selectAllBut_->setImageFromFileNormalName("btn_s_normal", "btn_s_normal", "btn_s_hover", "btn_s_disable");
  selectAllBut_->setTextWithName(QStringLiteral("Select all"), 12);
  connect(selectAllBut_, &QAbstractButton::clicked, this, [this] { selectAllButtonAction(); });
  selectCountLabel_ = PanelLook::label(this, QString(), CommUti::lightFont(14), PanelLook::white(),
                                       QRect(140, 528, 300, 28), Qt::AlignLeft | Qt::AlignVCenter);
  selectCountLabel_->setTextFormat(Qt::RichText);
  // Placed where the count line is, 80 px wider, as plain text. It starts hidden.
  busyLabel_ = PanelLook::label(this, QString(), CommUti::lightFont(14), PanelLook::white(), QRect(140, 528, 380, 28),
                                Qt::AlignLeft | Qt::AlignVCenter);
  busyLabel_->setTextFormat(Qt::PlainText);
  busyLabel_->hide();
  busyTimer_ = new QTimer(this);
  // Not started here. Each 350 ms tick cycles busyStep_ through 0, 1, 2, 3 and appends that many
  // dots: "files", "files.", "files..", "files...", then back to no dots.
  busyTimer_->setInterval(350);
  connect(busyTimer_, &QTimer::timeout, this, [this] {
    busyStep_ = (busyStep_ + 1) % 4;
    busyLabel_->setText(QStringLiteral("Looking for related files") + QString(busyStep_, QLatin1Char('.')));
  });
  uninstallButton_ = new TextImageButton(this);
  uninstallButton_->setGeometry(528, 518, 168, 46);
  // Starts disabled while nothing is ticked.
  uninstallButton_->setButtonEnabled(false);
  uninstallButton_->setImageFromFileNormalName("btn_main", "btn_main_press", "btn_main_press", "btn_main_disable");
  uninstallButton_->setTextWithName(QStringLiteral("Uninstall"), 16);
  connect(uninstallButton_, &QAbstractButton::clicked, this, [this] { uninstallAppButtonAction(); });
}

// The top-level window that holds this screen.
QWidget* UninstallViewController::mainWindow() const { return window(); }

void UninstallViewController::aboutButtonAction() {
  // The guide's page about this screen.
  const QString link = JXLinkUrl::GuidePage(QStringLiteral("uninstaller.html"));
  // An empty link opens nothing.
  if (!link.isEmpty() && services_.openUrl) services_.openUrl(QUrl(link));
}

bool UninstallViewController::eventFilter(QObject* watched, QEvent* event) {
  // Only key presses on the list are handled here. Everything else goes to QWidget's handling.
  if (watched != listViewTabel_ || event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  const auto* k = static_cast<QKeyEvent*>(event);
  // Other keys, and Space with a modifier, return false so the table handles them as usual.
  if (k->key() != Qt::Key_Space || k->modifiers() != Qt::NoModifier) return false;
  const QModelIndex current = listViewTabel_->currentIndex();
  // An auto-repeat is ignored, so holding Space toggles the row once. With no current row, nothing
  // happens.
  if (!k->isAutoRepeat() && current.isValid()) {
    shouldSelectRow(current.row());
    clickButtonAction(current);
    // Redrawn because the checkbox cells read the selection only when they are drawn.
    listViewTabel_->viewport()->update();
  }
  // A plain Space is always consumed, even when ignored, so the table never acts on it itself.
  return true;
}
