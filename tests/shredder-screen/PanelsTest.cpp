/*
 * Tests of the shredder screen's panels: the erasure-level picker, the history list with its
 * ordering, expansion, deletion, export and emptying, its column widths, its handling of
 * unreadable, read-only and busy databases, and the NTFS notice. The Panels fixture gives the
 * shared history database a test clock that writeRun advances by one minute before each write, so
 * each run gets its own key and newer runs sort first. Export tests replace the save and replace
 * dialogs with lambdas and use non-blocking dialog runners, so notices return at once and tests
 * click their buttons. TearDown clears the clock and resets the stored level to 1 for the next
 * test.
 */
#include "DoDataBase.h"
#include "ExportViewController.h"
#include "HistoryExport.h"
#include "HistoryTextFieldCell.h"
#include "HistoryViewController.h"
#include "JXCustomOutlineView.h"
#include "JXHandButton.h"
#include "NTFSViewController.h"
#include "PanelLook.h"
#include "RadioImageButton.h"
#include "ScreenTestSupport.h"
#include "SetEraserLevelVC.h"
#include "TextImageButton.h"
#include "UserDefaults.h"

#include <QFile>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QLabel>
#include <QStandardItemModel>
#include <QTest>
#include <gtest/gtest.h>
#include <QProcess>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Counts close requests from both delegate interfaces, so a test can check that a button asked to
// close the panel exactly once.
struct Closer : SetEraserLevelVCDelegate, HistoryVCDelegate {
  int levelCloses = 0;
  int historyCloses = 0;
  void closeSetEraserLevelView() override { ++levelCloses; }
  void closeHistoryView() override { ++historyCloses; }
};

// Lists, in the order 1, 2, 3, 7, 35, the level buttons showing the selected image; an empty list
// means no button is marked.
QStringList marked(const SetEraserLevelVC& vc) {
  QStringList out;
  for (const char* level : {"1", "2", "3", "7", "35"})
    if (vc.levelButton(level)->imageName() == "radiobutton_sel") out << level;
  return out;
}

class Panels : public ::testing::Test {
 protected:
  void SetUp() override {
    ScreenTest::resetResources();
    // The lambda reads clock on each call, so each advance made by writeRun is seen by the next
    // database write.
    db()->setClockForTesting([this] { return clock; });
  }
  void TearDown() override {
    // An empty function removes the test clock from the shared database.
    db()->setClockForTesting({});
    UserDefaults::setEraserTimes(1);
  }
  static DoDataBase* db() { return DoDataBase::returnDoDataBase(); }
  // A shredding run one minute after the previous one.
  void writeRun(const QVector<HistoryItem>& items) {
    // Advancing before writing gives the first run the minute after the fixture's start time, the
    // second the minute after that, and so on.
    clock = clock.addSecs(60);
    ASSERT_TRUE(db()->writePlistForHistoryWithArr(items));
  }
  QDateTime clock{QDate(2026, 3, 14), QTime(9, 0, 0)};
};

}  // namespace

TEST_F(Panels, LevelPanelMarksTheStoredLevelAndSavesOnlyOnSave) {
  Closer closer;
  for (const auto& [stored, expected] : std::vector<std::pair<int, QStringList>>{
           {7, {"7"}}, {35, {"35"}}, {1, {"1"}}, {0, {}}, {12, {}}}) {
    UserDefaults::setEraserTimes(stored);
    SetEraserLevelVC vc;
    vc.setEraserLevelSelect();
    EXPECT_EQ(marked(vc), expected) << stored;
  }

  UserDefaults::setEraserTimes(7);
  SetEraserLevelVC vc;
  vc.setDelegate(&closer);
  vc.setEraserLevelSelect();
  QTest::mouseClick(vc.levelButton("3"), Qt::LeftButton);
  EXPECT_EQ(marked(vc), QStringList{"3"});
  EXPECT_EQ(UserDefaults::eraserTimes(), 7);  // a radio click alone stores nothing
  // Cancel closes the panel (one close) and leaves the stored 7 untouched even though 3 was
  // marked.
  QTest::mouseClick(vc.cancelButton(), Qt::LeftButton);
  EXPECT_EQ(UserDefaults::eraserTimes(), 7);
  EXPECT_EQ(closer.levelCloses, 1);
  QTest::mouseClick(vc.levelButton("35"), Qt::LeftButton);
  QTest::mouseClick(vc.saveButton(), Qt::LeftButton);
  EXPECT_EQ(UserDefaults::eraserTimes(), 35);
  EXPECT_EQ(closer.levelCloses, 2);

  // Opened on a level no button shows: "Save" keeps what is stored instead of writing 0.
  UserDefaults::setEraserTimes(0);
  SetEraserLevelVC none;
  none.setEraserLevelSelect();
  // Called directly rather than through a click, on a panel where no level is marked.
  none.saveButtonAction();
  EXPECT_EQ(UserDefaults::eraserTimes(), 0);
}

