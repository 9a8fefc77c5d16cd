// Draws the Erase Files screen on a real X display (its own Xvfb) and writes PNGs to look at into
// <build>/gallery/shredder: the empty state, the list state, the progress dialog, the history panel.
#include "DoDataBase.h"
#include "FileEraserProgressViewController.h"
#include "FileEraserViewController.h"
#include "HistoryViewController.h"
#include "InvokingUser.h"
#include "ResourcePaths.h"
#include "ScreenTestSupport.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardItemModel>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QString galleryDir() {
  const QString dir = QStringLiteral(ORVELLE_BUILD_DIR "/gallery/shredder");
  QDir().mkpath(dir);
  return dir;
}

void save(QWidget& w, const QString& name) {
  const QString path = galleryDir() + "/" + name;
  const QPixmap pm = w.grab();
  ASSERT_FALSE(pm.isNull());
  ASSERT_TRUE(pm.save(path, "PNG")) << path.toStdString();
  std::printf("gallery: %s\n", qPrintable(path));
}

void settle(QWidget& w) {
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  QTest::qWait(80);
}

}  // namespace

TEST(ShredderGallery, States) {
  ScopedDialogRunner runner(DialogRunners::nonBlocking);
  UserDefaults::setEraserTimes(7);
  QTemporaryDir dir;
  auto file = [&](const QString& rel, int bytes) {
    const QString p = dir.path() + "/" + rel;
    QDir().mkpath(QFileInfo(p).path());
    QFile f(p);
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray(bytes, 'x'));
    return p;
  };
  FileEraserViewController screen;
  screen.setSlideDurationForTesting(0);
  screen.resize(720, 600);
  settle(screen);
  save(screen, "empty-state.png");

  screen.viewDragAction({file("Reports/q1.xlsx", 48213), dir.path() + "/Reports", file("passport-scan.pdf", 2400000),
                         file("notes.txt", 812), file("tax-2025.zip", 130000000)});
  screen.selectListButton(2);
  QTest::qWait(80);
  save(screen, "list-state.png");

  auto* pro = new FileEraserProgressViewController;
  QPointer<StatusAttachedWindow> host = presentDialog(pro, &screen);
  pro->setRemoveProgress(40, dir.path() + "/passport-scan.pdf", "2 of 5 items");
  pro->setUsedTimeLabelValue(FileEraserViewController::elapsedText(65));
  ASSERT_TRUE(host);
  settle(*host);
  save(*host, "progress-dialog.png");
  pro->closeWindow();

  DoDataBase* db = DoDataBase::returnDoDataBase();
  db->setClockForTesting([] { return QDateTime(QDate(2026, 3, 12), QTime(16, 4, 31)); });
  db->writeWipeVolumesOrFree("USB STICK", "Erased", true);
  db->setClockForTesting([] { return QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53)); });
  db->writePlistForHistoryWithArr({{"/home/alice/Documents/passport-scan.pdf", "Erased"},
                                   {"/home/alice/Documents/Reports", "Erased"},
                                   {"/home/alice/Documents/tax-2025.zip", "Failed"}});
  db->setClockForTesting({});
  screen.historyButtonAction();
  screen.historyVC()->outlineViewShouldSelectItem(screen.historyVC()->model()->index(0, 0));
  QTest::qWait(80);
  save(screen, "history-panel.png");
}

int main(int argc, char** argv) {
  int fds[2];
  if (pipe(fds) != 0) return 2;
  const pid_t xvfb = fork();
  if (xvfb == 0) {
    close(fds[0]);
    const std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten", "tcp",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string display;
  char ch;
  while (read(fds[0], &ch, 1) == 1 && ch != '\n') display += ch;
  close(fds[0]);
  if (xvfb < 0 || display.empty()) {
    std::fprintf(stderr, "Xvfb did not start\n");
    if (xvfb > 0) kill(xvfb, SIGTERM);
    return 2;
  }
  setenv("DISPLAY", (":" + display).c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  int rc;
  {
    QTemporaryDir config;
    ::setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
    QApplication app(argc, argv);
    ScreenTest::resetResources();
    ResourcePaths::setResourcesDirForTesting(ScreenTest::resourcesDir());
    InvokingUser::setForTesting({QStringLiteral("alice"), ScreenTest::home(), 1000, 1000});
    ::testing::InitGoogleTest(&argc, argv);
    rc = RUN_ALL_TESTS();
  }
  kill(xvfb, SIGTERM);
  waitpid(xvfb, nullptr, 0);
  return rc;
}
