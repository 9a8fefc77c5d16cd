// Draws each widget family on a real X display and writes one PNG per family into
// <build>/gallery/toolkit, to be looked at by eye. The test starts its own Xvfb.
#include "AppStyle.h"
#include "CustomTableView.h"
#include "DialogViewController.h"
#include "ImageAndTextCell.h"
#include "Images.h"
#include "MAAttachedWindow.h"
#include "NewOutlineView.h"
#include "ProgressView.h"
#include "RFOverlayScrollView.h"
#include "ResourcePaths.h"
#include "RightBgView.h"
#include "SNRHUDSegmentedCell.h"
#include "StepProgressViewVC.h"
#include "TCImageButton.h"
#include "TabBarView.h"
#include "TableViewBgCV.h"
#include "TextImageButton.h"
#include "Color.h"
#include "CommUti.h"
#include "XvfbDisplay.h"
#include "DarkCheck.h"

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QScreen>
#include <QSet>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Builds the output folder from the build directory baked in at compile time and creates it on
// every call, so each save works even on a fresh build tree.
QString galleryDir() {
  const QString dir = QStringLiteral(ORVELLE_BUILD_DIR "/gallery/toolkit");
  QDir().mkpath(dir);
  return dir;
}

// Saves the shot of shown and checks what it shows: something drew (more than one colour), the
// ground is dark, and no visible widget would draw in a light platform look.
void save(const QWidget& shown, const QPixmap& pm, const QString& name) {
  const QString path = galleryDir() + "/" + name;
  // A null pixmap stops the check here, before any of the colour tests below would read an empty
  // image.
  ASSERT_FALSE(pm.isNull()) << name.toStdString();
  EXPECT_EQ(DarkCheck::lightWidgets(&shown), "") << name.toStdString();
  const QImage img = pm.toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_FALSE(AppStyle::isLight(DarkCheck::dominantColor(img))) << name.toStdString();
  QSet<QRgb> colours;
  // Samples every second pixel in both directions and stops once three distinct colours are found,
  // so a 680×330 shot reads at most 340×165 pixels and usually far fewer; an image of one or two
  // colours counts as blank.
  for (int y = 0; y < img.height() && colours.size() < 3; y += 2)
    for (int x = 0; x < img.width() && colours.size() < 3; x += 2) colours.insert(img.pixel(x, y));
  EXPECT_GE(colours.size(), 3) << name.toStdString() << " is blank";
  // The PNG is written only after the checks, so a failing shot still stops the test if it cannot
  // be saved.
  ASSERT_TRUE(pm.save(path, "PNG")) << path.toStdString();
  // Prints each written path so the test log lists the images to look at.
  std::printf("gallery: %s\n", qPrintable(path));
}

QLabel* caption(QWidget* parent, const QString& text, int x, int y, int w = 120) {
  auto* l = new QLabel(parent);
  // Plain text keeps any caption string from being read as markup.
  l->setTextFormat(Qt::PlainText);
  l->setText(text);
  l->setGeometry(x, y, w, 16);
  l->setFont(CommUti::lightFont(11));
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, getColor(255, 255, 255, 0.5f));
  l->setPalette(pal);
  return l;
}

// Waits for the window to be exposed and then 50 ms more so that pending paints land before a
// grab.
void showAndSettle(QWidget& w) {
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  QTest::qWait(50);
}

}  // namespace