TEST_F(Panels, HistoryListsRunsNewestFirstWithOnlyTheNewestOpen) {
  HistoryViewController vc;
  // Read on an empty database: the no-history view shows and empty-all is disabled.
  vc.getEraserHistory();
  EXPECT_TRUE(vc.haveView()->isHidden());
  EXPECT_FALSE(vc.noView()->isHidden());
  EXPECT_FALSE(vc.emptyAllButton()->buttonEnabled());

  writeRun({{"/a", "Erased"}});
  writeRun({{"/b", "Erased"}, {"/c", "Failed"}});
  // writeWipeVolumesOrFree does not go through writeRun, so the clock is moved by hand to give
  // this entry its own, newest key.
  clock = clock.addSecs(60);
  db()->writeWipeVolumesOrFree("USB", "Erased", true);
  vc.getEraserHistory();
  // Keys come newest first: the wipe entry, then the two-item run, then the one-item run.
  EXPECT_EQ(vc.historyAllArr(), (QStringList{"2026-03-14 09-03-00", "2026-03-14 09-02-00", "2026-03-14 09-01-00"}));
  EXPECT_TRUE(vc.noView()->isHidden());
  EXPECT_FALSE(vc.haveView()->isHidden());
  EXPECT_TRUE(vc.emptyAllButton()->buttonEnabled());
  QStandardItemModel* m = vc.model();
  ASSERT_EQ(m->rowCount(), 3);
  JXCustomOutlineView* outline = vc.historyOutlineView();
  EXPECT_TRUE(outline->isExpanded(m->index(0, 0)));
  EXPECT_FALSE(outline->isExpanded(m->index(1, 0)));
  EXPECT_FALSE(outline->isExpanded(m->index(2, 0)));

  // A run's lines, read when it is opened: caption first, then its items with the standard and the
  // result.
  const QModelIndex second = m->index(1, 0);
  outline->expand(second);
  // Three children: the caption line plus the run's two items.
  ASSERT_EQ(m->rowCount(second), 3);
  auto line = [&](int row) {
    return QStringList{m->index(row, HistoryViewController::kName, second).data().toString(),
                       m->index(row, HistoryViewController::kType, second).data().toString(),
                       m->index(row, HistoryViewController::kState, second).data().toString()};
  };
  EXPECT_EQ(line(0), (QStringList{"Items", "Erasure Standard", "Result"}));
  EXPECT_EQ(line(2), (QStringList{"/c", "HMG Infosec Standard 5", "Failed"}));
  EXPECT_EQ(m->index(0, HistoryViewController::kName).data().toString(), "2026-03-14 09-03-00");
  // A run row carries no result text of its own.
  EXPECT_EQ(m->index(0, HistoryViewController::kState).data().toString(), "");

  // A chosen run is marked by its strip only: nothing blue in the arrow column.
  vc.resize(720, 600);
  outline->setCurrentIndex(m->index(1, 0));
  outline->selectionModel()->select(m->index(1, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  const QRect row = outline->visualRect(m->index(1, 0));
  const QImage shot = outline->viewport()->grab().toImage();
  // Only the indentation strip left of the chosen row is checked; a pixel with blue 230 and red 60
  // differs by 170 and would fail the bound of 60.
  for (int y = row.top(); y <= row.bottom(); ++y)
    for (int x = 0; x < outline->indentation(); ++x) {
      const QColor c = shot.pixelColor(x, y);
      ASSERT_LT(c.blue() - c.red(), 60) << x << "," << y;
    }
}

TEST_F(Panels, DeleteActsOnTheRowClickedEvenAfterAnEarlierDelete) {
  writeRun({{"/a", "Erased"}});
  writeRun({{"/b", "Erased"}});
  writeRun({{"/c", "Erased"}});
  HistoryViewController vc;
  vc.resize(720, 600);
  vc.show();
  vc.getEraserHistory();
  JXCustomOutlineView* outline = vc.historyOutlineView();
  QStandardItemModel* m = vc.model();

  // The real click selects the row, which must make its state cell report kShowButtonsRole before
  // the delete area can answer.
  auto clickTrashOf = [&](int row) {
    const QModelIndex name = m->index(row, HistoryViewController::kName);
    QTest::mouseClick(outline->viewport(), Qt::LeftButton, {}, outline->visualRect(name).center());
    const QModelIndex state = m->index(row, HistoryViewController::kState);
    ASSERT_TRUE(state.data(HistoryDeleteTextFieldCell::kShowButtonsRole).toBool());
    const QRect cell = outline->visualRect(state);
    // Straight through the cell: a real second click would be swallowed as a double click.
    ASSERT_TRUE(vc.stateCell()->hitTest(state, cell, HistoryDeleteTextFieldCell::deleteArea(cell).center()));
  };
  // Deletes the middle of three runs, leaving the newest and the oldest.
  clickTrashOf(1);  // 09-02
  EXPECT_EQ(vc.historyAllArr(), (QStringList{"2026-03-14 09-03-00", "2026-03-14 09-01-00"}));
  // Rows moved up; the last row now shows 09-01 and deleting it deletes 09-01.
  // Past the cell's guard against a double click, and its timer run: a busy machine can leave
  // qWait before a due timer had its turn.
  QTest::qWait(250);
  QCoreApplication::processEvents();
  // Row 1 now holds the oldest run; deleting it shows the action follows the row's current key,
  // not the one it had before.
  clickTrashOf(1);
  EXPECT_EQ(vc.historyAllArr(), QStringList{"2026-03-14 09-03-00"});
  // The database agrees with the list: only the newest key is left.
  EXPECT_EQ(db()->getAllData().keys(), QStringList{"2026-03-14 09-03-00"});
}

TEST_F(Panels, IconsAnswerOnlyOnTheChosenRunAndOneClickAtATime) {
  writeRun({{"/a", "Erased"}});
  writeRun({{"/b", "Erased"}});
  HistoryViewController vc;
  int asked = 0;
  vc.setSavePathChooser([&](QWidget*, const QString&, const QString&) {
    ++asked;
    // An empty path is taken as a cancelled choice, so nothing is written and no notice shows.
    return QString();  // cancelled
  });
  vc.getEraserHistory();
  QStandardItemModel* m = vc.model();
  const QModelIndex state0 = m->index(0, HistoryViewController::kState);
  // A fixed 120 by 44 cell lets hitTest be checked apart from the list's layout.
  const QRect cell(0, 0, 120, 44);
  const QPoint onExport = HistoryDeleteTextFieldCell::exportArea(cell).center();
  // No row chosen yet: the icons are not there.
  EXPECT_FALSE(vc.stateCell()->hitTest(state0, cell, onExport));
  // Choosing the first run makes the newest key current; the unchosen run's row still shows no
  // icons.
  vc.outlineViewShouldSelectItem(m->index(0, 0));
  EXPECT_EQ(vc.keyClickStr(), "2026-03-14 09-02-00");
  EXPECT_FALSE(m->index(1, HistoryViewController::kState).data(HistoryDeleteTextFieldCell::kShowButtonsRole).toBool());
  // A line row never has icons, whatever its place.
  vc.outlineViewShouldSelectItem(m->index(1, 0, m->index(0, 0)));
  // Selecting a child line leaves the chosen run unchanged.
  EXPECT_EQ(vc.keyClickStr(), "2026-03-14 09-02-00");
  EXPECT_FALSE(vc.stateCell()->hitTest(m->index(1, HistoryViewController::kState, m->index(0, 0)), cell, onExport));

  EXPECT_TRUE(vc.stateCell()->hitTest(state0, cell, onExport));
  // Two hits in a row ask for a path only once: the second falls inside the cell's double-click
  // guard.
  EXPECT_TRUE(vc.stateCell()->hitTest(state0, cell, onExport));  // the double click's second half
  EXPECT_EQ(asked, 1);
  // 110 across is right of the icon areas in this cell, so the hit is refused.
  EXPECT_FALSE(vc.stateCell()->hitTest(state0, cell, QPoint(110, 22)));  // beside the icons
}

TEST_F(Panels, ExportWritesTheChosenRunAndTellsHowItWent) {
  ScopedDialogRunner runner(DialogRunners::nonBlocking);
  writeRun({{"/home/alice/a <b>.txt", "Erased"}, {"/home/alice/c", "Failed"}});
  writeRun({{"/other", "Erased"}});
  HistoryViewController vc;
  // The controller's own clock names the suggested file, apart from the database clock that names
  // runs.
  vc.setClockForTesting([] { return QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9)); });
  QTemporaryDir out;
  QString offeredFolder, offeredName, answer;
  vc.setSavePathChooser([&](QWidget*, const QString& folder, const QString& name) {
    offeredFolder = folder;
    offeredName = name;
    return answer;
  });
  vc.getEraserHistory();
  // The run is read before exporting so the written bytes can be compared with the page built from
  // it.
  const QVector<HistoryLine> run = db()->getAllData().value("2026-03-14 09-01-00");
  // The page is written as the user (alice, 1000), into a folder of hers.
  ::chmod(QFile::encodeName(out.path()).constData(), 0755);
  // Changing a folder's owner to another user needs privilege, so without it the test stops here.
  ASSERT_EQ(::chown(QFile::encodeName(out.path()).constData(), 1000, 1000), 0);

  struct Case {
    QString typed;
    QString written;
  } cases[] = {{out.path() + "/history", out.path() + "/history.html"},
               {out.path() + "/already.html", out.path() + "/already.html"}};
  for (const Case& c : cases) {
    answer = c.typed;
    vc.clickExportWithDate("2026-03-14 09-01-00");
    EXPECT_EQ(offeredName, "ErasureHistory(2026-05-06 07-08-09)");
    EXPECT_EQ(offeredFolder, ScreenTest::home() + "/Desktop");
    QFile f(c.written);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.written.toStdString();
    EXPECT_EQ(f.readAll(), HistoryExport::page("2026-03-14 09-01-00", run));
    ASSERT_TRUE(vc.exportViewController());
    EXPECT_EQ(vc.exportViewController()->titleLabel()->text(), "The history has been exported.");
    QTest::mouseClick(vc.exportViewController()->closeButton(), Qt::LeftButton);
    EXPECT_TRUE(vc.exportViewController()->isDialogClosed());
  }
  // The second case did not gain a doubled extension.
  EXPECT_FALSE(QFile::exists(out.path() + "/already.html.html"));

  // The parent folders do not exist, so the write fails and the notice says so.
  answer = out.path() + "/missing/folder/page";
  vc.clickExportWithDate("2026-03-14 09-02-00");
  ASSERT_TRUE(vc.exportViewController());
  EXPECT_EQ(vc.exportViewController()->titleLabel()->text(), "The history could not be exported.");
  vc.exportViewController()->closeWindow();

  // Cancelled: nothing written, no notice.
  answer.clear();
  // Delivers the pending deletion of the notice closed above, so the check below can only see a
  // notice made by this export.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  vc.clickExportWithDate("2026-03-14 09-02-00");
  EXPECT_FALSE(vc.exportViewController());
}

