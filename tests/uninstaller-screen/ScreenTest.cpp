#include "CustomTableView.h"
#include "JXLinkUrl.h"
#include "MakeSureUninstallViewController.h"
#include "ScreenTestSupport.h"
#include "TCImageButton.h"
#include "TextImageButton.h"
#include "UninstallHeaderCell.h"
#include "UninstallListModel.h"
#include "UninstallViewController.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>
#include <map>

namespace {

AMAppItemPtr item(const QString& name, const QString& size, const QString& path = {}) {
  auto i = std::make_shared<AMAppItem>();
  i->name = name;
  i->path = path.isEmpty() ? "/nonexistent/" + name : path;
  i->bundleID = "org.example." + name;
  i->bundleVersion = "1.0";
  i->size = size;
  return i;
}

struct Sidebar : MainWindowSuperDelegate {
  QList<bool> calls;
  void canChangeType(bool enabled) override { calls.append(enabled); }
};

// A screen over fixed lists; sizes answer from a table.
struct Screen {
  QList<AMAppItemPtr> apps = {item("Gimp", "0KB"), item("blender", "0KB"), item("Inkscape", "0KB"),
                              item("gnome-maps", "0KB"), item("Krita", "0KB")};
  std::map<QString, QString> sizes = {{"Gimp", "120.00 MB"},
                                      {"blender", "1.20 GB"},
                                      {"Inkscape", "90.00 MB"},
                                      {"gnome-maps", "3.00 MB"},
                                      {"Krita", "200.00 KB"}};
  Sidebar sidebar;
  QList<QUrl> opened;
  std::unique_ptr<UninstallViewController> vc;

  Screen() {
    UninstallViewController::Services s;
    s.listTab = [this](int tab) {
      return tab == 0 ? apps : QList<AMAppItemPtr>{item("ext-" + QString::number(tab), "0KB")};
    };
    s.sizeText = [this](const AMAppItemPtr& i) {
      return sizes.count(i->name) ? sizes.at(i->name) : QStringLiteral("0 byte");
    };
    s.relatedFiles = [](const AMAppItemPtr& i) { return AMAppGroup{i}; };
    s.openUrl = [this](const QUrl& u) {
      opened << u;
      return true;
    };
    vc = std::make_unique<UninstallViewController>(ScreenTest::mainWindow(), s);
    vc->setSuperDelegate(&sidebar);
    EXPECT_TRUE(ScreenTest::waitFor([&] { return !vc->isScan(); }));
  }
  QStringList names() const {
    QStringList out;
    for (const AMAppItemPtr& i : vc->showListArr()) out << i->name;
    return out;
  }
  void tick(int row) { vc->clickButtonAction(vc->listModel()->index(row, UninstallListModel::kCheckBox)); }
  void sizeAll() {
    for (const AMAppItemPtr& i : vc->showListArr()) i->size = sizes.at(i->name);
  }
};

TEST(UninstallScreen, CountLineAndButtonsFollowTheTicks) {
  Screen s;
  EXPECT_EQ(s.vc->appNameTitle(), "   Applications(Total: 5 items)");
  EXPECT_EQ(s.vc->selectCountText(), "Total: 5 Items");
  EXPECT_FALSE(s.vc->uninstallButton()->buttonEnabled());
  s.tick(0);
  s.tick(2);
  EXPECT_EQ(s.vc->selectCountText(), "Selected: 2/5 Items");
  EXPECT_TRUE(s.vc->selectCountLabel()->text().contains("font-weight:700\">2</span>"));
  EXPECT_TRUE(s.vc->uninstallButton()->buttonEnabled());
  EXPECT_EQ(s.vc->selectAllBut()->titleLabel()->text(), "Select all");
  s.vc->selectAllButtonAction();
  EXPECT_EQ(s.vc->selectCountText(), "Selected: 5/5 Items");
  EXPECT_EQ(s.vc->selectAllBut()->titleLabel()->text(), "Unselect all");
  s.vc->selectAllButtonAction();
  EXPECT_EQ(s.vc->selection(0).size(), 0);

  // One row, then none: the count line is singular below two rows, the header always says items.
  s.vc->searchTextFiled()->setText("KRI");
  EXPECT_EQ(s.names(), QStringList{"Krita"});
  EXPECT_EQ(s.vc->selectCountText(), "Total: 1 Item");
  EXPECT_EQ(s.vc->appNameTitle(), "   Applications(Total: 1 items)");
  EXPECT_TRUE(s.vc->emptyLabel()->isHidden());
  s.vc->searchTextFiled()->setText("zzz");
  EXPECT_EQ(s.vc->selectCountText(), "Total: 0 Item");
  EXPECT_EQ(s.vc->appNameTitle(), "   Applications(Total: 0 items)");
  EXPECT_FALSE(s.vc->emptyLabel()->isHidden());
  s.vc->closeSearchButton();
  EXPECT_EQ(s.names().size(), 5);

  s.vc->aboutButton()->click();
  // The guide's page about this screen.
  EXPECT_EQ(s.opened, QList<QUrl>{QUrl("UserGuide/uninstaller.html")});

  // Tabs 1 and 2 have their own lists, selections and title.
  s.vc->typeSegment()->tab(2)->click();
  EXPECT_EQ(s.vc->appsType(), 2);
  EXPECT_EQ(s.names(), QStringList{"ext-2"});
  EXPECT_EQ(s.vc->appNameTitle(), "   Items(Total: 1 items)");
}

TEST(UninstallScreen, AClickInTheTickBoxTogglesItsRowOnce) {
  Screen s;
  QWidget* main = ScreenTest::mainWindow();
  main->show();
  CustomTableView* table = s.vc->listViewTabel();
  const QRect row1 = table->visualRect(s.vc->listModel()->index(1, UninstallListModel::kCheckBox));
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, row1.center() + QPoint(31 - row1.center().x(), 0));
  EXPECT_EQ(s.vc->selection(0), QList<AMAppItemPtr>{s.vc->showListArr()[1]});
  // Outside the box nothing changes.
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, row1.center() + QPoint(50 - row1.center().x(), 0));
  EXPECT_EQ(s.vc->selection(0).size(), 1);
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, row1.center() + QPoint(31 - row1.center().x(), 0));
  EXPECT_TRUE(s.vc->selection(0).isEmpty());
  main->hide();
}

