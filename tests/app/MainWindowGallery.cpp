// The main window with its real screens on a real X display (its own Xvfb): one PNG per tool in
// the same frame, the ≡ menu opened, and checks that every screen is dark and titled alike.
#include "AppStyle.h"
#include "DialogViewController.h"
#include "DiskQueries.h"
#include "FileEraserSuccessViewController.h"
#include "FileEraserViewController.h"
#include "LoopVolume.h"
#include "MakeSureFileEraserViewControoler.h"
#include "MakeSureFormatViewController.h"
#include "RepairNames.h"
#include "FormatEndViewController.h"
#include "TCImageButton.h"
#include "TextImageButton.h"
#include "UninstallViewController.h"
#include "VolumeRecords.h"
#include "BaseWindow.h"
#include "FocusChain.h"
#include "GalleryShot.h"
#include "InternetViewController.h"
#include "MainWindowController.h"
#include "NotificationCenter.h"
#include "OwnVolume.h"
#include "RepairDiskViewController.h"
#include "VolumeScanner.h"
#include "ResourcePaths.h"
#include "WipeDiskViewController.h"
#include "XvfbDisplay.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace {

const char* const kTitles[9] = {"Erase Files", "Erase Hard Drive", "Erase Free Space",
                                "Disk Format", "Disk Tool",       "Disk Copy",
                                "Uninstaller", "Browser Cleaner",  "Duplicate Finder"};

// The visible label that shows the screen's title in the container in view.
QLabel* titleLabel(QWidget* container, const QString& title) {
  for (QLabel* l : container->findChildren<QLabel*>())
    if (l->isVisible() && l->text() == title && l->font().pixelSize() >= 18) return l;
  return nullptr;
}



}  // namespace

TEST(MainWindowGallery, NineScreensInOneFrame) {
  MainWindowController win(defaultScreenFactory(Sweep::Skip));
  BaseWindow* w = win.window();
  GalleryShot::settle(*w);
  QVector<QPoint> titleAt;
  for (int tag = 0; tag < 9; ++tag) {
    win.mouseClickAction(tag);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !win.isSliding(); }, 5000));
    // The disk screens are shown with their volumes listed, not while they look for them.
    auto* wipe = static_cast<WipeDiskViewController*>(win.screens().wipeDisk);
    auto* repair = static_cast<RepairDiskViewController*>(win.screens().repairDisk);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !wipe->isScanning() && !repair->isScanV(); }, 60000));
    QTest::qWait(150);
    GalleryShot::save(*w, QStringLiteral("main"), QStringLiteral("%1-%2.png").arg(tag).arg(QString(kTitles[tag]).toLower().replace(' ', '-')));
    QWidget* shown = win.allBaseViewArr()[MainWindowController::displayIndexForTag(tag)];
    // The Uninstaller's top row is its tab strip, in the title's place.
    if (tag == 6) continue;
    if (QLabel* l = titleLabel(shown, QString::fromLatin1(kTitles[tag]))) {
      titleAt.append(l->mapTo(shown, QPoint(0, 0)));
      EXPECT_EQ(l->font().pixelSize(), 20) << kTitles[tag];
    } else {
      ADD_FAILURE() << "no title on " << kTitles[tag];
    }
  }
  for (const QPoint& p : titleAt) EXPECT_EQ(p, QPoint(24, 20));

  // The ≡ menu opens from the window's top-right corner and stays inside the window.
  QMenu menu(w);
  menu.addAction(QStringLiteral("About ZQ Orvelle"));
  menu.addAction(QStringLiteral("Check for Updates\u2026"));
  menu.addSeparator();
  menu.addAction(QStringLiteral("Before You Sell or Give Away Your Computer"));
  menu.addSeparator();
  menu.addAction(QStringLiteral("Quit ZQ Orvelle"));
  win.menuButton()->setMenu(&menu);
  QTimer::singleShot(300, &menu, [&] {
    EXPECT_TRUE(w->geometry().contains(menu.geometry()));
    EXPECT_EQ(DarkCheck::lightWidgets(&menu), "");
    const QImage shot = w->screen()->grabWindow(0).toImage();
    const QString path = GalleryShot::dir(QStringLiteral("main")) + "/menu.png";
    EXPECT_TRUE(shot.copy(w->geometry()).save(path, "PNG"));
    std::printf("gallery: %s\n", qPrintable(path));
    menu.close();
  });
  win.menuButton()->showMenu();
}