TEST_F(Panels, EmptyAllDeletesEveryRunAndCloses) {
  writeRun({{"/a", "Erased"}});
  clock = clock.addSecs(60);
  db()->writeWipeVolumesOrFree("USB", "Erased", false);
  Closer closer;
  HistoryViewController vc;
  vc.setDelegate(&closer);
  vc.setTypeStr("WipeFile");
  vc.getEraserHistory();
  // One click removes both entries and asks the delegate to close once.
  QTest::mouseClick(vc.emptyAllButton(), Qt::LeftButton);
  EXPECT_TRUE(db()->getAllData().isEmpty());
  EXPECT_EQ(closer.historyCloses, 1);
  EXPECT_FALSE(vc.emptyAllButton()->buttonEnabled());
  EXPECT_FALSE(vc.noView()->isHidden());
  // The no-history view's own close button asks a second time.
  QTest::mouseClick(vc.noCloseButton(), Qt::LeftButton);
  EXPECT_EQ(closer.historyCloses, 2);
}

// The result is read whole: the longest one the shredder writes fits its column, and a text that
// cannot fit is cut and shown whole in a tool tip.
TEST_F(Panels, TheResultColumnShowsItsTextWhole) {
  const QString hardLinks = "Not erased: other hard links keep data of files in it";
  // Level 35 is stored before the run is written so its items carry the longest standard's name.
  UserDefaults::setEraserTimes(35);  // the longest standard's name
  writeRun({{"/a", hardLinks}});
  HistoryViewController vc;
  vc.setTypeStr("WipeFile");
  vc.resize(720, 600);
  vc.getEraserHistory();
  vc.show();
  QStandardItemModel* m = vc.model();
  ASSERT_EQ(m->rowCount(), 1);
  // Child row 1 is the run's first item; row 0 is the caption line.
  const QModelIndex result = m->index(1, HistoryViewController::kState, m->index(0, 0));
  ASSERT_EQ(result.data().toString(), hardLinks);
  const QRect cell = vc.historyOutlineView()->visualRect(result);
  EXPECT_FALSE(HistoryTextFieldCell::isElided(cell, hardLinks)) << cell.width();
  // So does the longest erasure standard's name.
  ASSERT_EQ(m->index(1, HistoryViewController::kType, m->index(0, 0)).data().toString(), "Peter Gutmann's algorithm 35");
  EXPECT_FALSE(HistoryTextFieldCell::isElided(
      vc.historyOutlineView()->visualRect(m->index(1, HistoryViewController::kType, m->index(0, 0))),
      "Peter Gutmann's algorithm 35"));
  // Three copies must be cut, showing isElided really detects text that does not fit.
  EXPECT_TRUE(HistoryTextFieldCell::isElided(cell, hardLinks.repeated(3)));
  // The list, its columns and so the chosen run's strip stay inside the content margins.
  const QRect list = vc.historyOutlineView()->geometry();
  EXPECT_GE(list.left(), PanelLook::kTitleLeft);
  EXPECT_LE(list.right(), vc.width() - PanelLook::kTitleLeft);
  // The header's total width must not run past the visible area, or the chosen run's strip would
  // reach outside it.
  EXPECT_LE(vc.historyOutlineView()->header()->length(), vc.historyOutlineView()->viewport()->width());
}

