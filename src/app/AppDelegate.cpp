#include "AppDelegate.h"

#include "AboutViewController.h"
#include "AppStyle.h"
#include "BaseWindow.h"
#include "CommUti.h"
#include "JXLinkUrl.h"
#include "PrerenderedText.h"
#include "SettingsPlist.h"
#include "SingleInstance.h"
#include "UnixSignals.h"
#include "UpdateCheck.h"
#include "UpdateViewController.h"
#include "UserDefaults.h"
#include "Workspace.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <malloc.h>

namespace {
// glibc's own defaults: 128 KiB for both, the mapping limit then moving up with what is freed.
constexpr int kDefaultThreshold = 128 * 1024;
bool g_memoryHeld = false;
}  // namespace

void AppDelegate::holdMemoryForStart() {
  g_memoryHeld = mallopt(M_MMAP_THRESHOLD, 64 << 20) == 1 && mallopt(M_TRIM_THRESHOLD, 256 << 20) == 1;
}

void AppDelegate::memoryAfterFirstFrame() {
  if (!g_memoryHeld) return;
  g_memoryHeld = false;
  mallopt(M_MMAP_THRESHOLD, kDefaultThreshold);
  mallopt(M_TRIM_THRESHOLD, kDefaultThreshold);
  malloc_trim(0);
}

void AppDelegate::setApplicationIdentity() {
  QCoreApplication::setOrganizationName(QStringLiteral("ZQ Orvelle"));
  QCoreApplication::setApplicationName(QStringLiteral("ZQ Orvelle"));
  QGuiApplication::setDesktopFileName(QStringLiteral("zq-orvelle"));
}

AppDelegate::AppDelegate(ScreenFactory factory, QObject* parent) : QObject(parent), factory_(std::move(factory)) {
  fontNormal_ = QFont(QStringLiteral("DejaVu Sans"));
  fontLight_ = QFont(QStringLiteral("DejaVu Sans"));
  fontLight_.setWeight(QFont::Light);
  fontBold_ = QFont(QStringLiteral("DejaVu Sans"));
  fontBold_.setWeight(QFont::Bold);
}

AppDelegate::~AppDelegate() {
  Workspace::setOpenFailureHandler({});
  SettingsPlist::setProblemListener({});
  applicationWillTerminate();
}

void AppDelegate::awakeFromNib() {
  if (UserDefaults::eraserTimes() == 0) UserDefaults::setEraserTimes(1);
  CommUti::writRegularFont(fontNormal_);
  CommUti::writLightFont(fontLight_);
  CommUti::writBoldFont(fontBold_);
}

