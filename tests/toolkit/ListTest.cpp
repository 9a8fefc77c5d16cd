/*
 * Tests the list widgets: header heights and sort state, how right clicks reach a listener, which
 * rows are painted and when, how image-and-text cells are set up and clipped, and where the focus
 * ring is drawn. Most tests build their views on a small two-column model from makeModel. Where
 * painting matters, a test shows the view and runs the event loop through settle before it reads
 * pixels. Pixel checks compare against fixed colours or against AppStyle::focusRing, so they
 * depend on the style installed for the test run.
 */
#include "AppStyle.h"
#include "CustemOutlineView.h"
#include "CustomHeaderCell.h"
#include "CustomTableView.h"
#include "ImageAndTextCell.h"
#include "Images.h"
#include "NewOutlineView.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QScreen>
#include <QSet>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardItemModel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Builds a rows-by-2 model owned by parent, with a name column "item r" and a size column of r*10
// KB; with the default 6 rows the last row reads "item 5" and "50 KB".
QStandardItemModel* makeModel(QObject* parent, int rows = 6) {
  auto* m = new QStandardItemModel(rows, 2, parent);
  m->setHorizontalHeaderLabels({"Name", "Size"});
  for (int r = 0; r < rows; ++r) {
    m->setItem(r, 0, new QStandardItem(QStringLiteral("item %1").arg(r)));
    m->setItem(r, 1, new QStandardItem(QStringLiteral("%1 KB").arg(r * 10)));
  }
  return m;
}

// Counts paints of a list's viewport.
struct PaintCounter : QObject {
  int paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    // Returning false lets the viewport still handle the paint, so counting never changes what is
    // drawn.
    return false;
  }
};

// Five rounds of event processing with 20 ms waits (about 100 ms in all), so queued updates and
// their paints are delivered before a test checks counts or pixels.
void settle() {
  for (int i = 0; i < 5; ++i) {
    QCoreApplication::processEvents();
    QTest::qWait(20);
  }
}

// Implements both list listener interfaces and records the type of each mouse event handed to it,
// so a test can tell whether the press or the release was forwarded.
struct RightClicks : CustomTableViewDelegate, NewOutlineViewDelegate {
  QVector<QEvent::Type> events;
  void listRightMouseDown(QMouseEvent* e) override { events.append(e->type()); }
};

// Centre of the row's first-column cell in viewport coordinates, the space QTest clicks on
// viewport() expect.
QPoint centreOfRow(QAbstractItemView* v, int row) {
  return v->visualRect(v->model()->index(row, 0)).center();
}

}  // namespace

TEST(Lists, HeaderHeights) {
  CustomTableView table;
  CustemOutlineView outline;
  NewOutlineView results;
  EXPECT_EQ(table.horizontalHeader()->height(), 28);
  EXPECT_EQ(outline.header()->height(), 26);
  EXPECT_EQ(results.header()->height(), 30);
  // The table's horizontal header must be the custom header class, not a plain QHeaderView.
  EXPECT_NE(qobject_cast<CustomHeaderCell*>(table.horizontalHeader()), nullptr);
  // Setting the header up again keeps one header of the same height.
  table.setModel(makeModel(&table));
  QHeaderView* before = table.horizontalHeader();
  // Calling setup again after setModel must reuse the existing header object and keep its height,
  // not install a second header.
  table.setupHeaderCell();
  EXPECT_EQ(table.horizontalHeader(), before);
  EXPECT_EQ(table.horizontalHeader()->height(), 28);
}

TEST(Lists, HeaderShowsItsTriangleOnlyForTheSortColumn) {
  CustomHeaderCell header;
  // A fresh header sorts ascending with priority 1; setSortAscending(false, 0) sets both the
  // direction and the priority.
  EXPECT_TRUE(header.ascending());
  EXPECT_EQ(header.priority(), 1);
  header.setSortAscending(false, 0);
  EXPECT_FALSE(header.ascending());
  EXPECT_EQ(header.priority(), 0);
}