// The columns share the panel's width: where the results are short, a path that the panel has room
// for is shown whole rather than cut beside an empty column; the columns fill the list exactly.
TEST_F(Panels, TheItemsColumnTakesTheWidthTheOthersLeave) {
  const QString path = "/home/alice/Documents/Taxes 2024/passport-scan-final.pdf";
  writeRun({{path, "Erased"}, {"/home/alice/notes.txt", "Erased"}});
  HistoryViewController vc;
  vc.setTypeStr("WipeFile");
  vc.resize(720, 600);
  vc.getEraserHistory();
  vc.show();
  QStandardItemModel* m = vc.model();
  ASSERT_EQ(m->rowCount(), 1);
  const QModelIndex run = m->index(0, 0);
  const QModelIndex item = m->index(1, HistoryViewController::kName, run);
  ASSERT_EQ(item.data().toString(), path);
  JXCustomOutlineView* list = vc.historyOutlineView();
  EXPECT_FALSE(HistoryTextFieldCell::isElided(list->visualRect(item), path)) << list->visualRect(item).width();
  EXPECT_FALSE(HistoryTextFieldCell::isElided(list->visualRect(m->index(1, HistoryViewController::kType, run)),
                                              m->index(1, HistoryViewController::kType, run).data().toString()));
  // With short results the name column gets the spare width, so it is wider than the result
  // column.
  EXPECT_GT(list->columnWidth(HistoryViewController::kName), list->columnWidth(HistoryViewController::kState));
  // The columns add up exactly to the visible width, leaving no gap and no overflow.
  EXPECT_EQ(list->header()->length(), list->viewport()->width());
}

