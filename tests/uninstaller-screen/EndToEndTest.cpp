// The uninstaller through its screen on real parts: a fixture home with an AppImage-style
// application and its related files, and tiny Debian packages built and installed by the test.
#include "CommUti.h"
#include "CustomTableView.h"
#include "Fixture.h"
#include "MakeSureUninstallViewController.h"
#include "PackageRemoval.h"
#include "ScreenTestSupport.h"
#include "TextImageButton.h"
#include "UninstallCatalog.h"
#include "UninstallProgressViewController.h"
#include "UninstallViewController.h"

#include <QApplication>
#include <QFileInfo>
#include <QTest>
#include <functional>
#include <QLabel>
#include <QPlainTextEdit>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

QString packageName(const char* role) { return TestPackages::name("uscreen", role); }

QString buildDeb(Fixture& fx, const QString& name, const QString& depends = {}) {
  return TestPackages::build(fx, {name, QStringLiteral("2.0-1"), 20, QString(), depends});
}

using TestPackages::install;
using TestPackages::PurgeGuard;

struct Sidebar : MainWindowSuperDelegate {
  QList<bool> calls;
  void canChangeType(bool enabled) override { calls.append(enabled); }
};

// An AppImage-style application "Tool" with a desktop entry and related files in the fixture home.
void writeAppImage(Fixture& fx) {
  const QString h = fx.home;
  const QString image = h + "/Applications/Tool-3.AppImage";
  fx.write(image, QByteArray(8000, 'a'));
  fx.write(h + "/.local/share/applications/appimagekit-tool.desktop",
           "[Desktop Entry]\nType=Application\nName=Tool\nExec=\"" + image.toUtf8() + "\" %U\nX-AppImage-Version=3\n");
  fx.write(h + "/.config/Tool/settings.json", QByteArray(3000, 's'));
  fx.write(h + "/.config/tool.conf", QByteArray(500, 'c'));
  fx.write(h + "/.cache/Tool/blob", QByteArray(20000, 'b'));
  fx.write(h + "/.config/Toolbox/keep", "unrelated");
}

struct Uninstall {
  Sidebar sidebar;
  std::unique_ptr<UninstallViewController> screen;

  explicit Uninstall(const QStringList& packageEntries) {
    UninstallViewController::Services s;
    s.listTab = [packageEntries](int tab) {
      if (tab != 0) return QList<AMAppItemPtr>();
      QList<AMAppItemPtr> apps = UninstallCatalog::applications();
      for (const QString& e : packageEntries)
        if (AMAppItemPtr a = UninstallCatalog::applicationForDesktopEntry(e)) apps << a;
      return apps;
    };
    screen = std::make_unique<UninstallViewController>(ScreenTest::mainWindow(), s);
    screen->setSuperDelegate(&sidebar);
    EXPECT_TRUE(ScreenTest::waitFor([&] { return !screen->isScan(); }));
  }
  AMAppItemPtr row(const QString& name) const {
    for (const AMAppItemPtr& i : screen->showListArr())
      if (i->name == name) return i;
    return nullptr;
  }
  void tick(const QString& name) {
    const int r = int(screen->showListArr().indexOf(row(name)));
    ASSERT_GE(r, 0) << name.toStdString();
    screen->clickButtonAction(screen->listViewTabel()->model()->index(r, 0));
  }
  // Uninstall → confirmation (with the unticks asked for) → progress until its end view.
  UninstallProgressViewController* uninstall(
      const QStringList& untickPaths, const QStringList& untickPackages,
      const std::function<void(MakeSureUninstallViewController&)>& inspect = {}) {
    screen->uninstallAppButtonAction();
    EXPECT_TRUE(ScreenTest::waitFor([&] { return !screen->isPreparing(); }));
    MakeSureUninstallViewController* sure = screen->makeSureUninstallVC();
    if (!sure) return nullptr;
    if (inspect) inspect(*sure);
    sure->setRemoveDelayForTesting(0);
    UninstallGroupsModel* m = sure->model();
    for (int g = 0; g < m->rowCount(); ++g) {
      const QModelIndex group = m->index(g, 0);
      for (int e = 0; e < m->rowCount(group); ++e) {
        const AMAppItemPtr item = m->itemAt(m->index(e, 0, group));
        if (untickPaths.contains(item->path) || (e > 0 && untickPackages.contains(item->packageName)))
          sure->selectRemoveLanguage(m->index(e, 0, group));
      }
    }
    sure->uninstallButton()->click();
    EXPECT_TRUE(ScreenTest::waitFor([&] { return sure->uninstallPVC() && sure->uninstallPVC()->isEnded(); }));
    EXPECT_EQ(sidebar.calls, QList<bool>{false});
    return sure->uninstallPVC();
  }
};