TEST(UninstallScreen, SearchIsCaseInsensitiveSubstringAndSelectAllActsOnTheShownRows) {
  Screen s;
  s.vc->searchTextFiled()->setText("IN");
  EXPECT_EQ(s.names(), (QStringList{"Inkscape"}));
  s.vc->searchTextFiled()->setText("m");
  EXPECT_EQ(s.names(), (QStringList{"Gimp", "gnome-maps"}));
  s.tick(0);
  s.vc->selectAllButtonAction();  // 1 of 2 ticked: ticks exactly the two shown rows
  EXPECT_EQ(s.vc->selection(0), s.vc->showListArr());
  s.vc->selectAllButtonAction();  // all shown ticked: clears
  EXPECT_TRUE(s.vc->selection(0).isEmpty());
  // A tick hidden by a narrower search is dropped, so the count never exceeds the rows.
  s.tick(1);
  s.vc->searchTextFiled()->setText("gi");
  EXPECT_EQ(s.vc->selectCountText(), "Total: 1 Item");
  s.vc->searchTextFiled()->setText("");
  EXPECT_EQ(s.names().size(), 5);
}

TEST(UninstallScreen, HeaderSortsStartDescendingAndTheSortMenuSortsBothWays) {
  Screen s;
  s.sizeAll();
  s.apps[4]->size = "0KB";  // an unsized row counts as 0
  s.vc->didClickTableColumn(UninstallListModel::kSize);
  EXPECT_EQ(s.names(), (QStringList{"blender", "Gimp", "Inkscape", "gnome-maps", "Krita"}));
  EXPECT_EQ(s.vc->headerCell()->indicatorColumn(), UninstallListModel::kSize);
  EXPECT_FALSE(s.vc->headerCell()->indicatorAscending());
  s.vc->didClickTableColumn(UninstallListModel::kSize);
  EXPECT_EQ(s.names(), (QStringList{"Krita", "gnome-maps", "Inkscape", "Gimp", "blender"}));
  EXPECT_TRUE(s.vc->headerCell()->indicatorAscending());
  s.vc->didClickTableColumn(UninstallListModel::kVersion);  // does not sort
  EXPECT_EQ(s.names().first(), "Krita");
  s.vc->didClickTableColumn(UninstallListModel::kAppName);  // descending again, by compare
  EXPECT_EQ(s.names(), (QStringList{"gnome-maps", "blender", "Krita", "Inkscape", "Gimp"}));

  // The sort menu: its rows 0–2 choose the key, 3 and 4 the direction; each choice closes it.
  s.vc->sortButtonAction();
  ASSERT_TRUE(s.vc->fileEraserSortVC());
  s.vc->fileEraserSortVC()->selectSortType(s.vc->fileEraserSortVC()->row(0));
  EXPECT_EQ(s.names(), (QStringList{"Gimp", "Inkscape", "Krita", "blender", "gnome-maps"}));
  EXPECT_FALSE(s.vc->sortAttachedWindow());
  // The header's indicator follows the menu's choice, and a header click then turns it round.
  EXPECT_EQ(s.vc->headerCell()->indicatorColumn(), UninstallListModel::kAppName);
  EXPECT_TRUE(s.vc->headerCell()->indicatorAscending());
  s.vc->sortButtonAction();
  s.vc->fileEraserSortVC()->selectSortType(s.vc->fileEraserSortVC()->row(4));
  EXPECT_EQ(s.names(), (QStringList{"gnome-maps", "blender", "Krita", "Inkscape", "Gimp"}));
  s.vc->selectSortbyType(1, 1);
  EXPECT_EQ(s.names(), (QStringList{"blender", "Gimp", "Inkscape", "gnome-maps", "Krita"}));
  EXPECT_EQ(s.vc->sortType(), 1);
  EXPECT_EQ(s.vc->sortAD(), 1);
  EXPECT_EQ(s.vc->headerCell()->indicatorColumn(), UninstallListModel::kSize);
  EXPECT_FALSE(s.vc->headerCell()->indicatorAscending());
  s.vc->didClickTableColumn(UninstallListModel::kSize);
  EXPECT_TRUE(s.vc->headerCell()->indicatorAscending());
  EXPECT_EQ(s.names().first(), "Krita");
}