bool AppDelegate::checkAppDuplicateAndBringToFrontWithBundle(const QString&) {
  if (!instance_) instance_ = new SingleInstance(this);
  if (instance_->acquire()) return false;
  if (instance_->refused()) {
    // The lock's folder is not ours alone: starting would trust what another user put there.
    const QString text = QStringLiteral("ZQ Orvelle does not start. %1").arg(instance_->error());
    std::fprintf(stderr, "%s\n", qPrintable(text));
    QMessageBox box(QMessageBox::Critical, QStringLiteral("ZQ Orvelle"), text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
    return true;
  }
  instance_->raiseRunningInstance();
  return true;
}

bool AppDelegate::applicationDidFinishLaunching() {
  if (checkAppDuplicateAndBringToFrontWithBundle(QString::fromLatin1(kBundleIdentifier))) return false;
  connect(instance_, &SingleInstance::raiseRequested, this, &AppDelegate::bringToFront);
  signals_ = new UnixSignals(this);
  connect(signals_, &UnixSignals::quitRequested, this, &AppDelegate::exitApp);

  if (!mainWin_) {
    // The faces of the first frame's words (the tools, the first screen, the menu's glyph).
    PrerenderedText::warmUp({CommUti::regularFont(13), CommUti::lightFont(13), CommUti::boldFont(17),
                             QApplication::font()});
    mainWin_ = std::make_unique<MainWindowController>(factory_);
    mainWin_->setDelegate(this);
    buildMenu();
    BaseWindow* w = mainWin_->window();
    if (QScreen* screen = QGuiApplication::primaryScreen())
      w->move(screen->availableGeometry().center() - w->rect().center());
    PrerenderedText::prepare(w);
    AppStyle::drawRingBeforeActivation(w);
    w->show();
    // A new window is shown on top; raising it anyway and asking for the keyboard each make the
    // display's answers (a notice of the new stacking, the keyboard's hand-over) that are handled
    // before the window's first expose, five round trips to the display in all. Asked for once the
    // first frame is up, they hold nothing back.
    connect(mainWin_.get(), &MainWindowController::firstFramePainted, w, [w] {
      w->raise();
      w->activateWindow();
    });
    isOpenMainWin_ = true;
    connect(w, &BaseWindow::windowWillClose, this, [] { QCoreApplication::exit(0); });
  }
  // A page that cannot be opened, and a settings file that cannot be used (once a run, whether met
  // at start or at a later write), are said over the window in a message of the window's look.
  const auto say = [window = QPointer<QWidget>(mainWin_->window())](const QString& text) {
    if (!window) return;
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("ZQ Orvelle"), text, QMessageBox::Ok, window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    box->open();
  };
  Workspace::setOpenFailureHandler(say);
  SettingsPlist::setProblemListener([this, say](const QString& words) {
    QMetaObject::invokeMethod(this, [say, words] { say(words); }, Qt::QueuedConnection);
  });
  // After the first frame: the check loads the network stack (TLS, proxy lookup), which the
  // window does not need. Should no frame come (no display to paint on), a little later anyway.
  connect(mainWin_.get(), &MainWindowController::firstFrameShown, this, &AppDelegate::afterFirstFrame);
  QTimer::singleShot(2000, this, &AppDelegate::afterFirstFrame);
  return true;
}

void AppDelegate::buildMenu() {
  menu_ = new QMenu(mainWin_->window());
  const auto add = [this](const QString& title, void (AppDelegate::*slot)(), const QKeySequence& keys = {}) {
    QAction* a = menu_->addAction(title);
    a->setShortcut(keys);
    a->setShortcutContext(Qt::ApplicationShortcut);
    connect(a, &QAction::triggered, this, slot);
    mainWin_->window()->addAction(a);
    return a;
  };
  add(QStringLiteral("About ZQ Orvelle"), &AppDelegate::aboutAction);
  add(QStringLiteral("Check for Updates\u2026"), &AppDelegate::checkUpdateAction);
  menu_->addSeparator();
  add(QStringLiteral("User Guide"), &AppDelegate::userGuideMenuAction, QKeySequence::HelpContents);
  add(QStringLiteral("Support Center"), &AppDelegate::supportCenterAction);
  add(QStringLiteral("Online Help"), &AppDelegate::onlineHelp);
  add(QStringLiteral("Before You Sell or Give Away Your Computer"), &AppDelegate::resetMacSetMenuAction);
  menu_->addSeparator();
  add(QStringLiteral("Quit ZQ Orvelle"), &AppDelegate::exitApp, QKeySequence(QStringLiteral("Ctrl+Q")));
  mainWin_->menuButton()->setMenu(menu_);
}

void AppDelegate::afterFirstFrame() {
  memoryAfterFirstFrame();
  toCheckUpdate();
}

void AppDelegate::toCheckUpdate() {
  if (updateCheck_) return;
  updateCheck_ = new UpdateCheck(this);
  // Queued: the dialog's modal run must not start inside the network's own callback.
  connect(updateCheck_, &UpdateCheck::updateAvailable, this, &AppDelegate::checkUpdateAction, Qt::QueuedConnection);
  updateCheck_->start();
}

namespace {
bool isShowing(const DialogViewController* dialog) {
  return dialog && !dialog->isDialogClosed() && dialog->superDelegate() && !dialog->superDelegate()->isClosed();
}
}  // namespace

bool AppDelegate::dialogOpen() const { return isShowing(aboutWC_) || isShowing(updateVC_); }

void AppDelegate::dialogClosed() {
  if (!updateRequested_) return;
  updateRequested_ = false;
  // After the closing dialog's own loop has ended.
  QTimer::singleShot(0, this, &AppDelegate::checkUpdateAction);
}

void AppDelegate::aboutAction() {
  if (dialogOpen()) return;
  aboutWC_ = new AboutViewController;
  connect(aboutWC_, &QObject::destroyed, this, &AppDelegate::dialogClosed);
  presentDialog(aboutWC_, mainWin_ ? mainWin_->window() : nullptr);
}

void AppDelegate::checkUpdateAction() {
  if (isShowing(updateVC_)) return;
  if (dialogOpen()) {
    updateRequested_ = true;
    return;
  }
  updateVC_ = new UpdateViewController;
  connect(updateVC_, &QObject::destroyed, this, &AppDelegate::dialogClosed);
  presentDialog(updateVC_, mainWin_ ? mainWin_->window() : nullptr);
}

void AppDelegate::userGuideMenuAction() { Workspace::openUrl(QUrl(JXLinkUrl::GetUrl(QStringLiteral("UserGuide")))); }
void AppDelegate::supportCenterAction() { Workspace::openUrl(QUrl(JXLinkUrl::GetUrl(QStringLiteral("SupportTeam")))); }
void AppDelegate::onlineHelp() { Workspace::openUrl(QUrl(JXLinkUrl::GetUrl(QStringLiteral("OnlineHelp")))); }
void AppDelegate::resetMacSetMenuAction() {
  Workspace::openUrl(QUrl(QStringLiteral("https://wiki.archlinux.org/title/Securely_wipe_disk")));
}

void AppDelegate::exitApp() {
  if (mainWin_) mainWin_->removeFolderInWipeVolumes();
  terminated_ = true;
  QCoreApplication::exit(0);
}

void AppDelegate::miniWindowAction() { isOpenMainWin_ = false; }

bool AppDelegate::applicationShouldHandleReopen() {
  if (!mainWin_) return true;
  if (isOpenMainWin_)
    mainWin_->window()->hide();
  else
    bringToFront();
  isOpenMainWin_ = !isOpenMainWin_;
  return true;
}

void AppDelegate::bringToFront() {
  if (!mainWin_) return;
  BaseWindow* w = mainWin_->window();
  w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
  w->showNormal();
  w->raise();
  w->activateWindow();
  isOpenMainWin_ = true;
}

void AppDelegate::applicationWillTerminate() {
  if (!terminated_ && mainWin_) mainWin_->removeFolderInWipeVolumes();
  terminated_ = true;
  if (mainWin_) mainWin_->window()->hide();
}
