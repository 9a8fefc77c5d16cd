/*
 * Lays out the erase screen in two states: an empty drop area, and a list that slides in from the
 * right. Three title buttons sit over both states, and two panels (erasure level and history)
 * slide in over everything. Desktop actions go through the replaceable services_ table, and every
 * move goes through slide(), which acts at once when slideMs_ is zero or less. The list half can
 * be built late: finishBuilding is guarded, so each path that needs the list calls it first. Panel
 * and dialog controllers are rebuilt on each open and tracked by QPointer members, which go null
 * once Qt deletes them.
 */
#include "FileEraserViewController.h"

#include "Color.h"
#include "CommUti.h"
#include "FileEraserFailViewController.h"
#include "FileEraserListModel.h"
#include "FileEraserSuccessViewController.h"
#include "ImageAndTextCell.h"
#include "Images.h"
#include "JXLinkUrl.h"
#include "ListImageCell.h"
#include "MAAttachedWindow.h"
#include "LeftOutViewController.h"
#include "NTFSViewController.h"
#include "PanelLook.h"
#include "PublicUtilities.h"
#include "RightBgView.h"
#include "TCImageButton.h"
#include "TextImageButton.h"
#include "Workspace.h"

#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPropertyAnimation>

namespace {
// The screen's fixed size; listView_ is built one width to the right, so it starts off screen.
constexpr int kWidth = 720;
constexpr int kHeight = 600;
// Where the sliding panels rest when put away: just off the screen's right edge.
constexpr int kPanelOut = 784;
// Shared by the art label and shownFirstArtwork, so the listed size matches the drawn size.
constexpr QSize kDropArt(120, 120);
}  // namespace

QList<std::pair<QString, QSize>> FileEraserViewController::shownFirstArtwork() {
  // The title icons are drawn at their own size; the history one shows either picture.
  QList<std::pair<QString, QSize>> art{{QStringLiteral("ic_drop_files"), kDropArt}};
  for (const char* icon : {"ic_setting", "ic_nohistory", "ic_history", "ic_help"})
    art.append({QString::fromLatin1(icon), QSize()});
  return art;
}

FileEraserViewController::FileEraserViewController(QWidget* parent, Build build) : QWidget(parent) {
  resize(kWidth, kHeight);
  services_.openFile = [](const QString& p) { return Workspace::openFile(p); };
  services_.revealFile = [](const QString& p) { return Workspace::revealFile(p); };
  services_.openUrl = [](const QUrl& u) { return Workspace::openUrl(u); };
  // The box is modal and shows its text as plain text, so characters in a path are not read as
  // markup.
  services_.alert = [this](const QString& text) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("ZQ Orvelle"), text, QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
  };
  // Order matters: the top buttons are made after the main view so they stack above it, and the
  // panels are made after both so they cover the buttons when slid in.
  buildMainView();
  buildTopButtons();

  setEraserLevelView_ = new QWidget(this);
  setEraserLevelView_->setGeometry(kPanelOut, 0, kWidth, kHeight);
  setEraserLevelView_->hide();
  historyView_ = new QWidget(this);
  historyView_->setGeometry(kPanelOut, 0, kWidth, kHeight);
  historyView_->hide();

  eraserTimer_.setInterval(1000);
  connect(&eraserTimer_, &QTimer::timeout, this, [this] { showProgressValue(); });
  // Needs historyButton_, so it runs only after buildTopButtons.
  changeHistoryButtonState();
  if (build == Build::Whole) finishBuilding();
}

void FileEraserViewController::finishBuilding() {
  // Runs once; later calls from the owner, showListState or showEmptyState return here.
  if (listView_) return;
  buildListView();
  changeSelectAllButtonState();
}

FileEraserViewController::~FileEraserViewController() {
  // The engine reports through queued calls to this screen: end it before the screen goes.
  if (removeFileAndFolder_) removeFileAndFolder_->setDelegate(nullptr);
  removeFileAndFolder_.reset();
}