// Keyboard alone on the real window: from the sidebar, Tab and Space pick each tool, and Tab goes
// on to the screen's main button (Space on a list on the way picks its current row, as a click
// would). One PNG per screen with the main button focused; its ring must be on the screen.
TEST(MainWindowGallery, TabAloneReachesEveryMainButton) {
  MainWindowController win(defaultScreenFactory(Sweep::Skip));
  BaseWindow* w = win.window();
  GalleryShot::settle(*w);
  // Without a window manager nothing hands the window the keyboard.
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w));
  win.makeOtherScreens();
  listOwnVolume(static_cast<RepairDiskViewController*>(win.screens().repairDisk));
  // Browsers that other tests run meanwhile are no concern of this walk: Browser Cleaner's scan
  // sees none running, so no dialog asks to close them.
  InternetViewController::Services services;
  services.environment = [] { return InternetCleaner::currentEnvironment(); };
  services.runningApplications = [] { return QList<RunningApplicationPtr>(); };
  static_cast<InternetViewController*>(win.screens().internet)->setServicesForTesting(services);
  const auto focused = [] { return QApplication::focusWidget(); };
  const auto nameOf = [](const QWidget* f) {
    if (const auto* b = qobject_cast<const QAbstractButton*>(f); b && !b->text().isEmpty()) return b->text();
    return f->accessibleName();
  };
  // A PNG of the real screen, and the ring there: pixels of its colour along the focused control.
  const auto shoot = [&](const QString& name) {
    QTest::qWait(150);
    // The screen's image is in device pixels (twice the window's size at QT_SCALE_FACTOR=2).
    const QImage screen = w->screen()->grabWindow(0).toImage();
    const qreal ratio = screen.devicePixelRatio();
    const QImage shot = screen.copy(QRect(w->geometry().topLeft() * ratio, w->geometry().size() * ratio));
    const QString path = GalleryShot::dir(QStringLiteral("main")) + "/tab-" + name + ".png";
    EXPECT_TRUE(shot.save(path, "PNG"));
    std::printf("gallery: %s\n", qPrintable(path));
    const QRect r(focused()->mapTo(w, QPoint(0, 0)) * ratio, focused()->size() * ratio);
    const QColor want = AppStyle::focusRing();
    int ring = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) {
        const QColor c = shot.pixelColor(x, y);
        if (std::abs(c.red() - want.red()) + std::abs(c.green() - want.green()) + std::abs(c.blue() - want.blue()) < 60)
          ++ring;
      }
    EXPECT_GT(ring, r.width()) << "no focus ring on " << name.toStdString();
  };
  const struct {
    int tag;
    const char* main;
  } screens[] = {{1, "Erase Now"}, {3, "Format"},    {5, "Copy Now"}, {6, "Uninstall"},
                 {7, "Scan"},      {8, "Scan"},      {0, "Add"}};
  for (const auto& s : screens) {
    SCOPED_TRACE(kTitles[s.tag]);
    QWidget* tool = win.allTypeButArr()[s.tag];
    for (int i = 0; i < 80 && focused() != tool; ++i) QTest::keyClick(focused() ? focused() : w, Qt::Key_Tab);
    ASSERT_EQ(focused(), tool);
    QTest::keyClick(tool, Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !win.isSliding(); }, 5000));
    auto* wipe = static_cast<WipeDiskViewController*>(win.screens().wipeDisk);
    auto* repair = static_cast<RepairDiskViewController*>(win.screens().repairDisk);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !wipe->isScanning() && !repair->isScanV(); }, 60000));
    QTest::qWait(150);
    for (int i = 0; i < 80 && focused() && nameOf(focused()) != QLatin1String(s.main); ++i)
      QTest::keyClick(focused(), Qt::Key_Tab);
    ASSERT_TRUE(focused());
    ASSERT_EQ(nameOf(focused()).toStdString(), s.main);
    shoot(QString::number(s.tag) + "-" + QString(s.main).toLower().replace(' ', '-'));
    // Browser Cleaner: Enter starts the scan, and Tab goes on to Clean on the list it shows.
    if (s.tag == 7) {
      QTest::keyClick(focused(), Qt::Key_Return);
      ASSERT_TRUE(QTest::qWaitFor([&] {
        for (auto* b : win.allBaseViewArr()[5]->findChildren<QAbstractButton*>())
          if (b->text() == QLatin1String("Clean") && FocusChain::isInView(b)) return true;
        return false;
      }, 60000));
      for (int i = 0; i < 80 && focused() && nameOf(focused()) != QLatin1String("Clean"); ++i)
        QTest::keyClick(focused(), Qt::Key_Tab);
      ASSERT_EQ(nameOf(focused()).toStdString(), "Clean");
      shoot(QStringLiteral("7-clean"));
    }
  }
  // The window's menu button, last in the title row, shows its ring too.
  for (int i = 0; i < 80 && focused() != win.menuButton(); ++i) QTest::keyClick(focused(), Qt::Key_Tab);
  ASSERT_EQ(focused(), win.menuButton());
  shoot(QStringLiteral("menu-button"));
}