class UninstallEndToEnd : public ::testing::Test {
 protected:
  ScopedDialogRunner runner{DialogRunners::nonBlocking};
};

TEST_F(UninstallEndToEnd, AppImageAndPackageGoExceptTheUntickedFile) {
  Fixture fx("screen-e2e");
  const QString pkg = packageName("app");
  const QString dep = packageName("dep");
  PurgeGuard guard{{dep, pkg}};
  const QString deb = buildDeb(fx, pkg);
  const QString depDeb = buildDeb(fx, dep, pkg);
  ASSERT_FALSE(deb.isEmpty());
  ASSERT_FALSE(depDeb.isEmpty());
  ASSERT_TRUE(install({deb, depDeb}));
  writeAppImage(fx);
  const QString h = fx.home;
  const qint64 entry = QFileInfo(h + "/.local/share/applications/appimagekit-tool.desktop").size();

  Uninstall run({"/usr/share/applications/" + pkg + ".desktop", "/usr/share/applications/" + dep + ".desktop"});
  ASSERT_TRUE(run.row("Tool"));
  ASSERT_TRUE(run.row(pkg));
  ASSERT_TRUE(run.row(dep));
  run.tick("Tool");
  run.tick(pkg);
  UninstallProgressViewController* pvc = run.uninstall({h + "/.config/tool.conf"}, {}, [&](MakeSureUninstallViewController& sure) {
    // The sheet says what will happen: the package with its version, the package that goes with
    // it, and related items of one name told apart by their full paths.
    QStringList titles;
    UninstallGroupsModel* m = sure.model();
    for (int g = 0; g < m->rowCount(); ++g) {
      const QModelIndex group = m->index(g, UninstallGroupsModel::kName);
      titles << m->data(group, UninstallGroupsModel::kTitleRole).toString();
      for (int e = 0; e < m->rowCount(m->index(g, 0)); ++e)
        titles << m->data(m->index(e, UninstallGroupsModel::kName, m->index(g, 0)), UninstallGroupsModel::kTitleRole)
                      .toString();
    }
    for (const QString& t : {pkg + " (" + pkg + " 2.0-1)", dep + " 2.0-1 \u2014 removed with " + pkg,
                             h + "/.config/Tool", h + "/.cache/Tool"})
      EXPECT_TRUE(titles.contains(t)) << t.toStdString() << " in " << titles.join(" | ").toStdString();
  });
  ASSERT_TRUE(pvc);
  EXPECT_FALSE(pvc->isFailed());
  const QString message = pvc->messageLabel()->text();
  EXPECT_TRUE(message.startsWith("ZQ Orvelle has successfully removed")) << message.toStdString();
  EXPECT_FALSE(message.contains("MB MB"));
  // Freed: the AppImage with its desktop entry, its two ticked related files and both packages'
  // installed sizes, each counted as the sheet showed it (the entry's size depends on the length
  // of the fixture's path, and a byte sum can round the other way).
  EXPECT_GT(entry, 0);
  const auto shown = [](qint64 bytes) { return CommUti::volSpaceFromString(CommUti::convertVolSpace(uint64_t(bytes))); };
  const QString freed =
      CommUti::convertVolSpace(shown(8000) + shown(entry) + shown(3000) + shown(20000) + 2 * shown(20 * 1024));
  EXPECT_TRUE(message.contains(QStringLiteral("Free up %1 disk space.").arg(freed)))
      << message.toStdString() << " expected " << freed.toStdString() << " from " << [&] {
           QStringList parts;
           for (const AMAppItemPtr& i : run.screen->makeSureUninstallVC()->deletedItems())
             parts << (i->path.isEmpty() ? i->packageName : i->path) + " " + i->size;
           return parts.join(", ").toStdString();
         }();

  // Until the sheet is closed the removal counts as running: no second one starts.
  ASSERT_TRUE(run.screen->isRemoving());
  MakeSureUninstallViewController* sure = run.screen->makeSureUninstallVC();
  run.screen->uninstallAppButtonAction();
  run.screen->oneAppRemove(0);
  EXPECT_FALSE(run.screen->isPreparing());
  EXPECT_EQ(run.screen->makeSureUninstallVC(), sure);

  pvc->okButton()->click();
  ASSERT_TRUE(ScreenTest::waitFor([&] { return !run.screen->isRemoving(); }));
  EXPECT_EQ(run.sidebar.calls, (QList<bool>{false, true}));
  EXPECT_FALSE(run.row("Tool"));
  EXPECT_FALSE(run.row(pkg));
  // The list is read again: the package that went along leaves it too.
  ASSERT_TRUE(ScreenTest::waitFor([&] { return !run.screen->isScan(); }));
  EXPECT_FALSE(run.row(pkg));
  EXPECT_FALSE(run.row(dep));
  EXPECT_TRUE(PackageRemoval::isRemoved(dep));
  EXPECT_FALSE(fx.exists(h + "/Applications/Tool-3.AppImage"));
  EXPECT_FALSE(fx.exists(h + "/.config/Tool"));
  EXPECT_FALSE(fx.exists(h + "/.cache/Tool"));
  EXPECT_TRUE(fx.exists(h + "/.config/tool.conf"));
  EXPECT_TRUE(fx.exists(h + "/.config/Toolbox/keep"));
  EXPECT_TRUE(PackageRemoval::isRemoved(pkg));
}

