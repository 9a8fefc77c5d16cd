#include "MainWindowController.h"

#include "BaseWindow.h"
#include "Color.h"
#include "CommUti.h"
#include "FocusChain.h"
#include "Images.h"
#include "MainLeftBgView.h"

#include "DiskCopyViewController.h"
#include "DuplicateViewController.h"
#include "Ext4ReservePool.h"
#include "FileEraserViewController.h"
#include "FreeSpaceFill.h"
#include "InternetViewController.h"
#include "RepairDiskViewController.h"
#include "UninstallViewController.h"
#include "WipeDiskViewController.h"

#include <QEvent>
#include <QLabel>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>

namespace {

template <typename T>
T* fill(QWidget* container) {
  auto* screen = new T(container);
  screen->setGeometry(container->rect());
  return screen;
}

struct ToolButtonSpec {
  const char* title;
  const char* icon;
  int macY;  // from the bottom of the sidebar
};

// Tags 0–8 in order; three groups, 36 points apart within a group and 82 between groups.
const ToolButtonSpec kTools[9] = {
    {"Erase Files", "ic_ashredder", 495},     {"Erase Hard Drive", "ic_wipe_hdd", 459},
    {"Erase Free Space", "ic_wipe_free", 423}, {"Disk Format", "ic_format", 341},
    {"Disk Tool", "ic_manage", 305},          {"Disk Copy", "ic_diskcopy", 269},
    {"Uninstaller", "ic_uninstall", 187},     {"Browser Cleaner", "ic_internet", 151},
    {"Duplicate Finder", "ic_duplicate", 115},
};

constexpr QSize kLogoSize(28, 28);

const QColor kMenuGlyph(0x9a, 0x9f, 0xb0);
constexpr int kMenuGlyphPixels = 18;

// The ≡ button: no frame, no menu arrow, even when pointed at or pressed. That look is a style
// sheet, and a style sheet on a widget has it polished through a style of its own, so it is set
// once the first frame is up; until then the palette, the font and a paint without the arrow give
// the same picture.
class MenuButton : public QToolButton {
 public:
  using QToolButton::QToolButton;

 protected:
  void paintEvent(QPaintEvent*) override {
    QStylePainter p(this);
    QStyleOptionToolButton opt;
    initStyleOption(&opt);
    opt.features &= ~QStyleOptionToolButton::HasMenu;
    p.drawComplexControl(QStyle::CC_ToolButton, opt);
  }
};

}  // namespace

ScreenFactory defaultScreenFactory(Sweep sweep) {
  return [sweep](const QVector<QWidget*>& c, MainWindowSuperDelegate* super) {
    MainScreens s;
    auto* eraser = new FileEraserViewController(c[0], FileEraserViewController::Build::ShownFirst);
    eraser->setGeometry(c[0]->rect());
    eraser->setSuperDelegate(super);
    s.fileEraser = eraser;
    // The first frame shows the shredder only: the other screens, and the volume queries they and
    // the leftover-fill sweep make, come after it.
    s.makeOthers = [c, super, eraser, sweep](MainScreens& others) {
      eraser->finishBuilding();
      // A fill killed mid-run leaves its folder keeping a volume nearly full, and an ext4
      // volume's reserved pool emptied; both are set right at start, off the interface's thread.
      // A fill still running elsewhere holds its folder and is passed over.
      if (sweep == Sweep::Run) {
        QThreadPool::globalInstance()->start([] {
          Ext4ReservePool::restoreRecorded();
          FreeSpaceFill::clearLeftovers(MountTable::current());
        });
      }
      auto* wipe = fill<WipeDiskViewController>(c[1]);
      wipe->setSuperDelegate(super);
      auto* repair = fill<RepairDiskViewController>(c[2]);
      repair->setSuperDelegate(super);
      others.wipeDisk = wipe;
      others.wipeOps = wipe;
      others.repairDisk = repair;
      others.repairOps = repair;
      auto* uninstall = fill<UninstallViewController>(c[3]);
      uninstall->setSuperDelegate(super);
      others.uninstall = uninstall;
      others.internet = fill<InternetViewController>(c[4]);
      others.diskCopy = fill<DiskCopyViewController>(c[5]);
      others.duplicate = fill<DuplicateViewController>(c[6]);
    };
    return s;
  };
}

