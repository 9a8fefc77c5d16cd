/*
 * Checks the uninstaller's small widgets one at a time: the tab segment and its delegate, the
 * progress sheet's texts and how it closes, image scaling, and how item icons are read. The icon
 * test builds a fixture tree, hands its home to uid 65534 and sets that account as the invoking
 * user before any icon is loaded. Theme and invoking-user settings are process-wide, so the icon
 * test restores the theme name and theme folders at its end.
 */
#include "AMAppItem.h"
#include "CustemSegmentVC.h"
#include "Fixture.h"
#include "InvokingUser.h"
#include "ProgressView.h"
#include "ScreenTestSupport.h"
#include "TCImageButton.h"
#include "TextImageButton.h"
#include "UninstallItemIcon.h"
#include "UninstallProgressViewController.h"

#include <QFileInfo>
#include <QImage>
#include <QIcon>
#include <QLabel>
#include <gtest/gtest.h>

namespace {

// Keeps every index the segment reports, in order, so a test can tell which clicks reached the
// delegate.
struct SegmentListener : CustemSegmentVCDelegate {
  QList<int> chosen;
  void segmentSelectWithIndex(int index) override { chosen.append(index); }
};

// Until setSegmentEndit(true), clicks neither reach the delegate nor move shownIndex off 0. After
// it, each click is reported, and only the last chosen tab shows its "_sel" image.
TEST(CustemSegmentVC, AnswersOnlyWhileEditingAndMarksTheChosenTab) {
  CustemSegmentVC seg;
  SegmentListener l;
  seg.setDelegate(&l);
  EXPECT_EQ(seg.tab(0)->imageName(ImageStateButton::kNormal), "tab_app_sel");
  seg.tab(2)->click();
  EXPECT_TRUE(l.chosen.isEmpty());
  EXPECT_EQ(seg.shownIndex(), 0);

  seg.setSegmentEndit(true);
  seg.tab(2)->click();
  seg.tab(1)->click();
  EXPECT_EQ(l.chosen, (QList<int>{2, 1}));
  EXPECT_EQ(seg.tab(0)->imageName(ImageStateButton::kNormal), "tab_app");
  EXPECT_EQ(seg.tab(1)->imageName(ImageStateButton::kNormal), "tab_wid_sel");
  EXPECT_EQ(seg.tab(2)->imageName(ImageStateButton::kNormal), "tab_plugin");
}

// The freed size goes into the sentence unchanged whatever its unit, from bytes to GB.
TEST(UninstallProgressText, ShowsTheFreedSizeWithOneUnit) {
  for (const char* size : {"0 byte", "999 byte", "12.50 KB", "1.50 MB", "3.20 GB"}) {
    const QString text = UninstallProgressViewController::successText(QString::fromLatin1(size));
    EXPECT_EQ(text, QStringLiteral("ZQ Orvelle has successfully removed the selected application(s) and all associated "
                                   "files. Free up %1 disk space.")
                        .arg(QString::fromLatin1(size)));
  }
  EXPECT_EQ(UninstallProgressViewController::failureText(QStringLiteral("1.50 MB")),
            "Some items could not be removed; they are listed below. Free up 1.50 MB disk space.");
}

// Counts uninstallEnd calls, so the test can require exactly one per dialog.
struct EndListener : UninstallProgressDelegate {
  int ends = 0;
  void uninstallEnd() override { ++ends; }
};

TEST(UninstallProgressViewController, StaysOpenUntilTheEndThenClosesOnceByOkOrTitleBar) {
  // Each pass builds a fresh dialog. Both QPointers become null once their object is deleted,
  // which is what the final wait looks for.
  for (bool byTitleBar : {false, true}) {
    ScopedDialogRunner runner(DialogRunners::nonBlocking);
    QPointer<UninstallProgressViewController> vc = new UninstallProgressViewController;
    EndListener l;
    vc->setDelegate(&l);
    QPointer<StatusAttachedWindow> host = presentDialog(vc, ScreenTest::mainWindow());
    ASSERT_TRUE(host);

    vc->changeProgressValue(66, QStringLiteral("/home/alice/.config/tool"));
    EXPECT_FALSE(vc->isEnded());
    EXPECT_FALSE(vc->tabBarView()->closeButton()->isEnabled());
    EXPECT_EQ(vc->pathLabel()->text(), "/home/alice/.config/tool");
    EXPECT_FLOAT_EQ(vc->progressBar()->percent(), 66);
    vc->okButtonAction();  // not reachable before the end
    EXPECT_EQ(l.ends, 0);
    EXPECT_FALSE(vc->isDialogClosed());

    // The freed size is set before progress reaches 100, because reaching 100 switches to the end
    // view whose message quotes that size.
    vc->changeLabel(QStringLiteral("2.00 MB"));
    vc->changeProgressValue(100, QStringLiteral("/home/alice/.cache/tool"));
    EXPECT_TRUE(vc->isEnded());
    EXPECT_TRUE(vc->endView()->isVisibleTo(vc));
    EXPECT_FALSE(vc->progressView()->isVisibleTo(vc));
    EXPECT_TRUE(vc->messageLabel()->text().contains("Free up 2.00 MB disk space."));

    if (byTitleBar) {
      // The title bar's close button, disabled while the removal runs, is enabled only at the end.
      ASSERT_TRUE(vc->tabBarView()->closeButton()->isEnabled());
      vc->tabBarView()->closeButton()->click();
    } else {
      vc->okButton()->click();
    }
    EXPECT_EQ(l.ends, 1);
    EXPECT_TRUE(ScreenTest::waitFor([&] { return !host; }));
  }
}

}  // namespace