TEST_F(UninstallEndToEnd, ARefusedPackageStaysListedAndTheEndSaysSo) {
  Fixture fx("screen-partial");
  const QString base = packageName("base");
  const QString needy = packageName("needy");
  PurgeGuard guard{{needy, base}};
  const QString baseDeb = buildDeb(fx, base);
  TestPackages::Deb needyDeb{needy, QStringLiteral("2.0-1"), 20, QString(), base};
  needyDeb.priority = QStringLiteral("important");
  const QString needyPath = TestPackages::build(fx, needyDeb);
  ASSERT_FALSE(baseDeb.isEmpty());
  ASSERT_FALSE(needyPath.isEmpty());
  ASSERT_TRUE(install({baseDeb, needyPath}));
  writeAppImage(fx);
  // A mount inside the application's cache: never entered, so that folder stays.
  ASSERT_TRUE(fx.bindMount(fx.root + "/bound", fx.home + "/.cache/Tool/mnt"));

  Uninstall run({"/usr/share/applications/" + base + ".desktop"});
  run.tick("Tool");
  run.tick(base);
  // The package the system needs would go with the base: the base's group is refused in the
  // sheet, unticked, and says why.
  UninstallProgressViewController* pvc = run.uninstall({}, {}, [&](MakeSureUninstallViewController& sure) {
    EXPECT_TRUE(sure.refusalLabel()->text().contains(needy)) << sure.refusalLabel()->text().toStdString();
    for (const AMAppItemPtr& item : sure.selectDeletePath()) EXPECT_NE(item->packageName, base);
  });
  ASSERT_TRUE(pvc);
  EXPECT_TRUE(pvc->isFailed());
  // The end lists what stayed and why: the cache folder with the mount inside it.
  EXPECT_FALSE(pvc->stayedView()->isHidden());
  const QString stayed = pvc->stayedView()->toPlainText();
  EXPECT_TRUE(stayed.startsWith(fx.home + "/.cache/Tool: ")) << stayed.toStdString();
  EXPECT_FALSE(stayed.contains(fx.home + "/.cache/Tool: " + fx.home + "/.cache/Tool: ")) << stayed.toStdString();
  EXPECT_TRUE(stayed.contains("mount")) << stayed.toStdString();
  pvc->okButton()->click();
  ASSERT_TRUE(ScreenTest::waitFor([&] { return !run.screen->isRemoving(); }));
  EXPECT_EQ(run.sidebar.calls, (QList<bool>{false, true}));
  EXPECT_FALSE(run.row("Tool"));
  EXPECT_FALSE(fx.exists(fx.home + "/Applications/Tool-3.AppImage"));
  EXPECT_TRUE(fx.exists(fx.home + "/.cache/Tool/mnt"));
  const AMAppItemPtr left = run.row(base);
  ASSERT_TRUE(left);
  EXPECT_TRUE(run.screen->selection(0).contains(left));
  EXPECT_EQ(PackageRemoval::status(base), "installed");
  EXPECT_EQ(PackageRemoval::status(needy), "installed");
}

}  // namespace