TEST_F(Panels, AnUnreadableHistorySaysSoAndStartsAfresh) {
  QTemporaryDir here;
  const QString file = here.path() + "/DataBase.db";
  // 8192 copies of one byte make a file that cannot be read as a history.
  ScreenTest::writeFile(file, QByteArray(8192, '\x7f'));
  db()->setPathForTesting(file);
  // The destructor resets the path even when an ASSERT leaves the test early.
  struct Restore {
    ~Restore() { DoDataBase::returnDoDataBase()->setPathForTesting({}); }
  } restore;
  HistoryViewController vc;
  vc.setTypeStr("WipeFile");
  vc.getEraserHistory();
  EXPECT_FALSE(vc.noView()->isHidden());
  EXPECT_EQ(vc.noTitleLabel()->text(), "The erasure history cannot be read.");
  // The unreadable file is kept aside under a new name, shown to the user and left byte for byte
  // as it was.
  const QString kept = db()->unreadableKeptAs();
  ASSERT_FALSE(kept.isEmpty());
  EXPECT_TRUE(vc.noDetailLabel()->text().contains(kept));
  QFile aside(kept);
  ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
  EXPECT_EQ(aside.readAll(), QByteArray(8192, '\x7f'));

  // The next write starts a fresh history at the original path.
  writeRun({{"/a", "Erased"}});
  vc.getEraserHistory();
  EXPECT_TRUE(vc.noView()->isHidden());
  EXPECT_EQ(vc.historyAllArr().size(), 1);
  // Emptied, the readable history says it is empty, not that it cannot be read.
  vc.emptyAllButtonAction();
  EXPECT_FALSE(vc.noView()->isHidden());
  EXPECT_EQ(vc.noTitleLabel()->text(), "No erasure history yet.");
  // Once emptied, the panel no longer points at the file kept aside.
  EXPECT_FALSE(vc.noDetailLabel()->text().contains(kept));
}

