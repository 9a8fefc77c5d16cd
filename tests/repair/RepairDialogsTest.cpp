// The format confirmation with its file-system pop-up, and the end dialog's three outcomes.
#include "FormatEndViewController.h"
#include "FormatTypeViewController.h"
#include "MAAttachedWindow.h"
#include "MakeSureFormatViewController.h"
#include "RepairNames.h"
#include "RepairTestSupport.h"
#include "TextImageButton.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct Recorder : MakeSureFormatVCDelegate {
  QList<QPair<QString, QString>> got;
  void makeSureToFormatSelectVolumeWithName(const QString& name, const QString& type) override {
    got << qMakePair(name, type);
  }
};

// A confirmation shown the way the screen shows it, with the screen's name rule.
struct Shown {
  Recorder delegate;
  QPointer<MakeSureFormatViewController> vc = new MakeSureFormatViewController;
  QWidget window;
  Shown(const QString& name, const QString& type) {
    window.setGeometry(100, 100, 920, 640);
    vc->setDelegate(&delegate);
    vc->setNameCheck([](const QString& n, const QString& t) {
      return RepairNames::formatProblem(RepairNames::formatName(n, t), t);
    });
    vc->setName(name, type);
    presentDialog(vc, &window);
    QCoreApplication::processEvents();
  }
  ~Shown() {
    if (vc) vc->closeWindow();
  }
};

TEST(FormatDialog, ShowsTheVolumeAndHandsOverWhatWasConfirmed) {
  Shown d("Old Name", "ExFAT");
  MakeSureFormatViewController& vc = *d.vc;
  EXPECT_EQ(vc.nameTextFiled()->text(), "Old Name");
  EXPECT_FALSE(vc.nameTextFiled()->isReadOnly());  // editable once the dialog is up
  EXPECT_EQ(vc.typeLabel()->text(), "ExFAT");
  EXPECT_TRUE(vc.typeSelectBut()->isEnabled());
  EXPECT_TRUE(vc.openImageV()->isVisibleTo(&vc));
  EXPECT_EQ(vc.okButton()->titleLabel()->text(), "Continue");
  EXPECT_EQ(vc.noButton()->titleLabel()->text(), "Cancel");

  vc.nameTextFiled()->setText("Photos");
  vc.selectFormatbyType(1);
  EXPECT_EQ(vc.typeLabel()->text(), "MS-DOS FAT32");
  vc.selectFormatbyType(7);  // not a row: nothing changes
  EXPECT_EQ(vc.typeLabel()->text(), "MS-DOS FAT32");
  QTest::mouseClick(vc.okButton(), Qt::LeftButton);
  ASSERT_EQ(d.delegate.got.size(), 1);
  // The dialog hands over what it shows; the screen applies the file system's rules.
  EXPECT_EQ(d.delegate.got[0], qMakePair(QString("Photos"), QString("MS-DOS FAT32")));
  EXPECT_TRUE(vc.isDialogClosed());
}

TEST(FormatDialog, ANameTheFileSystemCannotTakeKeepsItOpenWithTheReason) {
  Shown d("Stick", "MS-DOS FAT32");
  MakeSureFormatViewController& vc = *d.vc;
  vc.nameTextFiled()->setText("a:b");
  vc.okButtonAction();
  EXPECT_TRUE(d.delegate.got.isEmpty());
  EXPECT_FALSE(vc.isDialogClosed());
  EXPECT_TRUE(vc.problemLabel()->isVisibleTo(&vc));
  EXPECT_TRUE(vc.problemLabel()->text().contains("*?.,;:")) << vc.problemLabel()->text().toStdString();
  // Journaled HFS+ is offered, and said to be impossible here before anything runs.
  vc.nameTextFiled()->setText("Mac");
  vc.selectFormatbyType(2);
  vc.okButtonAction();
  EXPECT_TRUE(d.delegate.got.isEmpty());
  EXPECT_TRUE(vc.problemLabel()->text().contains("Journaled HFS+")) << vc.problemLabel()->text().toStdString();
  // An empty name is fine: it becomes "NEW".
  vc.nameTextFiled()->clear();
  vc.selectFormatbyType(0);
  vc.okButtonAction();
  ASSERT_EQ(d.delegate.got.size(), 1);
  EXPECT_EQ(d.delegate.got[0], qMakePair(QString(""), QString("ExFAT")));
}

