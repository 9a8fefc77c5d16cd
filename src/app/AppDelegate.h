#pragma once
#include "AboutViewController.h"
#include "MainWindowController.h"
#include "UpdateViewController.h"

#include <QFont>
#include <QObject>
#include <QPointer>
#include <memory>

class QMenu;
class SingleInstance;
class UnixSignals;
class UpdateCheck;

// Start-up, the one running copy, the application menu and the way out.
class AppDelegate : public QObject, public MainWDelegate {
  Q_OBJECT
 public:
  static constexpr const char* kBundleIdentifier = "org.zqorvelle.ZQOrvelle";

  explicit AppDelegate(ScreenFactory factory = defaultScreenFactory(), QObject* parent = nullptr);

  // The names the application goes by, set before the application object exists: "ZQ Orvelle"
  // (its settings' folder and its windows' class, which the menu entry's StartupWMClass names) and
  // the desktop file name "zq-orvelle", which ties its windows to the menu entry on Wayland.
  static void setApplicationIdentity();
  // Until the first frame is up: start-up makes and frees many pictures and buffers of a few hundred
  // kilobytes on several threads, and the allocator would map and unmap each on its own; every
  // unmapping stops the other threads' processors to flush their address translations, the
  // interface's thread among them. They come from the heap instead, which is not trimmed, until
  // memoryAfterFirstFrame() gives the allocator back its usual limits and returns what is free.
  // To be called before any thread starts.
  static void holdMemoryForStart();
  static void memoryAfterFirstFrame();
  ~AppDelegate() override;

  // Defaults and the interface fonts, written to the settings at every start.
  void awakeFromNib();
  // False when another copy runs: it was asked to come to the front and this one must end.
  bool applicationDidFinishLaunching();
  bool checkAppDuplicateAndBringToFrontWithBundle(const QString& bundleIdentifier);
  void toCheckUpdate();
  // Once the first frame is up (or a little later without one): memoryAfterFirstFrame(), then the
  // update check.
  void afterFirstFrame();
  bool applicationShouldHandleReopen();
  void miniWindowAction() override;
  void applicationWillTerminate();
  // Shows the main window again, in front (a second start, or the window coming back).
  void bringToFront();

  // The About and update dialogs, run modally in the dialog host. An update dialog asked for while
  // one of them is open (the check at start finding a release) opens once that one has closed;
  // a second update dialog is never stacked on the first.
  void aboutAction();
  void checkUpdateAction();
  void userGuideMenuAction();
  void supportCenterAction();
  void onlineHelp();
  void resetMacSetMenuAction();
  void exitApp();

  MainWindowController* mainWin() const { return mainWin_.get(); }
  QMenu* menu() const { return menu_; }
  bool isOpenMainWin() const { return isOpenMainWin_; }
  AboutViewController* aboutWC() const { return aboutWC_; }
  UpdateViewController* updateVC() const { return updateVC_; }
  QFont fontNormal() const { return fontNormal_; }
  QFont fontLight() const { return fontLight_; }
  QFont fontBold() const { return fontBold_; }

 private:
  void buildMenu();
  bool dialogOpen() const;
  void dialogClosed();
  ScreenFactory factory_;
  std::unique_ptr<MainWindowController> mainWin_;
  SingleInstance* instance_ = nullptr;
  UnixSignals* signals_ = nullptr;
  UpdateCheck* updateCheck_ = nullptr;
  QMenu* menu_ = nullptr;
  QPointer<AboutViewController> aboutWC_;
  QPointer<UpdateViewController> updateVC_;
  bool updateRequested_ = false;
  QFont fontNormal_, fontLight_, fontBold_;
  bool isOpenMainWin_ = false;
  bool terminated_ = false;
};