TEST(CustomTableView, RightClickGoesToTheListenerWithoutChangingTheSelection) {
  CustomTableView table;
  table.resize(500, 300);
  table.setModel(makeModel(&table));
  RightClicks listener;
  table.setListDelegate(&listener);
  table.show();
  // Row 1 is selected, current and the table's rowNum before the right click on row 3.
  table.selectRow(1);
  table.setRowNum(1);
  QTest::mouseClick(table.viewport(), Qt::RightButton, {}, centreOfRow(&table, 3));
  // Exactly one event reaches the listener, and it is the press; selection, current index and
  // rowNum all stay on row 1.
  EXPECT_EQ(listener.events, QVector<QEvent::Type>{QEvent::MouseButtonPress});
  EXPECT_EQ(table.selectionModel()->selectedRows().value(0).row(), 1);
  EXPECT_EQ(table.currentIndex().row(), 1);
  EXPECT_EQ(table.rowNum(), 1);
  // Without a listener a right click does nothing at all.
  table.setListDelegate(nullptr);
  // With a null listener a right click on row 4 still leaves the current row at 1.
  QTest::mouseClick(table.viewport(), Qt::RightButton, {}, centreOfRow(&table, 4));
  EXPECT_EQ(table.currentIndex().row(), 1);
}

TEST(NewOutlineView, RightPressKeepsTheStandardBehaviourAndTheReleaseReachesTheListener) {
  NewOutlineView tree;
  tree.resize(500, 300);
  tree.setModel(makeModel(&tree));
  RightClicks listener;
  tree.setADelegate(&listener);
  tree.show();
  // Here the press keeps the standard handling, so the current index moves to row 2, while only
  // the release is forwarded.
  QTest::mouseClick(tree.viewport(), Qt::RightButton, {}, centreOfRow(&tree, 2));
  EXPECT_EQ(listener.events, QVector<QEvent::Type>{QEvent::MouseButtonRelease});
  EXPECT_EQ(tree.currentIndex().row(), 2);
}

TEST(Lists, ChosenRowIsPaintedAndIdleListsDoNotRepaint) {
  CustomTableView table;
  table.resize(500, 300);
  table.setModel(makeModel(&table));
  NewOutlineView tree;
  tree.resize(500, 300);
  tree.setModel(makeModel(&tree));
  // The same checks run on the table and the tree, each with its own counter.
  for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(&table), static_cast<QAbstractItemView*>(&tree)}) {
    PaintCounter counter;
    v->viewport()->installEventFilter(&counter);
    v->show();
    settle();
    EXPECT_GT(counter.paints, 0);
    // Row 0 is chosen at first.
    const QImage shot = v->viewport()->grab().toImage();
    const QRect row0 = v->visualRect(v->model()->index(0, 0));
    const QRect row2 = v->visualRect(v->model()->index(2, 0));
    // Sampling at x = 250 inside each row: the first row has the chosen-row colour, row 2 the
    // plain-row colour.
    EXPECT_EQ(QColor(shot.pixel(250, row0.center().y())), QColor(40, 40, 57));
    EXPECT_EQ(QColor(shot.pixel(250, row2.center().y())), QColor(29, 29, 42));
    counter.paints = 0;
    settle();
    // After the counter is reset, a second settle must bring no paints at all.
    EXPECT_EQ(counter.paints, 0) << "an idle list repainted";
    // Detached before the counter goes out of scope at the end of the iteration.
    v->viewport()->removeEventFilter(&counter);
  }
  PaintCounter counter;
  table.viewport()->installEventFilter(&counter);
  // Moving rowNum alone must not repaint; setSelectNum(2) must repaint and give row 2 the
  // chosen-row colour.
  table.setRowNum(2);
  settle();
  EXPECT_EQ(counter.paints, 0);
  table.setSelectNum(2);
  settle();
  EXPECT_GT(counter.paints, 0);
  const QImage shot = table.viewport()->grab().toImage();
  EXPECT_EQ(QColor(shot.pixel(250, table.visualRect(table.model()->index(2, 0)).center().y())), QColor(40, 40, 57));
}