// A volume whose own file system cannot be made here starts on one that can; its own is kept where
// it can. A reason given for one choice goes when the choice changes.
TEST(FormatDialog, StartsOnAFileSystemItCanMakeAndDropsAStaleReason) {
  const struct {
    const char* current;
    const char* shown;
  } cases[] = {{"ext4", "ExFAT"}, {"Journaled HFS+", "ExFAT"}, {"MS-DOS FAT32", "MS-DOS FAT32"}, {"ExFAT", "ExFAT"}};
  for (const auto& c : cases) {
    Shown d("Data", c.current);
    EXPECT_EQ(d.vc->typeLabel()->text(), c.shown) << c.current;
  }
  Shown d("Data", "ext4");
  MakeSureFormatViewController& vc = *d.vc;
  vc.selectFormatbyType(2);
  vc.okButtonAction();
  ASSERT_TRUE(vc.problemLabel()->isVisibleTo(&vc));
  vc.selectFormatbyType(0);
  EXPECT_FALSE(vc.problemLabel()->isVisibleTo(&vc));
  QTest::mouseClick(vc.okButton(), Qt::LeftButton);
  ASSERT_EQ(d.delegate.got.size(), 1);
  EXPECT_EQ(d.delegate.got[0].second, "ExFAT");
}

// The explanation above the fields is shown whole.
TEST(FormatDialog, TheTextsFitTheirPlaces) {
  Shown d("Data", "ExFAT");
  for (QLabel* l : d.vc->findChildren<QLabel*>()) {
    if (!l->wordWrap() || l->text().isEmpty()) continue;
    EXPECT_LE(l->heightForWidth(l->width()), l->height()) << l->text().toStdString();
  }
}

TEST(FormatDialog, CancelOnlyCloses) {
  Shown d("Stick", "ExFAT");
  d.vc->noButtonAction();
  EXPECT_TRUE(d.vc.isNull() || d.vc->isDialogClosed());
  EXPECT_TRUE(d.delegate.got.isEmpty());
}

TEST(FormatDialog, ApfsAndNtfsKeepTheirFileSystem) {
  for (const char* type : {"APFS", "NTFS"}) {
    Shown d("Win", type);
    MakeSureFormatViewController& vc = *d.vc;
    EXPECT_EQ(vc.typeLabel()->text(), type);
    EXPECT_FALSE(vc.typeSelectBut()->isEnabled());
    EXPECT_FALSE(vc.openImageV()->isVisibleTo(&vc));
    EXPECT_EQ(vc.typeLabel()->palette().color(QPalette::WindowText), QColor::fromRgbF(0.5f, 0.5f, 0.5f, 1));
    vc.openMenuAction();
    EXPECT_EQ(vc.sortAttachedWindow(), nullptr);
  }
}