void FileEraserViewController::buildMainView() {
  mainView_ = new RightBgView(this);
  mainView_->setGeometry(0, 0, kWidth, kHeight);
  drayView_ = new DragView(mainView_);
  drayView_->setGeometry(0, 0, kWidth, kHeight);
  drayView_->setDelegate(this);
  drayView_->setIsHightView(true);
  // The title and the labels below let mouse events through, so drops and clicks over them reach
  // drayView_.
  PanelLook::screenTitle(drayView_, QStringLiteral("Erase Files"))->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* art = new QLabel(drayView_);
  art->setPixmap(Images::pixmap(QStringLiteral("ic_drop_files"), kDropArt));
  // Centred: (720 − 120) / 2 = 300.
  art->setGeometry((kWidth - kDropArt.width()) / 2, 128, kDropArt.width(), kDropArt.height());
  art->setAttribute(Qt::WA_TransparentForMouseEvents);
  QLabel* title = PanelLook::label(drayView_, QStringLiteral("Drag files and folders here"), CommUti::regularFont(20),
                                   PanelLook::white(), QRect(0, 276, kWidth, 30), Qt::AlignCenter);
  title->setAttribute(Qt::WA_TransparentForMouseEvents);
  QLabel* node = PanelLook::label(drayView_,
                                  QStringLiteral("Or click Add to choose them. Erased items can never be recovered."),
                                  CommUti::lightFont(13), PanelLook::grey(), QRect(0, 312, kWidth, 20), Qt::AlignCenter);
  node->setAttribute(Qt::WA_TransparentForMouseEvents);
  mainAddButton_ = PanelLook::mainButton(drayView_, QStringLiteral("Add"), QRect((kWidth - 180) / 2, 370, 180, 46));
  connect(mainAddButton_, &QAbstractButton::clicked, this, [this] { selectFileButtonAction(mainAddButton_); });
}

void FileEraserViewController::buildListView() {
  listView_ = new RightBgView(this);
  listView_->setGeometry(kWidth, 0, kWidth, kHeight);
  listView_->hide();
  PanelLook::screenTitle(listView_, QStringLiteral("Erase Files"));
  // The drop target stands behind the list: drops on the list land on it.
  listDragView_ = new DragView(listView_);
  // Starts 56 px down, under the title, and ends at y 500, above the bottom controls at 518 to
  // 564.
  listDragView_->setGeometry(0, 56, kWidth, 444);
  listDragView_->setDelegate(this);
  listDragView_->setIsHightView(false);
  valueTableView_ = new CustomTableView(listDragView_);
  valueTableView_->setGeometry(12, 0, 696, 444);
  model_ = new FileEraserListModel(this);
  valueTableView_->setModel(model_);
  valueTableView_->setupHeaderCell();
  valueTableView_->setListDelegate(this);
  valueTableView_->setMouseTracking(true);
  valueTableView_->verticalHeader()->setDefaultSectionSize(40);
  // These widths add up to 696, the table's width, so the header fills it; the last column still
  // stretches to take any width left.
  const int widths[FileEraserListModel::kColumnCount] = {44, 176, 250, 100, 90, 36};
  for (int c = 0; c < FileEraserListModel::kColumnCount; ++c) valueTableView_->setColumnWidth(c, widths[c]);
  valueTableView_->horizontalHeader()->setStretchLastSection(true);

  // One image cell serves both the tick column and the search column, reading kImageRole.
  auto* imageCell = new ListImageCell(FileEraserListModel::kImageRole, valueTableView_);
  valueTableView_->setItemDelegateForColumn(FileEraserListModel::kCheckBox, imageCell);
  valueTableView_->setItemDelegateForColumn(FileEraserListModel::kSearch, imageCell);
  struct TextColumn {
    int column;
    int width;
    QColor color;
  };
  for (const TextColumn& tc : {TextColumn{FileEraserListModel::kName, 170, getColor(255, 255, 255, 1)},
                               TextColumn{FileEraserListModel::kPath, 240, getColor(114, 118, 135, 1)},
                               TextColumn{FileEraserListModel::kSize, 100, getColor(114, 118, 135, 1)},
                               TextColumn{FileEraserListModel::kType, 90, getColor(114, 118, 135, 1)}}) {
    auto* cell = new ImageAndTextCell(valueTableView_);
    // tc is captured by value because the loop's temporary list is gone by the time cells are
    // drawn.
    cell->setWillDisplayCell([tc](ImageAndTextCell& c, const QModelIndex& i) {
      const QIcon icon = i.data(Qt::DecorationRole).value<QIcon>();
      // Only the name column shows the item's icon, at 24 × 24. Every other case sets an empty
      // pixmap, so an image set for one row does not carry over to the next row drawn.
      c.setImage(tc.column == FileEraserListModel::kName && !icon.isNull() ? icon.pixmap(24, 24) : QPixmap());
      // The width passed is a few pixels under the column's width (170 of 176, 240 of 250).
      c.setTitle(i.data(FileEraserListModel::kTitleRole).toString(), 13, tc.width);
      c.setColor(tc.color);
    });
    valueTableView_->setItemDelegateForColumn(tc.column, cell);
  }
  connect(valueTableView_, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
    // Any click marks the row; clicks in the tick and search columns also act on it.
    valueTableView_->setSelectNum(index.row());
    if (index.column() == FileEraserListModel::kCheckBox) selectListButton(index.row());
    if (index.column() == FileEraserListModel::kSearch) openFileButton();
  });

  // The tick-all box sits in the list's header.
  selectAllButton_ = new TCImageButton(valueTableView_->horizontalHeader());
  // Placed 16 px into the header, inside the 44 px tick column.
  selectAllButton_->setGeometry(16, 6, 16, 16);
  selectAllButton_->setToolTip(QStringLiteral("Tick all"));
  selectAllButton_->setButtonEnabled(true);
  selectAllButton_->setImageFromFileNormalName("checkbox_yes", "checkbox_yes", "checkbox_yes", "checkbox_yes");
  connect(selectAllButton_, &QAbstractButton::clicked, this, [this] { setAllSelectOrNoSelect(); });

  sortButton_ = PanelLook::titleIconButton(listView_, QStringLiteral("sortby"), 3, QStringLiteral("Sort by"));
  sortButton_->setImageFromFileNormalName("sortby", "sortby_press", "sortby_hover", "sortby");
  connect(sortButton_, &QAbstractButton::clicked, this, [this] { sortButtonAction(); });

  emptyButton_ = PanelLook::iconButton(listView_, QStringLiteral("btn_empty"), QRect(24, 530, 24, 24));
  emptyButton_->setToolTip(QStringLiteral("Empty the list"));
  connect(emptyButton_, &QAbstractButton::clicked, this, [this] { emptyListButtonAction(); });
  listAddButton_ = PanelLook::iconButton(listView_, QStringLiteral("btn_add"), QRect(60, 530, 24, 24));
  listAddButton_->setImageFromFileNormalName("btn_add", "btn_add_hover", "btn_add_hover", "btn_add_normal");
  listAddButton_->setToolTip(QStringLiteral("Add more"));
  connect(listAddButton_, &QAbstractButton::clicked, this, [this] { selectFileButtonAction(listAddButton_); });
  selectCountLabel_ = PanelLook::label(listView_, QString(), CommUti::lightFont(14), PanelLook::white(),
                                       QRect(200, 530, 300, 24), Qt::AlignRight | Qt::AlignVCenter);
  selectCountLabel_->setTextFormat(Qt::RichText);
  eraserFileButton_ = PanelLook::mainButton(listView_, QStringLiteral("Erase Now"), QRect(528, 518, 168, 46));
  connect(eraserFileButton_, &QAbstractButton::clicked, this, [this] { eraserNowButtonAction(); });
}