namespace {
template <typename T>
T* shownDialog() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible())
      if (T* d = w->findChild<T*>()) return d;
  return nullptr;
}
}  // namespace

// A whole session by keyboard alone, on the real window: each key is typed where the keyboard is,
// a PNG of the screen is taken after it, and whenever a control has the keyboard its ring must be
// on the screen. It erases a file, sorts the file list both ways, formats a loop volume of its own
// as each file system the format can make, and sorts the Uninstaller's list.
TEST(MainWindowGallery, AKeyboardOnlySession) {
  ScopedDialogRunner runner{DialogRunners::nonBlocking};
  LoopVolume loop;
  ASSERT_TRUE(loop.ok()) << loop.error().toStdString();
  ASSERT_TRUE(loop.format("mkfs.vfat", {"-F", "32", "-n", "KEYS"}));
  ::setenv("ORVELLE_VOLUMES_ROOT", loop.volumesRoot().toLocal8Bit().constData(), 1);

  MainWindowController win(defaultScreenFactory(Sweep::Skip));
  BaseWindow* w = win.window();
  GalleryShot::settle(*w);
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w));
  win.makeOtherScreens();
  auto* repair = static_cast<RepairDiskViewController*>(win.screens().repairDisk);
  // Disk Format lists the loop volume alone, as diskutil reports it.
  const QString device = loop.name();
  repair->scanner()->setScanFunction([device] {
    QList<VolumeObj> list;
    VolumeRecords::getVolumeAllObjWithVolumeName(list, device, VolumeScreen::Repair, &DiskQueries::getDisjInfo);
    return list;
  });
  repair->setEndDelayForTesting(0);
  repair->getallVolumes();

  const auto focused = [] { return QApplication::focusWidget(); };
  const auto nameOf = [](const QWidget* f) -> QString {
    if (!f) return QStringLiteral("(none)");
    if (!f->accessibleName().isEmpty()) return f->accessibleName();
    if (const auto* b = qobject_cast<const QAbstractButton*>(f); b && !b->text().isEmpty())
      return b->text().section(QLatin1Char('\n'), 0, 0);
    if (!f->toolTip().isEmpty()) return f->toolTip();
    if (qobject_cast<const QAbstractItemView*>(f)) return QStringLiteral("list");
    return QString::fromLatin1(f->metaObject()->className());
  };
  int shots = 0, ringed = 0;
  QStringList unringed;
  // The screen after a key: a PNG, and the ring round the control that has the keyboard.
  const auto shoot = [&](const QString& what) {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    QScreen* screen = w->screen();
    const QImage shot = screen->grabWindow(0).toImage();
    const qreal ratio = shot.devicePixelRatio();
    const QString path = GalleryShot::dir(QStringLiteral("keyboard")) +
                         QStringLiteral("/%1-%2.png").arg(shots++, 3, 10, QLatin1Char('0')).arg(what);
    EXPECT_TRUE(shot.save(path, "PNG"));
    QWidget* f = focused();
    if (!f || !FocusChain::isStop(f)) return;
    const QRect r(f->mapToGlobal(QPoint(0, 0)) * ratio, f->size() * ratio);
    const QColor want = AppStyle::focusRing();
    int ring = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) {
        const QColor c = shot.pixelColor(x, y);
        if (std::abs(c.red() - want.red()) + std::abs(c.green() - want.green()) + std::abs(c.blue() - want.blue()) < 60)
          ++ring;
      }
    if (ring > r.width()) ++ringed;
    else unringed << QStringLiteral("%1 (%2)").arg(nameOf(f), path);
  };
  const auto key = [&](Qt::Key k, const QString& what) {
    QWidget* at = focused();
    QTest::keyClick(at ? at : w, k);
    shoot(what);
  };
  // Tab until the keyboard is on the control of that name.
  const auto tabTo = [&](const QString& name) {
    for (int i = 0; i < 80 && nameOf(focused()) != name; ++i) key(Qt::Key_Tab, QStringLiteral("tab"));
    return nameOf(focused()) == name;
  };
  const auto waitFor = [](const std::function<bool()>& pred) { return QTest::qWaitFor(pred, 120000); };
  // A dialog's window takes the keyboard a little after it shows; on a busy machine a key pressed
  // before that would go to the window under it.
  const auto keyboardIn = [&](const QWidget* dialog) {
    return dialog && waitFor([&] {
             const QWidget* f = focused();
             return f && f->window() == dialog->window();
           });
  };

  // At start the keyboard is on the first tool.
  shoot(QStringLiteral("start"));
  EXPECT_EQ(nameOf(focused()).toStdString(), "Erase Files");

  // Erase a file.
  QTemporaryDir files;
  QStringList paths;
  for (const char* name : {"erase-me.txt", "b-small.txt", "a-large.txt"}) {
    QFile f(files.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(name[0] == 'a' ? 5000 : 10, 'x'));
    paths << f.fileName();
  }
  auto* eraser = static_cast<FileEraserViewController*>(win.screens().fileEraser);
  eraser->viewDragAction({paths[0]});
  ASSERT_TRUE(waitFor([&] { return FocusChain::isInView(eraser->eraserFileButton()); }));
  ASSERT_TRUE(tabTo(QStringLiteral("Erase Now")));
  key(Qt::Key_Return, QStringLiteral("erase-now"));
  ASSERT_TRUE(waitFor([&] { return shownDialog<MakeSureFileEraserViewControoler>() != nullptr; }));
  shoot(QStringLiteral("erase-confirmation"));
  ASSERT_TRUE(keyboardIn(shownDialog<MakeSureFileEraserViewControoler>()));
  key(Qt::Key_Return, QStringLiteral("erase-continue"));
  ASSERT_TRUE(waitFor([&] { return shownDialog<FileEraserSuccessViewController>() != nullptr; }));
  shoot(QStringLiteral("erase-done"));
  EXPECT_FALSE(QFile::exists(paths[0]));
  ASSERT_TRUE(keyboardIn(shownDialog<FileEraserSuccessViewController>()));
  key(Qt::Key_Return, QStringLiteral("erase-ok"));
  EXPECT_TRUE(waitFor([&] { return !shownDialog<FileEraserSuccessViewController>(); }));
  // With no window manager on this display, nothing hands the window the keyboard back.
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w));
  // The emptied list slides away to the drop area; on a busy machine that can take a while.
  ASSERT_TRUE(waitFor([&] {
    const QWidget* f = focused();
    if (!f || !f->isVisible()) return false;
    QRect r = f->rect();
    for (const QWidget* c = f; c->parentWidget() && !c->isWindow(); c = c->parentWidget())
      r = r.translated(c->pos()) & c->parentWidget()->rect();
    return r.size() == f->size();
  }));
  shoot(QStringLiteral("erase-back"));

  // Sort the file list: by the other key, then the other way round.
  eraser->viewDragAction({paths[1], paths[2]});
  ASSERT_TRUE(waitFor([&] { return FocusChain::isInView(eraser->sortButton()); }));
  ASSERT_TRUE(tabTo(QStringLiteral("Sort by")));
  const int keyBefore = eraser->sortType(), directionBefore = eraser->sortAD();
  key(Qt::Key_Return, QStringLiteral("sort-open"));
  ASSERT_TRUE(eraser->fileEraserSortVC());
  key(keyBefore == 0 ? Qt::Key_Down : Qt::Key_Up, QStringLiteral("sort-move"));
  key(Qt::Key_Return, QStringLiteral("sort-pick"));
  EXPECT_EQ(eraser->sortType() == 0, keyBefore != 0);
  key(Qt::Key_Return, QStringLiteral("sort-open"));
  key(Qt::Key_End, QStringLiteral("sort-end"));
  if (directionBefore == 1) key(Qt::Key_Up, QStringLiteral("sort-up"));
  key(Qt::Key_Space, QStringLiteral("sort-pick"));
  EXPECT_EQ(eraser->sortAD(), 1 - directionBefore);

  // Format the loop volume as each file system the format can make.
  ASSERT_TRUE(tabTo(QStringLiteral("Disk Format")));
  key(Qt::Key_Space, QStringLiteral("disk-format"));
  ASSERT_TRUE(waitFor([&] { return !win.isSliding() && !repair->isScanV(); }));
  const QStringList types = RepairNames::formatTypes();
  const std::map<QString, QString> blkidType = {
      {"ExFAT", "exfat"}, {"MS-DOS FAT32", "vfat"}, {"Journaled HFS+", "hfsplus"}};
  for (const QString& type : RepairNames::creatableTypes()) {
    SCOPED_TRACE(type.toStdString());
    ASSERT_TRUE(waitFor([&] { return !repair->isScanV() && repair->formatButton()->isVisible(); }));
    ASSERT_TRUE(tabTo(QStringLiteral("list")));
    key(Qt::Key_Space, QStringLiteral("pick-volume"));
    ASSERT_TRUE(tabTo(QStringLiteral("Format")));
    key(Qt::Key_Return, QStringLiteral("format"));
    MakeSureFormatViewController* confirm = nullptr;
    ASSERT_TRUE(waitFor([&] { return (confirm = shownDialog<MakeSureFormatViewController>()) != nullptr; }));
    ASSERT_TRUE(keyboardIn(confirm));
    shoot(QStringLiteral("format-confirmation"));
    for (int i = 0; i < 10 && focused() != confirm->typeSelectBut(); ++i) key(Qt::Key_Tab, QStringLiteral("tab"));
    ASSERT_EQ(focused(), confirm->typeSelectBut());
    key(Qt::Key_Space, QStringLiteral("type-open"));
    ASSERT_TRUE(confirm->formatTypeVC());
    key(Qt::Key_Home, QStringLiteral("type-home"));
    for (int i = 0; i < 4 && confirm->formatTypeVC() &&
                    types.value(confirm->formatTypeVC()->currentRow()->objectName().toInt()) != type;
         ++i)
      key(Qt::Key_Down, QStringLiteral("type-down"));
    key(Qt::Key_Return, QStringLiteral("type-pick"));
    EXPECT_EQ(confirm->typeLabel()->text(), type);
    // A name every file system takes.
    confirm->nameTextFiled()->setText(QStringLiteral("KEYS"));
    ASSERT_TRUE(tabTo(QStringLiteral("Continue")));
    key(Qt::Key_Return, QStringLiteral("format-continue"));
    ASSERT_TRUE(waitFor([&] { return !repair->isJobRunning() && repair->formatEndVC(); }));
    shoot(QStringLiteral("format-done"));
    EXPECT_EQ(blkidValue(loop.node(), "TYPE"), blkidType.at(type));
    ASSERT_TRUE(keyboardIn(shownDialog<FormatEndViewController>()));
    key(Qt::Key_Return, QStringLiteral("format-ok"));
    ASSERT_TRUE(waitFor([&] { return !shownDialog<FormatEndViewController>(); }));
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    shoot(QStringLiteral("format-back"));
  }

  // Sort the Uninstaller's list by keyboard (nothing is ticked or removed).
  ASSERT_TRUE(tabTo(QStringLiteral("Uninstaller")));
  key(Qt::Key_Space, QStringLiteral("uninstaller"));
  auto* uninstall = static_cast<UninstallViewController*>(win.screens().uninstall);
  ASSERT_TRUE(waitFor([&] { return !win.isSliding() && !uninstall->isScan(); }));
  ASSERT_TRUE(tabTo(QStringLiteral("Sort by")));
  const int appKeyBefore = uninstall->sortType();
  key(Qt::Key_Return, QStringLiteral("apps-sort-open"));
  ASSERT_TRUE(uninstall->fileEraserSortVC());
  key(appKeyBefore == 0 ? Qt::Key_Down : Qt::Key_Up, QStringLiteral("apps-sort-move"));
  key(Qt::Key_Return, QStringLiteral("apps-sort-pick"));
  EXPECT_EQ(uninstall->sortType() == 0, appKeyBefore != 0);

  std::printf("keyboard session: %d screenshots, %d with a focused control ringed\n", shots, ringed);
  EXPECT_TRUE(unringed.isEmpty()) << unringed.join("\n").toStdString();
  ::unsetenv("ORVELLE_VOLUMES_ROOT");
}

int main(int argc, char** argv) {
  XvfbDisplay xvfb;
  if (!xvfb.ok()) return 2;
  QApplication app(argc, argv);
  AppStyle::install(app);
  ResourcePaths::setResourcesDirForTesting(QStringLiteral(ORVELLE_RESOURCES_DIR));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
