// The main window with its real screens on a real X display (its own Xvfb): one PNG per tool in
// the same frame, the ≡ menu opened, and checks that every screen is dark and titled alike.
#include "AppStyle.h"
#include "BaseWindow.h"
#include "GalleryShot.h"
#include "MainWindowController.h"
#include "RepairDiskViewController.h"
#include "ResourcePaths.h"
#include "WipeDiskViewController.h"
#include "XvfbDisplay.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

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
  MainWindowController win;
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

int main(int argc, char** argv) {
  XvfbDisplay xvfb;
  if (!xvfb.ok()) return 2;
  QApplication app(argc, argv);
  AppStyle::install(app);
  ResourcePaths::setResourcesDirForTesting(QStringLiteral(ORVELLE_RESOURCES_DIR));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