TEST(NTFSNotice, LinksOkAndStyledText) {
  ScopedDialogRunner runner(DialogRunners::nonBlocking);
  auto* vc = new NTFSViewController;
  QList<QUrl> opened;
  vc->setUrlOpener([&](const QUrl& u) {
    opened << u;
    return true;
  });
  // The host is a QPointer, so it becomes null if the window is deleted.
  QPointer<StatusAttachedWindow> host = presentDialog(vc, ScreenTest::mainWindow());
  ASSERT_TRUE(host);
  QTest::mouseClick(vc->linkeToHelp_1(), Qt::LeftButton);
  QTest::mouseClick(vc->linkToWinBut(), Qt::LeftButton);
  // Each link click opens its address once, in click order.
  EXPECT_EQ(opened, (QList<QUrl>{QUrl("https://zq-orvelle.example.org/data-erasure/erase-ntfs-drive-on-mac.html"),
                                 QUrl("https://zq-orvelle.example.org/data-eraser/orvelle-for-windows.html")}));
  EXPECT_TRUE(vc->twoNodeLabel()->text().contains("color:#3b98fe;\">check full guide &gt;&gt;</span>"));
  EXPECT_TRUE(vc->nodeTLabel()->text().contains("text-decoration:underline;\">ZQ Orvelle for Windows</span>"));
  QTest::mouseClick(vc->okButton(), Qt::LeftButton);
  EXPECT_TRUE(host->isClosed());

  // A text without the part stays unstyled; markup in the text is shown as text.
  const QString plain = NTFSViewController::styledText("a <b> c", 1.5, "missing", Qt::red, true);
  EXPECT_EQ(plain, "<p style=\"line-height:150%;margin:0\">a &lt;b&gt; c</p>");
  // Frees the dialog and its host before the next test runs.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

namespace {
QByteArray readAll(const QString& path) {
  QFile f(path);
  // A file that cannot be opened reads as empty, so a missing file compares unequal to any
  // content.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

// The replace question names the file that will be written, ".html" included; the page goes
// nowhere through a link, and the notice says why.
TEST_F(Panels, ExportAsksAboutTheFinalNameAndRefusesLinks) {
  ScopedDialogRunner runner(DialogRunners::nonBlocking);
  writeRun({{"/a", "Erased"}});
  const QString key = "2026-03-14 09-01-00";
  QTemporaryDir out;
  ::chmod(QFile::encodeName(out.path()).constData(), 0755);
  const QString mine = out.path() + "/mine";
  const QString rootOnly = out.path() + "/rootonly";
  QDir().mkpath(mine);
  QDir().mkpath(rootOnly);
  ::chmod(QFile::encodeName(rootOnly).constData(), 0700);
  ASSERT_EQ(::chown(QFile::encodeName(mine).constData(), 1000, 1000), 0);
  const QString report = mine + "/report.html";
  ScreenTest::writeFile(report, "keep me");
  ASSERT_EQ(::chown(QFile::encodeName(report).constData(), 1000, 1000), 0);
  ScreenTest::writeFile(rootOnly + "/secret", "root's own");
  // link.html points at a file inside rootonly, and Desktop is a link to the whole rootonly
  // folder.
  ASSERT_TRUE(QFile::link(rootOnly + "/secret", mine + "/link.html"));
  ASSERT_TRUE(QFile::link(rootOnly, mine + "/Desktop"));

  HistoryViewController vc;
  QString answer;
  QStringList asked;
  bool agree = false;
  // The chooser ignores the offered folder and name and answers whatever answer currently holds.
  vc.setSavePathChooser([&](QWidget*, const QString&, const QString&) { return answer; });
  vc.setReplaceAsker([&](QWidget*, const QString& path) {
    asked << path;
    return agree;
  });
  vc.getEraserHistory();
  const QByteArray page = HistoryExport::page(key, db()->getAllData().value(key));

  // Typed without ".html": asked about report.html; declined, nothing changes and no notice shows.
  answer = mine + "/report";
  vc.clickExportWithDate(key);
  // The question names the final file, report.html, not the typed path; declining keeps the old
  // content and shows no notice.
  EXPECT_EQ(asked, QStringList{report});
  EXPECT_EQ(readAll(report), "keep me");
  EXPECT_FALSE(vc.exportViewController());
  agree = true;
  // After agreeing, the file is overwritten with the page built from the run.
  vc.clickExportWithDate(key);
  EXPECT_EQ(readAll(report), page);
  ASSERT_TRUE(vc.exportViewController());
  vc.exportViewController()->closeWindow();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  struct Case {
    QString typed;
    const char* reason;
  } cases[] = {{mine + "/link", "symbolic link"},
               {mine + "/Desktop/page", "symbolic link"},
               {rootOnly + "/page", "may not write"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    asked.clear();
    answer = c.typed;
    vc.clickExportWithDate(key);
    EXPECT_TRUE(asked.isEmpty());
    ASSERT_TRUE(vc.exportViewController());
    EXPECT_EQ(vc.exportViewController()->titleLabel()->text(), "The history could not be exported.");
    EXPECT_TRUE(vc.exportViewController()->pathLabel()->text().contains(c.reason))
        << vc.exportViewController()->pathLabel()->text().toStdString();
    vc.exportViewController()->closeWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(readAll(rootOnly + "/secret"), "root's own");
    EXPECT_EQ(QDir(rootOnly).entryList(QDir::Files | QDir::Hidden), QStringList{"secret"});
  }
}

// Deleting from a history that cannot be written says so and keeps the list, and the panel.
TEST_F(Panels, DeleteAndEmptyAllOnAReadOnlyHistorySayWhyAndKeepTheList) {
  writeRun({{"/a", "Erased"}});
  writeRun({{"/b", "Erased"}});
  Closer closer;
  HistoryViewController vc;
  vc.setDelegate(&closer);
  vc.getEraserHistory();
  const QString file = db()->getDataBase();
  // Opened read-only just to set the immutable flag, which makes writes fail even for a privileged
  // process.
  const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  int flags = 0;
  ASSERT_EQ(::ioctl(fd, FS_IOC_GETFLAGS, &flags), 0);
  const int before = flags;
  flags |= FS_IMMUTABLE_FL;
  ASSERT_EQ(::ioctl(fd, FS_IOC_SETFLAGS, &flags), 0);
  // The destructor restores the original flags and closes the descriptor, even when an ASSERT ends
  // the test early.
  struct Thaw {
    int fd, flags;
    ~Thaw() {
      ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
      ::close(fd);
    }
  } thaw{fd, before};

  // The delete fails: both runs stay listed and the status label says why.
  vc.clickDeleteWithDate("2026-03-14 09-01-00");
  EXPECT_EQ(vc.historyAllArr().size(), 2);
  EXPECT_TRUE(vc.statusLabel()->text().startsWith("The run could not be deleted.")) << vc.statusLabel()->text().toStdString();
  QTest::mouseClick(vc.emptyAllButton(), Qt::LeftButton);
  // A failed empty-all does not ask to close the panel, and the list, its rows and the enabled
  // button stay as they were.
  EXPECT_EQ(closer.historyCloses, 0);
  EXPECT_EQ(vc.historyAllArr().size(), 2);
  EXPECT_EQ(vc.model()->rowCount(), 2);
  EXPECT_TRUE(vc.emptyAllButton()->buttonEnabled());
  EXPECT_TRUE(vc.statusLabel()->text().startsWith("The history could not be emptied."));
  EXPECT_EQ(db()->getAllData().size(), 2);
}

// A history another program holds is said to be in use and left where it is.
TEST_F(Panels, ABusyHistoryIsSaidToBeInUse) {
  writeRun({{"/a", "Erased"}});
  const QString file = db()->getDataBase();
  QProcess holder;
  // The sqlite3 shell opens the same database file so that another process holds it.
  holder.start(QStringLiteral("sqlite3"), {file});
  ASSERT_TRUE(holder.waitForStarted());
  // BEGIN EXCLUSIVE holds the database; the SELECT 'held' prints a marker once the earlier
  // statements are done.
  holder.write("BEGIN EXCLUSIVE; SELECT count(*) FROM TimeBase; SELECT 'held';\n");
  QByteArray said;
  while (!said.contains("held") && holder.waitForReadyRead(30000)) said += holder.readAllStandardOutput();
  ASSERT_TRUE(said.contains("held"));
  HistoryViewController vc;
  // Read while the lock is held, so the panel must report the database as busy.
  vc.getEraserHistory();
  // Commits, quits and closes the shell's input, then waits for it to end so the lock is gone.
  holder.write("COMMIT;\n.quit\n");
  holder.closeWriteChannel();
  ASSERT_TRUE(holder.waitForFinished(30000));
  EXPECT_FALSE(vc.noView()->isHidden());
  EXPECT_EQ(vc.noTitleLabel()->text(), DoDataBase::busyText());
  EXPECT_TRUE(QFileInfo::exists(file));
  // Unlike an unreadable file, a busy one is neither moved nor kept aside.
  EXPECT_TRUE(db()->unreadableKeptAs().isEmpty());
  // With the lock released, the same controller now reads the single run.
  vc.getEraserHistory();
  EXPECT_EQ(vc.historyAllArr().size(), 1);
}