TEST(ImageAndTextCell, ConfiguredPerRowJustBeforeDrawing) {
  CustomTableView table;
  table.resize(500, 300);
  table.setModel(makeModel(&table, 3));
  auto* cell = new ImageAndTextCell(&table);
  QVector<int> rows;
  // Runs for each cell the delegate paints, just before it is drawn, and sets that cell's image,
  // title and colour.
  cell->setWillDisplayCell([&](ImageAndTextCell& c, const QModelIndex& i) {
    rows.append(i.row());
    c.setImage(Images::pixmap(i.row() == 1 ? "checkbox_yes" : "checkbox_no", QSize(24, 24)));
    c.setTitle(QStringLiteral("row %1 with a long title that will not fit").arg(i.row()), 12, 80);
    c.setColor(Qt::white);
  });
  table.setItemDelegateForColumn(0, cell);
  // Grabbing forces a paint of all three rows; the callback may run more than once per row, so the
  // rows are sorted and deduplicated before the comparison.
  table.viewport()->grab();
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  EXPECT_EQ(rows, (QVector<int>{0, 1, 2}));
  // The 24x24 image sits 3 px from the left and is centred vertically: (40 - 24) / 2 = 8.
  EXPECT_EQ(cell->imageFrameForCellFrame(QRect(0, 0, 100, 40)), QRect(3, 8, 24, 24));
}

// A long title with an image is cut inside its own cell: nothing is drawn over the next column.
TEST(ImageAndTextCell, ALongTitleStaysInItsCell) {
  ImageAndTextCell cell;
  cell.setImage(Images::pixmap("checkbox_yes", QSize(24, 24)));
  cell.setTitle(QStringLiteral("a very long file name that runs far beyond its column.pdf"), 12, 170);
  cell.setColor(Qt::white);
  QImage canvas(400, 40, QImage::Format_ARGB32);
  // The black background makes any drawn pixel show as non-black.
  canvas.fill(Qt::black);
  {
    QPainter p(&canvas);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 176, 40);
    cell.paint(&p, option, QModelIndex());
  }
  bool drawnInside = false, drawnBeyond = false;
  // Scans from x = 36, right of the image; non-black pixels before x = 176 are inside the cell,
  // any at 176 or beyond would lie over the next column.
  for (int y = 0; y < canvas.height(); ++y)
    for (int x = 36; x < canvas.width(); ++x)
      if (canvas.pixel(x, y) != qRgb(0, 0, 0)) (x < 176 ? drawnInside : drawnBeyond) = true;
  EXPECT_TRUE(drawnInside);
  EXPECT_FALSE(drawnBeyond);
}

TEST(ImageAndTextCell, BoldPartOfAnEditTitle) {
  // The bold prefix is the text before the first slash: "Users/me" gives 4; a leading slash or no
  // slash at all gives 0.
  EXPECT_EQ(ImageAndTextCell::boldPrefixLength("Users/me"), 4);
  EXPECT_EQ(ImageAndTextCell::boldPrefixLength("/Users"), 0);
  EXPECT_EQ(ImageAndTextCell::boldPrefixLength("plain"), 0);
}