#include "ImageScale.h"

namespace {

TEST(ImageScale, ScalesToTheSizeOrByTheSmallerRatio) {
  // A null source gives a null result.
  EXPECT_TRUE(ImageScale::scaleImage(QImage(), QSize(10, 10), true).isNull());
  const QImage wide(200, 100, QImage::Format_ARGB32);
  EXPECT_EQ(ImageScale::scaleImage(wide, QSize(50, 50), false).size(), QSize(50, 50));
  // Keeping the ratio takes the smaller scale: 200x100 into 50x50 gives min(0.25, 0.5) = 0.25, so
  // 50x25. Into 400x400 it gives min(2, 4) = 2, so 400x200, which is an enlargement.
  EXPECT_EQ(ImageScale::scaleImage(wide, QSize(50, 50), true).size(), QSize(50, 25));
  EXPECT_EQ(ImageScale::scaleImage(wide, QSize(400, 400), true).size(), QSize(400, 200));
}

}  // namespace

namespace {

// The images a user's entries name, as files or as names in the user's icon folders, are read with
// the user's rights: a link on the way to an image only root may read shows our fallback, never the
// image; the user's own images show.
TEST(UninstallItemIcon, AUsersImagesAreReadWithTheUsersRights) {
  Fixture fx("icons");
  const QString h = fx.home;
  const QString secret = fx.root + "/secret/s.png";
  auto image = [&](const QString& path, Qt::GlobalColor color) {
    fx.mkdir(QFileInfo(path).path());
    QImage img(32, 32, QImage::Format_RGB32);
    img.fill(color);
    ASSERT_TRUE(img.save(path, "PNG"));
  };
  image(secret, Qt::red);
  image(h + "/own.png", Qt::blue);
  fx.write(h + "/own.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\">"
                           "<rect width=\"8\" height=\"8\" fill=\"#0000ff\"/></svg>");
  // The link in the home leads into the secret folder, so a path through it reaches s.png.
  fx.link(fx.root + "/secret", h + "/lnk");
  const QString themeApps = h + "/.local/share/icons/hicolor/32x32/apps";
  image(themeApps + "/mine.png", Qt::blue);
  // A theme icon name whose file is a link to the secret image.
  fx.link(secret, themeApps + "/leaky.png");
  fx.write(h + "/.local/share/icons/hicolor/index.theme",
           "[Icon Theme]\nName=Hicolor\nDirectories=32x32/apps\n[32x32/apps]\nSize=32\nType=Fixed\n");
  // The fixture root and its home stay traversable by others, while the secret folder drops all
  // group and other access. The home, links included through -h, is handed to uid and gid 65534,
  // so the invoking user owns only the home.
  ASSERT_TRUE(runTool("/bin/chmod", {"755", "--", fx.root, fx.root + "/home"}));
  ASSERT_TRUE(runTool("/bin/chmod", {"-R", "go-rwx", "--", fx.root + "/secret"}));
  ASSERT_TRUE(runTool("/bin/chown", {"-R", "-h", "65534:65534", "--", h}));
  InvokingUser::setForTesting(UserAccount{QStringLiteral("nobody"), h, 65534, 65534});
  const QString theme = QIcon::themeName();
  QIcon::setThemeName(QStringLiteral("hicolor"));
  // The theme is reloaded so the fixture's user icon folders are searched.
  UninstallItemIcon::reloadThemes(fx.locations.userIconDirs);

  const struct {
    QString icon;
    // The red secret image must never appear; the blue ones must appear exactly.
    QColor shown;  // invalid: anything but the image named
  } rows[] = {{h + "/lnk/s.png", {}}, {h + "/own.png", QColor(Qt::blue)}, {h + "/own.svg", QColor(Qt::blue)},
              {"mine", QColor(Qt::blue)}, {"leaky", {}}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.icon.toStdString());
    AMAppItem item;
    item.path = h + "/.local/share/applications/x.desktop";
    item.iconName = r.icon;
    const QImage shown = UninstallItemIcon::pixmap(item, 32).toImage();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.width(), 32);
    // The centre pixel stands for the whole image, since each source image is filled with one
    // colour.
    const QColor centre = shown.pixelColor(shown.width() / 2, shown.height() / 2);
    if (r.shown.isValid())
      EXPECT_EQ(centre, r.shown);
    else
      EXPECT_NE(centre, QColor(Qt::red));
  }
  QIcon::setThemeName(theme);
  // Reloading with an empty list drops the fixture's folders for later tests.
  UninstallItemIcon::reloadThemes({});
}

}  // namespace