TEST(Gallery, Buttons) {
  RightBgView panel;
  panel.resize(680, 330);
  struct Set {
    const char* name;
    const char* n;
    const char* p;
    const char* h;
    const char* d;
    float size;
    int width, height;
  };
  // Each set names its normal, pressed, hover and disabled images, then the text size and the
  // button size; the main set reuses its pressed image for hover.
  const Set sets[] = {
      {"secondary", "btn_secl_normal", "btn_secl_press", "btn_secl_hover", "btn_secl_disable", 12, 100, 30},
      {"primary", "btn_pril_normal", "btn_pril_press", "btn_pril_hover", "btn_pril_disable", 12, 100, 30},
      {"main", "btn_main", "btn_main_press", "btn_main_press", "btn_main_disable", 16, 130, 40},
  };
  const char* states[] = {"normal", "hover", "pressed", "disabled"};
  QVector<TextImageButton*> pressed;
  // Lays out a grid of three sets by four states: column c sits at x = 110 + c·140 and row r at y
  // = 30 + r·60, so the last main button (r 2, c 3) spans x 530 to 660 inside the 680-wide panel.
  for (int r = 0; r < 3; ++r) {
    caption(&panel, sets[r].name, 16, 34 + r * 60);
    for (int c = 0; c < 4; ++c) {
      // State captions are written once, above the first row only.
      if (r == 0) caption(&panel, states[c], 110 + c * 140, 8);
      auto* b = new TextImageButton(&panel);
      b->setGeometry(110 + c * 140, 30 + r * 60, sets[r].width, sets[r].height);
      b->setButtonEnabled(true);
      b->setImageFromFileNormalName(sets[r].n, sets[r].p, sets[r].h, sets[r].d);
      b->setTextWithName(r == 2 ? "Erase Now" : r == 1 ? "Uninstall" : "Cancel", sets[r].size);
      // The column captioned hover is the one given setIsFocus(true).
      if (c == 1) b->setIsFocus(true);
      // Buttons in the pressed column are collected here and pressed only after the panel is
      // shown.
      if (c == 2) pressed.append(b);
      if (c == 3) b->setButtonEnabled(false);
    }
  }
  caption(&panel, "icons", 16, 214);
  int x = 110;
  // Each icon is centred in a 28-pixel band at y 214: an icon 20 high gets y 218; x moves on by
  // the icon's width plus 14.
  for (const char* icon : {"checkbox_no", "checkbox_yes", "checkbox_election", "radiobutton_no", "radiobutton_sel",
                           "step", "step_loading", "step_ok", "ic_add", "ic_filter@2x"}) {
    auto* b = new TCImageButton(&panel);
    b->setImageFromFileNormalName(icon, icon, icon, icon);
    const QSize s = Images::naturalSize(icon);
    b->setGeometry(x, 214 + (28 - s.height()) / 2, s.width(), s.height());
    x += s.width() + 14;
  }
  caption(&panel, "window", 16, 270);
  auto* strip = new TabBarView(&panel);
  strip->setGeometry(110, 268, 50, 16);
  strip->setMiniButtonAction(true);
  showAndSettle(panel);
  // The unpressed images are grabbed first, so the comparison below can tell whether pressing
  // changed what is drawn.
  QVector<QImage> normal;
  for (TextImageButton* b : pressed) normal.append(b->grab().toImage());
  // Presses without releasing, so the pressed state lasts through the panel grab; the release
  // comes after the save.
  for (TextImageButton* b : pressed) QTest::mousePress(b, Qt::LeftButton);
  // A pressed button shows its pressed image, not the normal one.
  for (qsizetype i = 0; i < pressed.size(); ++i)
    EXPECT_FALSE(pressed[i]->grab().toImage() == normal[i]) << "pressed button " << i << " draws as a normal one";
  save(panel, panel.grab(), "buttons.png");
  for (TextImageButton* b : pressed) QTest::mouseRelease(b, Qt::LeftButton);
}

TEST(Gallery, DialogInItsHost) {
  RightBgView mainWindow;
  // The frameless main window is shown before the dialog so that the host has a window on screen
  // to sit over.
  mainWindow.setWindowFlag(Qt::FramelessWindowHint);
  mainWindow.resize(700, 460);
  mainWindow.move(40, 40);
  showAndSettle(mainWindow);

  auto* vc = new DialogViewController;
  vc->resize(420, 180);
  auto* title = new QLabel(vc);
  title->setTextFormat(Qt::PlainText);
  title->setText("Erase 3 items?");
  title->setFont(CommUti::boldFont(16));
  title->setGeometry(30, 24, 360, 24);
  title->setStyleSheet("color: white;");
  auto* body = new QLabel(vc);
  body->setTextFormat(Qt::PlainText);
  body->setWordWrap(true);
  body->setText("The items will be overwritten and removed. This cannot be undone.");
  body->setFont(CommUti::lightFont(12));
  body->setGeometry(30, 60, 360, 40);
  body->setStyleSheet("color: rgba(255,255,255,178);");
  auto* cancel = new TextImageButton(vc);
  cancel->setGeometry(190, 126, 96, 30);
  cancel->setImageFromFileNormalName("btn_secl_normal", "btn_secl_press", "btn_secl_hover", "btn_secl_disable");
  cancel->setTextWithName("Cancel", 12);
  auto* ok = new TextImageButton(vc);
  ok->setGeometry(296, 126, 96, 30);
  ok->setImageFromFileNormalName("btn_pril_normal", "btn_pril_press", "btn_pril_hover", "btn_pril_disable");
  ok->setTextWithName("Continue", 12);

  // With the non-blocking runner in scope, presentDialog hands back the host while the dialog is
  // still up, so the test can grab it and close it itself.
  ScopedDialogRunner runner(DialogRunners::nonBlocking);
  QPointer<StatusAttachedWindow> host = presentDialog(vc, &mainWindow);
  ASSERT_TRUE(host);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(host.data()));
  // An extra wait after exposure gives the host time to finish drawing before the grab.
  QTest::qWait(100);
  save(*host, host->grab(), "dialog.png");
  // The whole screen: the host over the window it belongs to.
  save(*host, host->screen()->grabWindow(0), "dialog-on-screen.png");

  // A pop-up menu inside the main window.
  auto* menu = new QWidget;
  menu->resize(140, 90);
  const char* items[] = {"Sort by Name", "Sort by Size", "Descending"};
  for (int i = 0; i < 3; ++i) caption(menu, items[i], 12, 10 + i * 26)->setStyleSheet("color: white;");
  MAAttachedWindow* pop = MAAttachedWindow::create(menu, QPointF(600, 120), &mainWindow, 3, 0, 0.8f);
  pop->show();
  QTest::qWait(50);
  save(mainWindow, mainWindow.grab(), "popup.png");
  host->close();
}