TEST(FormatDialog, ThePopUpStaysWhileThePointerIsInItAndClosesOtherwise) {
  Shown d("Stick", "ExFAT");
  MakeSureFormatViewController& vc = *d.vc;
  vc.setPopUpDelayForTesting(0);

  // Never entered: it closes when the delay runs out.
  vc.openMenuAction();
  ASSERT_NE(vc.sortAttachedWindow(), nullptr);
  EXPECT_TRUE(vc.isPopSortWin());
  EXPECT_TRUE(RepairTest::waitFor([&] { return vc.sortAttachedWindow() == nullptr; }));

  // Entered: the delay closes nothing; leaving closes it at once.
  vc.openMenuAction();
  QPointer<MAAttachedWindow> popup = vc.sortAttachedWindow();
  ASSERT_TRUE(popup);
  vc.mouseEixtView(false);
  QTest::qWait(50);
  EXPECT_EQ(vc.sortAttachedWindow(), popup.data());
  EXPECT_TRUE(popup->isVisible());
  vc.mouseEixtView(true);
  EXPECT_EQ(vc.sortAttachedWindow(), nullptr);
  EXPECT_TRUE(popup.isNull() || !popup->isVisible());

  // A click on a row picks its file system and closes the pop-up.
  vc.openMenuAction();
  ASSERT_NE(vc.formatTypeVC(), nullptr);
  vc.mouseEixtView(false);
  QTest::mouseClick(vc.formatTypeVC()->view_2(), Qt::LeftButton);
  EXPECT_EQ(vc.typeLabel()->text(), "MS-DOS FAT32");
  EXPECT_EQ(vc.sortAttachedWindow(), nullptr);

  // It opens below the box, inside the dialog; "Journaled HFS+" is listed but cannot be chosen,
  // and says why.
  vc.openMenuAction();
  ASSERT_NE(vc.sortAttachedWindow(), nullptr);
  vc.mouseEixtView(false);
  QWidget* host = vc.superDelegate();
  const QRect box(vc.typeSelectBut()->mapTo(host, QPoint(0, 0)), vc.typeSelectBut()->size());
  const QRect popupRect = vc.sortAttachedWindow()->geometry();
  EXPECT_GE(popupRect.top(), box.bottom());
  EXPECT_TRUE(host->rect().contains(popupRect)) << popupRect.bottom() << " " << host->height();
  SortSelectBgView* hfs = vc.formatTypeVC()->view_4();
  EXPECT_FALSE(hfs->isEnabled());
  EXPECT_TRUE(hfs->toolTip().contains("cannot be created")) << hfs->toolTip().toStdString();
  QTest::mouseClick(hfs, Qt::LeftButton);
  vc.formatTypeVC()->selectSortType(hfs);
  EXPECT_EQ(vc.typeLabel()->text(), "MS-DOS FAT32");
}

// What a real pointer does: a pop-up hidden under it reports the pointer leaving.
struct LeaveOnHide : QObject {
  MakeSureFormatViewController* vc;
  explicit LeaveOnHide(MakeSureFormatViewController* d) : vc(d) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Hide) vc->mouseEixtView(true);
    return false;
  }
};

TEST(FormatDialog, ClosingWithThePointerOverThePopUpClosesItOnce) {
  Shown d("Stick", "ExFAT");
  MakeSureFormatViewController& vc = *d.vc;
  vc.openMenuAction();
  vc.mouseEixtView(false);
  QPointer<MAAttachedWindow> popup = vc.sortAttachedWindow();
  ASSERT_TRUE(popup);
  LeaveOnHide leave(&vc);
  popup->installEventFilter(&leave);
  vc.closeWindow();
  EXPECT_EQ(vc.sortAttachedWindow(), nullptr);
  EXPECT_FALSE(vc.isPopSortWin());
  EXPECT_TRUE(popup.isNull() || !popup->isVisible());
}

TEST(FormatEnd, EachOutcomeHasItsTitleAndIcon) {
  struct Case {
    RepairJob::Outcome::Result result;
    const char* title;
    RepairResultViewController::Kind kind;
  } cases[] = {
      {RepairJob::Outcome::Done, "Format complete", RepairResultViewController::Kind::Success},
      {RepairJob::Outcome::Partial, "Format incomplete", RepairResultViewController::Kind::Warning},
      {RepairJob::Outcome::Failed, "Format failed", RepairResultViewController::Kind::Failure},
  };
  for (const Case& c : cases) {
    FormatEndViewController vc;
    RepairJob::Outcome o;
    o.result = c.result;
    // Long enough to need more lines than the dialog starts with: the dialog grows to show it.
    o.message = QString("<b>not markup</b> ").repeated(12);
    vc.setOutcome(o);
    EXPECT_EQ(vc.titleLabel()->text(), c.title);
    EXPECT_EQ(vc.kind(), c.kind);
    EXPECT_EQ(vc.textLabel()->text(), o.message);
    EXPECT_LE(vc.textLabel()->heightForWidth(vc.textLabel()->width()), vc.textLabel()->height());
    EXPECT_GE(vc.closeButton()->y(), vc.textLabel()->geometry().bottom());
    EXPECT_LE(vc.closeButton()->geometry().bottom(), vc.height());
    EXPECT_EQ(vc.textLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(vc.closeButton()->titleLabel()->text(), "OK");
  }
}

}  // namespace