void MainWindowController::prefetchFirstFrameArtwork() {
  // In the order the window is built: the logo, the first screen, the tools (the first one
  // selected), then the selection.
  QList<std::pair<QString, QSize>> art{{QStringLiteral("app_logo"), kLogoSize}};
  art += FileEraserViewController::shownFirstArtwork();
  art.append({QString::fromLatin1(kTools[0].icon) + "_sel", CustemTypeButtonView::kIconSize});
  for (int tag = 1; tag < 9; ++tag) art.append({QString::fromLatin1(kTools[tag].icon), CustemTypeButtonView::kIconSize});
  art.append({QStringLiteral("tabon"), CustemTypeButtonView::kSelectionSize});
  Images::prefetch(art);
}

MainWindowController::MainWindowController(ScreenFactory factory, QObject* parent) : QObject(parent) {
  window_ = new BaseWindow(QSize(kWidth, kHeight));
  window_->setWindowTitle(QStringLiteral("ZQ Orvelle"));
  QWidget* content = window_->contentView();

  leftView_ = new MainLeftBgView(content);
  leftView_->setGeometry(0, 0, kSidebarWidth, kHeight);
  // Tab reads the sidebar first, then the screen, then the title row's buttons.
  leftView_->setProperty(FocusChain::kGroup, 0);

  auto* logo = new QLabel(leftView_);
  logo->setGeometry(QRect(QPoint(24, 44), kLogoSize));
  logo->setPixmap(Images::pixmap(QStringLiteral("app_logo"), kLogoSize));
  nameLabel_ = new QLabel(leftView_);
  nameLabel_->setGeometry(60, 44, 130, 28);
  nameLabel_->setTextFormat(Qt::PlainText);
  nameLabel_->setText(QStringLiteral("ZQ Orvelle"));
  nameLabel_->setFont(CommUti::boldFont(17));
  QPalette namePal = nameLabel_->palette();
  namePal.setColor(QPalette::WindowText, Qt::white);
  nameLabel_->setPalette(namePal);

  auto* topBar = new QWidget(content);
  topBar->setGeometry(kSidebarWidth, 0, kWidth - kSidebarWidth, kTopBar);
  topBar->setAutoFillBackground(true);
  QPalette pal = topBar->palette();
  pal.setColor(QPalette::Window, getColor(29, 29, 42, 1));
  topBar->setPalette(pal);
  topBar->setProperty(FocusChain::kGroup, 2);
  menuButton_ = new MenuButton(topBar);
  menuButton_->setGeometry(topBar->width() - 40, 8, 28, 24);
  menuButton_->setText(QStringLiteral("\u2261"));
  menuButton_->setToolTip(QStringLiteral("Menu"));
  menuButton_->setAccessibleName(QStringLiteral("Menu"));
  menuButton_->setAutoRaise(true);
  menuButton_->setPopupMode(QToolButton::InstantPopup);
  QPalette menuPal = menuButton_->palette();
  menuPal.setColor(QPalette::ButtonText, kMenuGlyph);
  menuButton_->setPalette(menuPal);
  QFont menuFont = menuButton_->font();
  menuFont.setPixelSize(kMenuGlyphPixels);
  menuButton_->setFont(menuFont);

  tabBarView_ = new TabBarView(content);
  tabBarView_->setGeometry(14, 14, 50, 16);
  tabBarView_->setDelegate(this);
  tabBarView_->setMiniButtonAction(true);

  rightView_ = new QWidget(content);
  rightView_->setGeometry(kSidebarWidth, kTopBar, kWidth - kSidebarWidth, kHeight - kTopBar);

  // Containers in display-index order: shredder, wipe, format, disk copy, uninstaller, browser
  // cleaner, duplicate finder. Only the first is in view at start.
  for (int i = 0; i < 7; ++i) {
    auto* c = new QWidget(rightView_);
    c->setGeometry(0, i == 0 ? 0 : -rightView_->height(), rightView_->width(), rightView_->height());
    // A screen out of view is hidden, so that neither Tab nor the arrow keys reach it.
    if (i != 0) c->hide();
    allBaseViewArr_.append(c);
  }
  const QVector<QWidget*>& d = allBaseViewArr_;
  screens_ = factory({d[0], d[1], d[2], d[4], d[5], d[3], d[6]}, this);

  addTypeButton();
  // The keyboard starts on the first tool.
  allTypeButArr_[0]->setFocus(Qt::OtherFocusReason);
  window_->installEventFilter(this);
}