TEST(Gallery, TableWithAChosenRow) {
  TableViewBgCV bg;
  bg.resize(720, 560);
  // Column 0 is given no items; its delegate draws each row's name and checkbox from the row
  // number alone.
  auto* model = new QStandardItemModel(14, 3, &bg);
  model->setHorizontalHeaderLabels({"  Name", "Size", "Result"});
  const char* names[] = {"Holiday photos", "report-2023.pdf", "Music", "notes.txt", "archive.zip", "Projects",
                         "budget.xlsx", "Movies", "draft.docx", "backup.tar", "Downloads", "scan.png",
                         "mail.eml", "todo.md"};
  // Row r shows a size of (r·7 + 1).(r mod 10) MB, so row 3 reads "22.3 MB" and is the one row
  // marked Failed.
  for (int r = 0; r < 14; ++r) {
    model->setItem(r, 1, new QStandardItem(QStringLiteral("%1.%2 MB").arg(r * 7 + 1).arg(r % 10)));
    model->setItem(r, 2, new QStandardItem(r == 3 ? "Failed" : "Erased"));
  }
  auto* table = new CustomTableView;
  table->setModel(model);
  table->verticalHeader()->setDefaultSectionSize(40);
  table->setColumnWidth(0, 380);
  table->setColumnWidth(1, 150);
  table->setColumnWidth(2, 150);
  auto* cell = new ImageAndTextCell(table);
  cell->setWillDisplayCell([&names](ImageAndTextCell& c, const QModelIndex& i) {
    // Rows 0, 3, 6, 9 and 12 get the ticked checkbox, the rest the empty one.
    c.setImage(Images::pixmap(i.row() % 3 == 0 ? "checkbox_yes" : "checkbox_no", QSize(24, 24)));
    c.setTitle(QString::fromLatin1(names[i.row()]), 12, 300);
    c.setColor(Qt::white);
  });
  table->setItemDelegateForColumn(0, cell);
  table->setSelectNum(2);
  auto* scroll = new RFOverlayScrollView(table, &bg);
  scroll->setGeometry(12, 12, 696, 536);
  showAndSettle(bg);
  // The table is scrolled only after it is shown, so the shot includes a scrolled view.
  table->verticalScrollBar()->setValue(40);
  QTest::qWait(50);
  save(bg, bg.grab(), "table.png");

  RightBgView treePanel;
  treePanel.resize(720, 300);
  auto* treeModel = new QStandardItemModel(&treePanel);
  treeModel->setHorizontalHeaderLabels({"Name", "Size"});
  // Three groups of two copies each; expandAll shows all nine rows in the shot.
  for (int g = 0; g < 3; ++g) {
    auto* group = new QStandardItem(QStringLiteral("Group %1").arg(g + 1));
    for (int k = 0; k < 2; ++k) group->appendRow({new QStandardItem(QStringLiteral("copy %1").arg(k + 1)),
                                                  new QStandardItem("2.10 MB")});
    treeModel->appendRow({group, new QStandardItem("4.20 MB")});
  }
  auto* tree = new NewOutlineView(&treePanel);
  tree->setModel(treeModel);
  tree->expandAll();
  tree->setColumnWidth(0, 500);
  tree->setRowNum(1);
  tree->setGeometry(12, 12, 696, 276);
  showAndSettle(treePanel);
  save(treePanel, treePanel.grab(), "outline.png");
}

TEST(Gallery, ProgressBars) {
  RightBgView panel;
  panel.resize(560, 260);
  // Values near both ends and the middle show how the bar draws almost empty and almost full;
  // captions read like "99.8 %".
  const float values[] = {2, 45, 99.8f};
  for (int i = 0; i < 3; ++i) {
    caption(&panel, QStringLiteral("%1 %").arg(values[i]), 40, 20 + i * 40);
    auto* p = new ProgressView(QRect(40, 40 + i * 40, 480, 6), &panel);
    p->changeProgressValue(values[i]);
  }
  auto* steps = new StepProgressViewVC(&panel);
  steps->move(70, 160);
  steps->setLabelString("Scan", "Erase", "Verify");
  steps->runProgressStep(2);
  auto* seg = new SNRHUDSegmentedCell(&panel);
  seg->setGeometry(40, 225, 240, 24);
  seg->setSegments({{"All", {}, 0, true}, {"Pictures", {}, 0, true}, {"Music", {}, 0, true}});
  // Selects the second segment, Pictures.
  seg->setSelectedSegment(1);
  showAndSettle(panel);
  save(panel, panel.grab(), "progress.png");
}

int main(int argc, char** argv) {
  // The display is started before QApplication so that the application connects to it; if it fails
  // the run ends with 2 before any test.
  XvfbDisplay xvfb;
  if (!xvfb.ok()) return 2;
  QApplication app(argc, argv);
  // The dark style is installed once, before any test builds a widget, so every shot and the dark
  // checks in save see it.
  AppStyle::install(app);
  QTemporaryDir resources;
  // Resources are pointed at a fresh temporary folder that lasts until main returns.
  ResourcePaths::setResourcesDirForTesting(resources.path());
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