// The row the keyboard is on shows the focus ring while the list has the keyboard focus, and only
// then, in each of the list kinds the screens use.
TEST(ListFocus, TheCurrentRowShowsTheFocusRingWhileTheListHasTheFocus) {
  // Collects the y of every viewport pixel within 16 per channel of the focus ring colour.
  const auto ringRows = [](QAbstractItemView* view) {
    const QImage img = view->viewport()->grab().toImage();
    const QColor ring = AppStyle::focusRing();
    QSet<int> rows;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const QColor c = img.pixelColor(x, y);
        if (std::abs(c.red() - ring.red()) < 16 && std::abs(c.green() - ring.green()) < 16 &&
            std::abs(c.blue() - ring.blue()) < 16)
          rows.insert(y);
      }
    return rows;
  };
  QWidget window;
  window.resize(700, 300);
  // A line edit that can take the focus away from the list later in the loop.
  auto* other = new QLineEdit(&window);
  other->setGeometry(0, 260, 100, 24);
  CustomTableView table(&window);
  CustemOutlineView outline(&window);
  NewOutlineView outline2(&window);
  // All three views share the same geometry, so each is hidden at the end of its iteration to
  // leave only the next one visible.
  for (QAbstractItemView* v : std::initializer_list<QAbstractItemView*>{&table, &outline, &outline2}) {
    SCOPED_TRACE(v->metaObject()->className());
    v->setModel(makeModel(v));
    v->setGeometry(0, 0, 700, 250);
    v->show();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The window must be active for the list's focus to count as keyboard focus.
    QApplication::setActiveWindow(&window);
    // The current index is column 1 of row 2; the ring's rows are checked against row 2's vertical
    // extent, taken from its column 0 cell.
    v->setCurrentIndex(v->model()->index(2, 1));
    v->setFocus(Qt::TabFocusReason);
    settle();
    const QSet<int> focused = ringRows(v);
    ASSERT_FALSE(focused.isEmpty());
    // Around the current row: its top and bottom edges lie within that row.
    const QRect row = v->visualRect(v->model()->index(2, 0));
    for (int y : focused) EXPECT_TRUE(y >= row.top() && y <= row.bottom()) << y;
    // Once the line edit takes the focus, no ring pixels may remain in the list.
    other->setFocus(Qt::TabFocusReason);
    settle();
    EXPECT_TRUE(ringRows(v).isEmpty());
    v->hide();
  }
}

// When the current row moves, what is on the screen shows one ring, round the whole new row: the
// list repaints all of the row it left and all of the row it reached, not only the cells whose
// state changed.
TEST(CustomTableView, MovingTheCurrentRowMovesTheWholeRing) {
  QWidget window;
  window.resize(500, 300);
  auto* table = new CustomTableView(&window);
  table->setGeometry(0, 0, 500, 300);
  QStandardItemModel model(4, 3);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c) model.setItem(r, c, new QStandardItem(QStringLiteral("r%1c%2").arg(r).arg(c)));
  table->setModel(&model);
  // As the screens whose rows are chosen by their own paint (no selection to repaint whole rows).
  table->setSelectionMode(QAbstractItemView::NoSelection);
  for (int c = 0; c < 3; ++c) table->setColumnWidth(c, 150);
  window.show();
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  table->setFocus(Qt::TabFocusReason);
  table->setCurrentIndex(model.index(0, 0));
  // What the window shows now, as painted (not painted afresh for the look).
  const auto shown = [&] {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    return window.screen()->grabWindow(window.winId()).toImage();
  };
  // Counts pixels exactly equal to the ring colour inside one cell, with the cell's rectangle
  // moved from viewport to window coordinates.
  const auto ringPixels = [&](const QImage& shot, int row, int column) {
    QRect cell = table->visualRect(model.index(row, column));
    cell.translate(table->viewport()->mapTo(&window, QPoint(0, 0)));
    int n = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
      for (int x = cell.left(); x <= cell.right(); ++x) n += shot.pixelColor(x, y) == AppStyle::focusRing() ? 1 : 0;
    return n;
  };
  QImage shot = shown();
  // Before moving, the ring must already reach the last column of row 0.
  ASSERT_GT(ringPixels(shot, 0, 2), 0) << "the current row is not ringed to its last column";
  QTest::keyClick(table, Qt::Key_Down);
  ASSERT_EQ(table->currentIndex().row(), 1);
  shot = shown();
  // After Down, each of the three columns must have no ring on row 0 and a ring on row 1.
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(ringPixels(shot, 0, c), 0) << "the old ring stays in column " << c;
    EXPECT_GT(ringPixels(shot, 1, c), 0) << "no ring in column " << c << " of the new row";
  }
}
