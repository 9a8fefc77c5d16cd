#pragma once
#include "CustemTypeButtonView.h"
#include "ScreenContracts.h"
#include "TabBarView.h"

#include <QObject>
#include <QPointer>
#include <QVector>
#include <functional>

class BaseWindow;
class MainLeftBgView;
class QLabel;
class QParallelAnimationGroup;
class QToolButton;

// Told by the main window when the user minimises it.
class MainWDelegate {
 public:
  virtual ~MainWDelegate() = default;
  virtual void miniWindowAction() = 0;
};

// The seven screens, made by the main window at start. Tests give their own.
struct MainScreens {
  // A factory may make only the screen in view at start (the shredder's) and leave the other six
  // to this, which the main window calls once, after its first frame or as soon as one is needed.
  std::function<void(MainScreens&)> makeOthers;
  QWidget* fileEraser = nullptr;
  QWidget* wipeDisk = nullptr;
  QWidget* repairDisk = nullptr;
  QWidget* uninstall = nullptr;
  QWidget* internet = nullptr;
  QWidget* diskCopy = nullptr;
  QWidget* duplicate = nullptr;
  WipeScreenOps* wipeOps = nullptr;
  RepairScreenOps* repairOps = nullptr;
};
// Makes the screens inside their containers, in the order shredder, wipe, format, uninstaller,
// browser cleaner, disk copy, duplicate finder; the super delegate goes to the screens that lock
// the sidebar.
using ScreenFactory = std::function<MainScreens(const QVector<QWidget*>& containers, MainWindowSuperDelegate*)>;
// The program's screens. At start they set right what a killed free-space fill left on any
// volume; tests that show the real screens leave other people's volumes alone (Sweep::Skip).
enum class Sweep { Run, Skip };
ScreenFactory defaultScreenFactory(Sweep sweep = Sweep::Run);

// The one window: sidebar of nine tools on the left, seven screen containers on the right.
class MainWindowController : public QObject,
                             public CustemTypeButtonViewDelegate,
                             public TabBarVDelegate,
                             public MainWindowSuperDelegate {
  Q_OBJECT
 public:
  static constexpr int kSlideMs = 500;
  static constexpr int kActivationWaitMs = 500;
  static constexpr int kWidth = 920;
  static constexpr int kHeight = 640;
  static constexpr int kSidebarWidth = 200;
  static constexpr int kTopBar = 40;

  explicit MainWindowController(ScreenFactory factory = defaultScreenFactory(), QObject* parent = nullptr);
  ~MainWindowController() override;

  BaseWindow* window() const { return window_; }
  void setDelegate(MainWDelegate* d) { delegate_ = d; }
  QToolButton* menuButton() const { return menuButton_; }

  void mouseClickAction(int tag) override;
  void canChangeType(bool enabled) override;
  void closeWindowAction() override;
  void miniWindowAction() override;
  void removeFolderInWipeVolumes();

  // The display index (0–6) of the container a tool shows.
  static int displayIndexForTag(int tag);
  // Has the artwork of the first frame (sidebar and first screen) rendered on a worker thread, to
  // be called as early as possible before the window is made.
  static void prefetchFirstFrameArtwork();
  int indexSelectView() const { return indexSelectView_; }
  const QVector<CustemTypeButtonView*>& allTypeButArr() const { return allTypeButArr_; }
  const QVector<QWidget*>& allBaseViewArr() const { return allBaseViewArr_; }
  // All seven screens: those not made yet are made now.
  const MainScreens& screens() {
    makeOtherScreens();
    return screens_;
  }
  // Makes the screens not in view at start, when the factory left them for later.
  void makeOtherScreens();

 Q_SIGNALS:
  // Once, right after the window's first settled frame (drawn while the window is active, so with
  // the keyboard's ring on the focused tool; or, should the window not become active within
  // kActivationWaitMs of its first frame, that frame): what the first frame does not need starts here.
  void firstFrameShown();
  // Once, as soon as the window's first frame has been handed to the display.
  void firstFramePainted();

 public:
  TabBarView* tabBarView() const { return tabBarView_; }
  bool isSliding() const;

 private:
  void addTypeButton();
  CustemTypeButtonView* createTypeButton(const QString& name, const QString& icon, const QString& selIcon, int tag,
                                         int macY);
  // The keyboard, where it is in use, goes to the first control of the screen now in view.
  void keyboardToScreen(QWidget* screen);
  void slide(QWidget* outgoing, QWidget* incoming);
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Queues the work that follows the first settled frame, once.
  void settle();

  BaseWindow* window_ = nullptr;
  MainLeftBgView* leftView_ = nullptr;
  QWidget* rightView_ = nullptr;
  QLabel* nameLabel_ = nullptr;
  TabBarView* tabBarView_ = nullptr;
  QToolButton* menuButton_ = nullptr;
  QVector<CustemTypeButtonView*> allTypeButArr_;
  QVector<QWidget*> allBaseViewArr_;
  MainScreens screens_;
  QPointer<QParallelAnimationGroup> animation_;
  MainWDelegate* delegate_ = nullptr;
  int indexSelectView_ = 0;
  bool painted_ = false;
  bool awaitingRedraw_ = false;
  bool settled_ = false;
};