TEST(UninstallScreen, TheTrashIconTakesTheClickedRowAndASystemAppIsNeverListed) {
  ScopedDialogRunner runner(DialogRunners::nonBlocking);
  Screen s;
  s.sizeAll();
  s.vc->didClickTableColumn(UninstallListModel::kSize);
  const AMAppItemPtr clicked = s.vc->showListArr()[1];
  s.vc->oneAppRemove(1);
  // A busy sign from the click until the sheet shows.
  EXPECT_TRUE(s.vc->isPreparing());
  EXPECT_FALSE(s.vc->busyLabel()->isHidden());
  EXPECT_TRUE(s.vc->selectCountLabel()->isHidden());
  ASSERT_TRUE(ScreenTest::waitFor([&] { return !s.vc->isPreparing(); }));
  EXPECT_TRUE(s.vc->busyLabel()->isHidden());
  EXPECT_FALSE(s.vc->selectCountLabel()->isHidden());
  ASSERT_TRUE(s.vc->makeSureUninstallVC());
  ASSERT_EQ(s.vc->makeSureUninstallVC()->model()->groups().size(), 1);
  EXPECT_EQ(s.vc->makeSureUninstallVC()->model()->groups()[0][0], clicked);
  s.vc->makeSureUninstallVC()->clickedCancelBtn();
  EXPECT_TRUE(s.sidebar.calls.isEmpty());

  s.apps[0]->isSystemApp = true;
  s.vc->refButtonAction();
  ASSERT_TRUE(ScreenTest::waitFor([&] { return !s.vc->isScan(); }));
  EXPECT_FALSE(s.names().contains("Gimp"));
  EXPECT_EQ(s.names().size(), 4);
}

TEST(UninstallScreen, SizesAreFilledOffTheGuiThreadWhenRowsAreDrawn) {
  Screen s;
  s.vc->listViewTabel()->resize(696, 428);
  s.vc->listViewTabel()->grab();
  ASSERT_TRUE(ScreenTest::waitFor([&] {
    for (const AMAppItemPtr& i : s.vc->showListArr())
      if (i->size == "0KB") return false;
    return true;
  }));
  EXPECT_EQ(s.vc->showListArr()[1]->size, "1.20 GB");
}