// One application uninstalled by keyboard alone: the arrows reach its row, Space ticks it, Enter on
// Uninstall opens the sheet, Tab reaches the sheet's Uninstall (every stop on the way shows the
// keyboard) and Enter removes the AppImage of the fixture home; Enter closes the end.
TEST_F(UninstallEndToEnd, OneApplicationIsUninstalledByKeyboardAlone) {
  Fixture fx("screen-keys");
  writeAppImage(fx);
  const QString image = fx.home + "/Applications/Tool-3.AppImage";
  Uninstall run({});
  ASSERT_TRUE(run.row("Tool"));
  QWidget* window = ScreenTest::mainWindow();
  window->show();
  run.screen->show();
  QApplication::setActiveWindow(window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  const auto focused = [] { return QApplication::focusWidget(); };

  CustomTableView* list = run.screen->listViewTabel();
  list->setFocus(Qt::TabFocusReason);
  if (!list->currentIndex().isValid()) QTest::keyClick(list, Qt::Key_Home);
  const qsizetype toolRow = run.screen->showListArr().indexOf(run.row("Tool"));
  for (int i = 0; i < 50 && list->currentIndex().row() != toolRow; ++i)
    QTest::keyClick(list, list->currentIndex().row() < toolRow ? Qt::Key_Down : Qt::Key_Up);
  ASSERT_EQ(list->currentIndex().row(), toolRow);
  const QString noneTicked = run.screen->selectCountText();
  QTest::keyClick(list, Qt::Key_Space);
  ASSERT_NE(run.screen->selectCountText(), noneTicked) << "Space ticked nothing";
  for (int i = 0; i < 30 && focused() != run.screen->uninstallButton(); ++i) QTest::keyClick(focused(), Qt::Key_Tab);
  ASSERT_EQ(focused(), run.screen->uninstallButton());
  QTest::keyClick(focused(), Qt::Key_Return);
  ASSERT_TRUE(ScreenTest::waitFor([&] { return !run.screen->isPreparing() && run.screen->makeSureUninstallVC(); }));
  MakeSureUninstallViewController* sure = run.screen->makeSureUninstallVC();
  sure->setRemoveDelayForTesting(0);
  QWidget* sheet = sure->view();
  QApplication::setActiveWindow(sheet->window());
  QStringList unringed;
  for (int i = 0; i < 30 && focused() != sure->uninstallButton(); ++i) {
    QTest::keyClick(focused() && sheet->isAncestorOf(focused()) ? focused() : sheet, Qt::Key_Tab);
    QWidget* at = focused();
    ASSERT_TRUE(at && sheet->isAncestorOf(at));
    // The stop shows the keyboard: it looks different without it.
    const QImage with = at->grab().toImage();
    at->clearFocus();
    const QImage without = at->grab().toImage();
    at->setFocus(Qt::TabFocusReason);
    if (with == without) unringed << QString::fromLatin1(at->metaObject()->className());
  }
  EXPECT_TRUE(unringed.isEmpty()) << unringed.join(", ").toStdString();
  ASSERT_EQ(focused(), sure->uninstallButton());
  QTest::keyClick(focused(), Qt::Key_Return);
  ASSERT_TRUE(ScreenTest::waitFor([&] { return sure->uninstallPVC() && sure->uninstallPVC()->isEnded(); }));
  EXPECT_FALSE(sure->uninstallPVC()->isFailed());
  EXPECT_FALSE(QFileInfo::exists(image));
  QWidget* end = sure->uninstallPVC();
  QApplication::setActiveWindow(end->window());
  QTest::keyClick(focused() && end->isAncestorOf(focused()) ? focused() : end, Qt::Key_Return);
  EXPECT_TRUE(ScreenTest::waitFor([&] { return !end->isVisible(); }));
  run.screen->hide();
}