void FileEraserViewController::buildTopButtons() {
  // Over both states; the panels slide in above them.
  setButton_ = PanelLook::titleIconButton(this, QStringLiteral("ic_setting"), 2, QStringLiteral("Erasure Level"));
  historyButton_ =
      PanelLook::titleIconButton(this, QStringLiteral("ic_nohistory"), 1, QStringLiteral("Erasure History"));
  helpButton_ = PanelLook::titleIconButton(this, QStringLiteral("ic_help"), 0, QStringLiteral("Help"));
  connect(setButton_, &QAbstractButton::clicked, this, [this] { setButtonAction(); });
  connect(historyButton_, &QAbstractButton::clicked, this, [this] { historyButtonAction(); });
  connect(helpButton_, &QAbstractButton::clicked, this, [this] { aboutButtonAction(); });
}

// The top-level window, used as the parent of presented dialogs.
QWidget* FileEraserViewController::mainWindow() const { return window(); }

void FileEraserViewController::slide(QWidget* view, const QPoint& to, std::function<void()> done) {
  // With no duration, the move and the callback both happen before slide returns.
  if (slideMs_ <= 0) {
    view->move(to);
    if (done) done();
    return;
  }
  // The animation is a child of the view and deletes itself when stopped; done is connected with
  // this as context, so it is dropped if the screen is destroyed first.
  auto* a = new QPropertyAnimation(view, "pos", view);
  a->setDuration(slideMs_);
  a->setEndValue(to);
  if (done) connect(a, &QAbstractAnimation::finished, this, std::move(done));
  a->start(QAbstractAnimation::DeleteWhenStopped);
}