bool MainWindowController::eventFilter(QObject* watched, QEvent* event) {
  if (watched != window_ || settled_) return QObject::eventFilter(watched, event);
  // The window becomes active a little after its first frame, when the display answers its request
  // for the keyboard; the focused tool then draws its ring. Work queued at the first paint would run
  // before that answer is handled and hold the ring back, so it waits for the redraw the activation
  // brings (sent to the window as an update request), or for a while when no activation comes.
  switch (event->type()) {
    case QEvent::Paint:
      if (painted_) break;
      painted_ = true;
      // Queued: the frame is handed to the display when this paint ends.
      QMetaObject::invokeMethod(this, &MainWindowController::firstFramePainted, Qt::QueuedConnection);
      if (window_->isActiveWindow())
        settle();
      else
        QTimer::singleShot(kActivationWaitMs, this, &MainWindowController::settle);
      break;
    case QEvent::WindowActivate:
      awaitingRedraw_ = painted_;
      break;
    case QEvent::UpdateRequest:
      if (awaitingRedraw_) settle();
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

void MainWindowController::settle() {
  if (settled_) return;
  settled_ = true;
  window_->removeEventFilter(this);
  // Once this frame is on the screen. The icon is for the window manager, not the frame: made
  // from the artwork at four sizes, it would only hold the frame back.
  QMetaObject::invokeMethod(
      this,
      [this] {
        window_->setWindowIcon(Images::icon(QStringLiteral("app_logo")));
        menuButton_->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; font-size: %2px; }"
                                                  "QToolButton::menu-indicator { image: none; }")
                                       .arg(kMenuGlyph.name())
                                       .arg(kMenuGlyphPixels));
        makeOtherScreens();
        Q_EMIT firstFrameShown();
      },
      Qt::QueuedConnection);
}

void MainWindowController::makeOtherScreens() {
  if (!screens_.makeOthers) return;
  const auto make = std::move(screens_.makeOthers);
  screens_.makeOthers = nullptr;
  make(screens_);
  // Made after the window was shown, a screen is not shown with it.
  for (QWidget* w : {screens_.wipeDisk, screens_.repairDisk, screens_.uninstall, screens_.internet, screens_.diskCopy,
                     screens_.duplicate})
    if (w) w->show();
}

MainWindowController::~MainWindowController() { delete window_; }

void MainWindowController::addTypeButton() {
  allTypeButArr_.clear();
  for (int tag = 0; tag < 9; ++tag) {
    const QString icon = QString::fromLatin1(kTools[tag].icon);
    allTypeButArr_.append(
        createTypeButton(QString::fromLatin1(kTools[tag].title), icon, icon + "_sel", tag, kTools[tag].macY));
  }
  allTypeButArr_[0]->buttonClick(true);
  for (auto* b : allTypeButArr_) b->update();
}

CustemTypeButtonView* MainWindowController::createTypeButton(const QString& name, const QString& icon,
                                                             const QString& selIcon, int tag, int macY) {
  auto* b = new CustemTypeButtonView(leftView_);
  constexpr int kButtonHeight = 28;
  b->setGeometry(0, leftView_->height() - macY - kButtonHeight, 184, kButtonHeight);
  b->iconImage = icon;
  b->sleIconImage = selIcon;
  b->delegate = this;
  b->nameStr = name;
  b->butTag = tag;
  // The first tool is made selected, so that its look is in the first frame, not a second paint.
  b->buttonClick(tag == 0);
  b->loadView();
  return b;
}