// Every refused package's reason can be read whole on the sheet: the reasons take the height they
// need from the list, and past a few lines they scroll; nothing runs under the buttons.
TEST(UninstallScreen, EveryRefusalReasonIsReadable) {
  const QString essential = "Removing libacl1 is refused: it would take packages the system needs (Essential, "
                            "required or important): coreutils, sed, tar.";
  const QString important = "Removing vlc is refused: the system needs vlc-bin (priority important).";
  const QString held = "Removing thunderbird is refused: thunderbird is held (apt-mark hold); its administrator "
                       "means it to stay where it is, whatever else the removal would take along with it.";
  for (const int count : {1, 3, 8}) {
    SCOPED_TRACE(count);
    QList<AMAppGroup> groups;
    for (int i = 0; i < count; ++i) {
      const AMAppItemPtr app = item(QStringLiteral("App%1").arg(i), "1.00 MB");
      app->refusal = QStringList{essential, important, held}[i % 3];
      groups << AMAppGroup{app};
    }
    MakeSureUninstallViewController vc;
    vc.setAllRelaltedFiles(groups);
    std::unique_ptr<DialogViewController> view(vc.view());
    view->show();
    QApplication::processEvents();
    QLabel* label = vc.refusalLabel();
    QScrollArea* area = vc.refusalArea();
    for (const AMAppGroup& g : groups) EXPECT_TRUE(label->text().contains(g.first()->refusal));
    // The label is as tall as its wrapped text; what the area does not show can be scrolled to.
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    EXPECT_GE(area->viewport()->height() + area->verticalScrollBar()->maximum(), label->height());
    EXPECT_EQ(area->verticalScrollBar()->maximum() > 0, count == 8);
    // Between the list, which keeps room for rows, and the buttons.
    EXPECT_LT(vc.outlineView()->geometry().bottom(), area->geometry().top());
    EXPECT_GE(vc.outlineView()->height(), 150);
    EXPECT_LT(area->geometry().bottom(), vc.uninstallButton()->geometry().top());
  }
}

TEST(UninstallScreen, ConfirmationTicksAreTriStateAndGroupsSumTheirSizes) {
  MakeSureUninstallViewController vc;
  const AMAppGroup a{item("App", "1.00 MB"), item("app.conf", "500.00 KB"), item("app-cache", "2.50 MB")};
  const AMAppGroup b{item("Other", "10.00 KB")};
  vc.setAllRelaltedFiles({a, b});
  std::unique_ptr<DialogViewController> view(vc.view());
  UninstallGroupsModel* m = vc.model();
  const QModelIndex ga = m->index(0, 0), gb = m->index(1, 0);
  EXPECT_EQ(vc.selectDeletePath().size(), 4);
  EXPECT_EQ(m->data(ga.siblingAtColumn(UninstallGroupsModel::kSize), UninstallGroupsModel::kTitleRole).toString(),
            "4.00 MB");
  EXPECT_EQ(m->data(ga.siblingAtColumn(UninstallGroupsModel::kName), UninstallGroupsModel::kTitleRole).toString(),
            "App");
  EXPECT_EQ(m->data(m->index(1, UninstallGroupsModel::kSize, ga), UninstallGroupsModel::kTitleRole).toString(),
            "500.00 KB");
  EXPECT_TRUE(vc.outlineView()->isExpanded(ga));
  auto tickImage = [&](const QModelIndex& i) { return m->data(i, UninstallGroupsModel::kTickImageRole).toString(); };
  EXPECT_EQ(tickImage(ga), "checkbox_yes");

  vc.selectRemoveLanguage(ga);  // all ticked: unticks the group
  EXPECT_EQ(tickImage(ga), "checkbox_no");
  vc.selectRemoveLanguage(m->index(1, 0, ga));
  EXPECT_EQ(tickImage(ga), "checkbox_election");
  EXPECT_EQ(tickImage(m->index(1, 0, ga)), "checkbox_yes");
  vc.selectRemoveLanguage(ga);  // some ticked: ticks the rest
  EXPECT_EQ(tickImage(ga), "checkbox_yes");
  vc.selectRemoveLanguage(ga);
  vc.selectRemoveLanguage(gb);
  EXPECT_EQ(tickImage(gb), "checkbox_no");
  EXPECT_FALSE(vc.uninstallButton()->buttonEnabled());
  vc.selectRemoveLanguage(m->index(0, 0, gb));
  EXPECT_TRUE(vc.uninstallButton()->buttonEnabled());
  // A group is one unit: an item brings its application with it, and the application's own row
  // takes the group's items off with it.
  vc.selectRemoveLanguage(m->index(2, 0, ga));
  EXPECT_EQ(tickImage(m->index(0, 0, ga)), "checkbox_yes");
  EXPECT_EQ(tickImage(m->index(1, 0, ga)), "checkbox_no");
  vc.selectRemoveLanguage(m->index(0, 0, ga));
  EXPECT_EQ(tickImage(ga), "checkbox_no");
  vc.openOrClose(ga);
  EXPECT_FALSE(vc.outlineView()->isExpanded(ga));
}

}  // namespace