void FileEraserViewController::showListState() {
  finishBuilding();
  listShown_ = true;
  listView_->show();
  // Stacking order after these calls is list, then title buttons, then the two panels, so an open
  // panel still covers everything.
  listView_->raise();
  setButton_->raise();
  historyButton_->raise();
  helpButton_->raise();
  setEraserLevelView_->raise();
  historyView_->raise();
  slide(listView_, QPoint(0, 0), [this] {
    // The check matters when showEmptyState runs before this slide ends: without it, the main view
    // would be hidden under an empty screen.
    if (listShown_) mainView_->hide();
  });
}

void FileEraserViewController::showEmptyState() {
  finishBuilding();
  listShown_ = false;
  mainView_->show();
  // Parks the list 10 px past the right edge; it is hidden only if the list state was not entered
  // again meanwhile.
  slide(listView_, QPoint(kWidth + 10, 0), [this] {
    if (!listShown_) listView_->hide();
  });
}

void FileEraserViewController::changeHistoryButtonState() {
  historyButton_->setButtonEnabled(true);
  // A stored value that reads as a non-zero number picks the ic_history set; missing or
  // non-numeric text reads as 0 and picks ic_nohistory.
  const QString base = PublicUtilities::getUpDataHistoryStr(QStringLiteral("WipeFileHistory")).toInt() != 0
                           ? QStringLiteral("ic_history")
                           : QStringLiteral("ic_nohistory");
  // Image names are the base plus _press, _hover or _disable, for example ic_history_hover.
  historyButton_->setImageFromFileNormalName(base, base + "_press", base + "_hover", base + "_disable");
}

void FileEraserViewController::setButtonAction() {
  // Makes a fresh panel each time; the old one is deleted later, and the QPointer clears itself
  // then.
  if (setEraserLevelVC_) setEraserLevelVC_->deleteLater();
  auto* vc = new SetEraserLevelVC(setEraserLevelView_);
  vc->setDelegate(this);
  setEraserLevelVC_ = vc;
  slideInPanel(setEraserLevelView_, vc);
  vc->setEraserLevelSelect();
}

void FileEraserViewController::closeSetEraserLevelView() {
  // Hidden once off screen, so it takes no input there.
  slide(setEraserLevelView_, QPoint(kPanelOut, 0), [this] { setEraserLevelView_->hide(); });
}

void FileEraserViewController::historyButtonAction() {
  // Opening the history clears the flag, so the button goes back to the ic_nohistory images until
  // the flag is set again.
  PublicUtilities::writeUpDataHistoryStr(QStringLiteral("WipeFileHistory"), QStringLiteral("0"));
  changeHistoryButtonState();
  if (historyVC_) historyVC_->deleteLater();
  auto* vc = new HistoryViewController(historyView_);
  vc->setDelegate(this);
  // The type is set before getEraserHistory so the load can use it.
  vc->setTypeStr(QStringLiteral("WipeFile"));
  historyVC_ = vc;
  slideInPanel(historyView_, vc);
  vc->getEraserHistory();
}

void FileEraserViewController::slideInPanel(QWidget* container, QWidget* panel) {
  // The panel fills its container, 720 × 600.
  panel->setGeometry(container->rect());
  panel->show();
  container->show();
  container->raise();
  // Starting from kPanelOut each time means a panel whose close slide was cut short still slides
  // in from the right edge.
  container->move(kPanelOut, 0);
  slide(container, QPoint(0, 0));
}

void FileEraserViewController::closeHistoryView() {
  slide(historyView_, QPoint(kPanelOut, 0), [this] { historyView_->hide(); });
}

void FileEraserViewController::aboutButtonAction() {
  // The guide's page about this screen.
  const QString link = JXLinkUrl::GuidePage(QStringLiteral("erase-files.html"));
  // An empty link opens nothing.
  if (!link.isEmpty()) services_.openUrl(QUrl(link));
}

void FileEraserViewController::showLeftOutWindow(const QStringList& lines) {
  // Only one left-out dialog is kept: the previous one is closed before the new one is presented.
  if (leftOutVC_) leftOutVC_->closeDialog();
  auto* vc = new LeftOutViewController;
  vc->setItems(lines);
  leftOutVC_ = vc;
  presentDialog(vc, mainWindow());
}

void FileEraserViewController::showNTFSWindow() {
  auto* vc = new NTFSViewController;
  // Each call presents a new dialog, and ntfsVC_ tracks only the latest.
  ntfsVC_ = vc;
  presentDialog(vc, mainWindow());
}