int MainWindowController::displayIndexForTag(int tag) {
  static const int map[9] = {0, 1, 1, 2, 2, 3, 4, 5, 6};
  return tag >= 0 && tag < 9 ? map[tag] : 0;
}

bool MainWindowController::isSliding() const {
  return animation_ && animation_->state() == QAbstractAnimation::Running;
}

void MainWindowController::mouseClickAction(int tag) {
  if (tag == indexSelectView_ || tag < 0 || tag > 8) return;
  // One slide at a time, so that exactly one screen ends in view.
  if (isSliding()) return;
  for (int i = 0; i < allTypeButArr_.size(); ++i) {
    allTypeButArr_[i]->buttonClick(i == tag);
    allTypeButArr_[i]->update();
  }
  makeOtherScreens();
  const int current = indexSelectView_;
  if (tag == 1 || tag == 2) {
    if (current != 1 && current != 2 && screens_.wipeOps) screens_.wipeOps->getallVolumes();
    if (screens_.wipeOps) screens_.wipeOps->changeFormatOrFreeSpaceView(tag);
    if (current == 3 - tag) {
      indexSelectView_ = tag;
      keyboardToScreen(allBaseViewArr_[displayIndexForTag(tag)]);
      return;
    }
  } else if (tag == 3 || tag == 4) {
    if (screens_.repairOps) {
      screens_.repairOps->getallVolumes();
      screens_.repairOps->setIsFormatOrRename(tag == 3);
    }
    if (current == 7 - tag) {
      indexSelectView_ = tag;
      keyboardToScreen(allBaseViewArr_[displayIndexForTag(tag)]);
      return;
    }
  }
  slide(allBaseViewArr_[displayIndexForTag(current)], allBaseViewArr_[displayIndexForTag(tag)]);
  indexSelectView_ = tag;
}

void MainWindowController::slide(QWidget* outgoing, QWidget* incoming) {
  const int h = rightView_->height();
  incoming->move(0, -h);
  incoming->show();
  auto* group = new QParallelAnimationGroup(this);
  auto* out = new QPropertyAnimation(outgoing, "pos", group);
  out->setDuration(kSlideMs);
  out->setEasingCurve(QEasingCurve::InQuad);
  out->setEndValue(QPoint(0, h));
  auto* in = new QPropertyAnimation(incoming, "pos", group);
  in->setDuration(kSlideMs);
  in->setEasingCurve(QEasingCurve::InQuad);
  in->setEndValue(QPoint(0, 0));
  group->addAnimation(out);
  group->addAnimation(in);
  animation_ = group;
  // The keyboard follows the slide: the incoming screen takes it on its first control, and the
  // outgoing one leaves the focus chain. A window no control of which has the keyboard (used by
  // the mouse alone) gets no ring drawn on the new screen.
  connect(group, &QAbstractAnimation::finished, this, [this, outgoing, incoming] {
    keyboardToScreen(incoming);
    outgoing->hide();
  });
  group->start(QAbstractAnimation::DeleteWhenStopped);
}

void MainWindowController::keyboardToScreen(QWidget* screen) {
  QWidget* first = window_->focusWidget() ? FocusChain::firstStop(screen) : nullptr;
  if (first) first->setFocus(Qt::OtherFocusReason);
}

void MainWindowController::canChangeType(bool enabled) {
  for (auto* b : allTypeButArr_) {
    b->setButtonEnden(enabled);
    b->update();
  }
}

void MainWindowController::closeWindowAction() { removeFolderInWipeVolumes(); }

void MainWindowController::miniWindowAction() {
  if (delegate_) delegate_->miniWindowAction();
}

void MainWindowController::removeFolderInWipeVolumes() {
  if (screens_.wipeOps) screens_.wipeOps->endAppRemoveFolder();
}