namespace {
// The screen in an active window, so that keys reach the control that has the keyboard.
void showForKeys(Screen& s) {
  QWidget* w = ScreenTest::mainWindow();
  w->show();
  QApplication::setActiveWindow(w);
  ASSERT_TRUE(QTest::qWaitForWindowActive(w));
  s.vc->show();
}
}  // namespace

// Space on a row of the list ticks it, and again unticks it, as a click in its box does.
TEST(UninstallScreen, SpaceTicksAndUnticksTheCurrentRow) {
  Screen s;
  showForKeys(s);
  CustomTableView* list = s.vc->listViewTabel();
  const QString none = s.vc->selectCountText();
  list->setFocus(Qt::TabFocusReason);
  list->setCurrentIndex(s.vc->listModel()->index(1, UninstallListModel::kAppName));
  QTest::keyClick(list, Qt::Key_Space);
  const QString one = s.vc->selectCountText();
  EXPECT_NE(one, none);
  // The row Space ticked is the current one: its box unticks it.
  s.tick(1);
  EXPECT_EQ(s.vc->selectCountText(), none);
  s.tick(1);
  QTest::keyClick(list, Qt::Key_Space);
  EXPECT_EQ(s.vc->selectCountText(), none);
  s.vc->hide();
}

// The sort menu by keyboard: opened with Enter on the sort button it holds the keyboard with the
// chosen key current and stays open while it does; the arrows and End move, Enter or Space picks,
// Escape closes with nothing changed, and the keyboard goes back to the sort button. Opened with
// the mouse it still closes by itself.
TEST(UninstallScreen, TheSortMenuIsWorkedByKeys) {
  Screen s;
  s.sizeAll();
  showForKeys(s);
  SortMenuPopup::setCloseDelayForTesting(0);
  struct Restore {
    ~Restore() { SortMenuPopup::setCloseDelayForTesting(2000); }
  } restore;
  QWidget* button = s.vc->sortButton();
  const auto open = [&]() -> FileEraserSortVC* {
    button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button, Qt::Key_Return);
    // Its close timer has run out.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return s.vc->sortAttachedWindow() ? s.vc->fileEraserSortVC() : nullptr;
  };
  FileEraserSortVC* menu = open();
  ASSERT_TRUE(menu) << "the menu closed by itself";
  EXPECT_EQ(QApplication::focusWidget(), menu);
  ASSERT_EQ(menu->currentRow(), menu->row(s.vc->sortType()));
  const int keyBefore = s.vc->sortType();
  // Down to the other key, and Enter picks it.
  QTest::keyClick(menu, keyBefore == 0 ? Qt::Key_Down : Qt::Key_Up);
  QTest::keyClick(menu, Qt::Key_Return);
  EXPECT_EQ(s.vc->sortType() == 0, keyBefore != 0);
  EXPECT_FALSE(s.vc->sortAttachedWindow());
  EXPECT_EQ(QApplication::focusWidget(), button);

  // End is the last direction; Space picks it.
  menu = open();
  ASSERT_TRUE(menu);
  QTest::keyClick(menu, Qt::Key_End);
  EXPECT_EQ(menu->currentRow(), menu->row(4));
  QTest::keyClick(menu, Qt::Key_Space);
  EXPECT_EQ(s.vc->sortAD(), 1);
  EXPECT_EQ(QApplication::focusWidget(), button);
  const QStringList sorted = s.names();

  // Escape: nothing changes.
  menu = open();
  ASSERT_TRUE(menu);
  QTest::keyClick(menu, Qt::Key_Home);
  QTest::keyClick(menu, Qt::Key_Escape);
  EXPECT_FALSE(s.vc->sortAttachedWindow());
  EXPECT_EQ(s.vc->sortAD(), 1);
  EXPECT_EQ(s.names(), sorted);
  EXPECT_EQ(QApplication::focusWidget(), button);

  // A click opens it for the mouse: the timer closes it.
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_TRUE(ScreenTest::waitFor([&] { return !s.vc->sortAttachedWindow(); }));
  s.vc->hide();
}
