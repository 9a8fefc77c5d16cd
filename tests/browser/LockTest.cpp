// A browser that runs keeps part of its profile in memory and writes it back when it quits, so a
// profile its browser holds is in use as a whole. Whether it is held is read from the lock the
// browser itself takes, whatever its program is called.
#include "BrowserFixture.h"
#include "InternetCleaner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace BrowserFixture;

namespace {

QString chromeLock(const Home& home) { return home.home + "/.config/google-chrome/SingletonLock"; }

// A Unix socket that takes connections, in a folder of its own, as a running browser's.
class Listener {
 public:
  Listener() {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const QByteArray p = QFile::encodeName(path());
    std::memcpy(a.sun_path, p.constData(), size_t(p.size()));
    listening_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 8) == 0;
  }
  ~Listener() {
    if (fd_ >= 0) ::close(fd_);
  }
  QString path() const { return dir_.path() + "/SingletonSocket"; }
  bool listening() const { return listening_; }

 private:
  QTemporaryDir dir_;
  int fd_ = -1;
  bool listening_ = false;
};

void makeLink(const QString& target, const QString& link) {
  ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0)
      << link.toStdString();
}

}  // namespace

TEST(ProfileLocks, TheBrowsersOwnLockDecides) {
  // link: where the lock link goes, relative to the home ("" for none); its target with HOST for
  // this machine's name, LIVE for a live browser process that has the lock's folder open, ASIDE
  // for a live browser of another folder, OTHER for a live process that is no browser (a
  // browser's number taken by another program), DEAD for one that ended, HOLDER for the process
  // that holds ".parentlock" (taken when parentLock is set). socket: a "SingletonSocket" beside
  // the lock leads to a socket that answers. NSPID: the number a browser in another pid namespace
  // writes, its folder open in a process here. closable: the holder's pid is known here.
  struct Case {
    const char* name;
    const char* key;
    const char* link;
    const char* target;
    bool parentLock;
    bool socket;
    bool held;
    bool closable;
  };
  const char* chromeLink = ".config/google-chrome/SingletonLock";
  const char* firefoxLink = ".mozilla/firefox/k3x9.default-release/lock";
  const Case cases[] = {
      {"Chrome's lock naming a live browser of this host", "Google Chrome", chromeLink, "HOST-LIVE", false, false, true,
       true},
      {"Chrome's lock naming a browser that runs on another folder", "Google Chrome", chromeLink, "HOST-ASIDE", false,
       false, false, false},
      {"Chrome's lock naming a live process that is no browser", "Google Chrome", chromeLink, "HOST-OTHER", false, false,
       false, false},
      {"Chrome's lock of a browser in another pid namespace, its socket answering", "Google Chrome", chromeLink,
       "HOST-OTHER", false, true, true, false},
      {"Chrome's lock of a browser in another pid namespace, a file of its folder open", "Google Chrome", chromeLink,
       "HOST-NSPID", false, false, true, false},
      {"Chrome's lock left by a browser that was killed", "Google Chrome", chromeLink, "HOST-DEAD", false, false, false,
       false},
      {"Chrome's lock of another machine sharing the home", "Google Chrome", chromeLink, "elsewhere.example-DEAD", false,
       false, true, false},
      {"Chrome's lock that says no process", "Google Chrome", chromeLink, "HOST", false, false, true, false},
      {"Opera keeps the lock in its profile folder", "Opera", ".config/opera/SingletonLock", "HOST-LIVE", false, false,
       true, true},
      {"no lock at all", "Google Chrome", "", "", false, false, false, false},
      {"Firefox's .parentlock held, with the link that says so", "Firefox", firefoxLink, "127.0.0.1:+HOLDER", true,
       false, true, true},
      {"Firefox's .parentlock held without a link", "Firefox", "", "", true, false, true, true},
      {"Firefox's link left by a crash: .parentlock is free", "Firefox", firefoxLink, "127.0.0.1:+LIVE", false, false,
       false, false},
      {"Firefox's link alone (no fcntl locks) naming a live browser", "Firefox", firefoxLink, "127.0.0.1:LIVE", false,
       false, true, true},
      {"Firefox's link alone naming a browser of another profile", "Firefox", firefoxLink, "127.0.0.1:ASIDE", false,
       false, false, false},
      {"Firefox's link alone naming a live process that is no browser", "Firefox", firefoxLink, "127.0.0.1:OTHER", false,
       false, false, false},
      {"Firefox's link alone naming a process that ended", "Firefox", firefoxLink, "127.0.0.1:DEAD", false, false, false,
       false},
      {"Firefox's link alone of another machine", "Firefox", firefoxLink, "192.0.2.7:DEAD", false, false, true, false},
  };
  const QString dead = QString::number(endedPid());
  FakeBrowser aside(QStringLiteral("chromium"));
  ASSERT_GT(aside.pid(), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Home home;
    std::unique_ptr<LockHolder> holder;
    if (c.parentLock) {
      holder = std::make_unique<LockHolder>(home.firefoxProfile() + "/.parentlock");
      ASSERT_TRUE(holder->holds());
    }
    std::unique_ptr<FakeBrowser> browser;
    std::unique_ptr<FakeBrowser> sandboxed;
    std::unique_ptr<Listener> listener;
    if (*c.link) {
      const QString link = home.home + "/" + c.link;
      const QString folder = QFileInfo(link).path();
      ASSERT_TRUE(QDir().mkpath(folder));
      if (QByteArray(c.target).contains("LIVE")) {
        browser = std::make_unique<FakeBrowser>(QStringLiteral("chromium"), folder);
        ASSERT_GT(browser->pid(), 0);
      }
      // A process that has the folder open, seen here under a number that is no browser.
      if (QByteArray(c.target).contains("NSPID")) sandboxed = std::make_unique<FakeBrowser>(QStringLiteral("bwrap"), folder);
      QString target = QString::fromLatin1(c.target);
      target.replace("HOST", ProfileLock::hostName())
          .replace("LIVE", QString::number(browser ? browser->pid() : 0))
          .replace("ASIDE", QString::number(aside.pid()))
          .replace("NSPID", "1")
          .replace("OTHER", QString::number(::getpid()))
          .replace("DEAD", dead)
          .replace("HOLDER", QString::number(holder ? holder->pid() : 0));
      makeLink(target, link);
      if (c.socket) {
        listener = std::make_unique<Listener>();
        ASSERT_TRUE(listener->listening());
        makeLink(listener->path(), folder + "/SingletonSocket");
      }
    }
    const InternetCleaner cleaner(home.environment());
    const ProfileLock::State state = cleaner.profileLock(tableItem(cleaner, c.key, "Cookies"));
    EXPECT_EQ(state.held, c.held);
    // Only a process shown to hold the profile is named, for "Close" to end.
    EXPECT_EQ(state.pid, !c.closable ? 0 : holder ? holder->pid() : browser->pid());
    // Every item of the browser goes by the same lock, its cache (kept outside the profile) too.
    EXPECT_EQ(cleaner.profileLock(tableItem(cleaner, c.key, "Caches")).held, c.held);
    // A lock that holds nothing keeps nothing from being cleaned; a held one is never taken over.
    const QByteArray lockBefore = *c.link ? QFile::encodeName(QFile::symLinkTarget(home.home + "/" + c.link)) : QByteArray();
    QString size;
    ToGetDB::Trouble trouble;
    EXPECT_EQ(cleaner.cleanItem(tableItem(cleaner, c.key, "Cookies"), &size, &trouble), !c.held)
        << trouble.why.toStdString();
    EXPECT_EQ(trouble.inUse, c.held);
    if (c.held && *c.link) {
      EXPECT_EQ(QFile::encodeName(QFile::symLinkTarget(home.home + "/" + c.link)), lockBefore);
    }
  }
}

// Both browsers hold their profiles, the locks taken as the browsers take them: the scan shows
// every item in use without opening its data, every clean fails as in use, and no file changes.
// Once the browsers let go, every item is cleaned.
TEST(ProfileLocks, AHeldProfileFailsEveryItemAsInUseAndChangesNoFile) {
  Home home;
  auto firefox = std::make_unique<LockHolder>(home.firefoxProfile() + "/.parentlock");
  ASSERT_TRUE(firefox->holds());
  makeLink(QStringLiteral("127.0.0.1:+%1").arg(firefox->pid()), home.firefoxProfile() + "/lock");
  auto chrome = std::make_unique<FakeBrowser>(QStringLiteral("chrome"), home.home + "/.config/google-chrome");
  makeLink(QStringLiteral("%1-%2").arg(ProfileLock::hostName()).arg(chrome->pid()), chromeLock(home));
  const QMap<QString, QByteArray> before = treeSnapshot(home.dir.path());

  const InternetCleaner cleaner(home.environment());
  const QList<BrowerObjPtr> found = cleaner.getBrowserArr();
  ASSERT_EQ(found.size(), 2);
  for (const BrowerObjPtr& b : found)
    for (const BrowerObjPtr& item : b->chrArr) {
      SCOPED_TRACE(b->name.toStdString() + ": " + item->name.toStdString());
      EXPECT_EQ(item->size, "In use");
      EXPECT_TRUE(item->inUse);
      QString size;
      ToGetDB::Trouble trouble;
      EXPECT_FALSE(cleaner.cleanItem(*item, &size, &trouble));
      EXPECT_TRUE(trouble.inUse);
      EXPECT_TRUE(trouble.why.contains("in use")) << trouble.why.toStdString();
      EXPECT_TRUE(size.isEmpty());
    }
  EXPECT_TRUE(treeSnapshot(home.dir.path()) == before) << "a held profile is not touched";
  QStringList names;
  for (const auto& [key, lock] : cleaner.heldProfiles({"Google Chrome", "Firefox", "Opera", "Safari"})) names << key;
  EXPECT_EQ(names, (QStringList{"Google Chrome", "Firefox"}));

  // Firefox quits (its link goes with it); Chrome was killed and left its link behind.
  firefox.reset();
  chrome.reset();
  QFile::remove(home.firefoxProfile() + "/lock");
  QFile::remove(chromeLock(home));
  makeLink(QStringLiteral("%1-%2").arg(ProfileLock::hostName()).arg(endedPid()), chromeLock(home));
  EXPECT_TRUE(cleaner.heldProfiles({"Google Chrome", "Firefox"}).isEmpty());
  for (const BrowerObjPtr& b : cleaner.getBrowserArr())
    for (const BrowerObjPtr& item : b->chrArr) {
      QString size;
      ToGetDB::Trouble trouble;
      EXPECT_TRUE(cleaner.cleanItem(*item, &size, &trouble)) << item->name.toStdString() << ": " << trouble.why.toStdString();
    }
}

// Firefox's cookies.sqlite goes as a whole file, and only when nobody else has it open: another
// connection holding it exclusively keeps it, and the item is in use.
TEST(ProfileLocks, ACookieDatabaseHeldExclusivelyStaysAndIsInUse) {
  Home home;
  const QString cookies = home.firefoxProfile() + "/cookies.sqlite";
  sqlite3* browser = nullptr;
  ASSERT_EQ(sqlite3_open(cookies.toUtf8().constData(), &browser), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(browser, "begin exclusive; update moz_cookies set lastAccessed = 2", nullptr, nullptr, nullptr),
            SQLITE_OK);

  const InternetCleaner cleaner(home.environment());
  QString size;
  ToGetDB::Trouble trouble;
  EXPECT_FALSE(cleaner.cleanItem(tableItem(cleaner, "Firefox", "Cookies"), &size, &trouble));
  EXPECT_TRUE(trouble.inUse) << trouble.why.toStdString();
  EXPECT_TRUE(size.isEmpty());
  ASSERT_EQ(sqlite3_exec(browser, "commit", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(browser);
  EXPECT_EQ(queryInt(cookies, "select count(*) from moz_cookies where name like 'ffcookie-secret-%'"), 3);

  EXPECT_TRUE(cleaner.cleanItem(tableItem(cleaner, "Firefox", "Cookies"), &size, &trouble)) << trouble.why.toStdString();
  EXPECT_EQ(size, "0 byte");
  EXPECT_EQ(filesContaining(home.firefoxProfile(), "ffcookie-secret").join(", ").toStdString(), "");
}

// In write-ahead mode a connection that has only read keeps its hold on the file (no transaction
// open, nothing written): cookies.sqlite is still in use then, and stays with its rows.
TEST(ProfileLocks, ACookieDatabaseAnotherConnectionHasReadStaysAndIsInUse) {
  Home home;
  const QString cookies = home.firefoxProfile() + "/cookies.sqlite";
  exec(cookies, "pragma journal_mode = wal");
  sqlite3* reader = nullptr;
  ASSERT_EQ(sqlite3_open(cookies.toUtf8().constData(), &reader), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(reader, "select count(*) from moz_cookies", nullptr, nullptr, nullptr), SQLITE_OK);

  const InternetCleaner cleaner(home.environment());
  QString size;
  ToGetDB::Trouble trouble;
  EXPECT_FALSE(cleaner.cleanItem(tableItem(cleaner, "Firefox", "Cookies"), &size, &trouble));
  EXPECT_TRUE(trouble.inUse) << trouble.why.toStdString();
  EXPECT_TRUE(QFile::exists(cookies));
  sqlite3_close(reader);
  EXPECT_EQ(queryInt(cookies, "select count(*) from moz_cookies where name like 'ffcookie-secret-%'"), 3);

  EXPECT_TRUE(cleaner.cleanItem(tableItem(cleaner, "Firefox", "Cookies"), &size, &trouble)) << trouble.why.toStdString();
  EXPECT_FALSE(QFile::exists(cookies));
}

// The cleaner's own hold is taken only where the lock is proven stale: a live browser's lock,
// another host's, one whose socket answers and a .parentlock another process has locked all
// refuse the hold as in use and stay as they are; a lock left by a browser that ended is taken
// and given back.
TEST(ProfileLocks, TheCleanersHoldNeverTakesAHeldLock) {
  enum Kind { LiveBrowser, OtherHost, SocketAnswers, ParentLockHeld, Ended };
  struct Case {
    const char* name;
    Kind kind;
    bool refused;
  };
  const Case cases[] = {
      {"a live browser of this folder", LiveBrowser, true},
      {"another host's browser", OtherHost, true},
      {"a browser of another pid namespace, answering on its socket", SocketAnswers, true},
      {"Firefox's .parentlock locked by another process", ParentLockHeld, true},
      {"a browser that ended", Ended, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Home home;
    const InternetCleaner cleaner(home.environment());
    const QString data = home.home + "/.config/google-chrome";
    std::unique_ptr<FakeBrowser> browser;
    std::unique_ptr<LockHolder> holder;
    std::unique_ptr<Listener> listener;
    const QString host = ProfileLock::hostName();
    if (c.kind == LiveBrowser) {
      browser = std::make_unique<FakeBrowser>(QStringLiteral("chrome"), data);
      makeLink(QStringLiteral("%1-%2").arg(host).arg(browser->pid()), data + "/SingletonLock");
    } else if (c.kind == OtherHost) {
      makeLink(QStringLiteral("elsewhere.example-%1").arg(endedPid()), data + "/SingletonLock");
    } else if (c.kind == SocketAnswers) {
      listener = std::make_unique<Listener>();
      makeLink(QStringLiteral("%1-1").arg(host), data + "/SingletonLock");
      makeLink(listener->path(), data + "/SingletonSocket");
    } else if (c.kind == ParentLockHeld) {
      holder = std::make_unique<LockHolder>(home.firefoxProfile() + "/.parentlock");
      ASSERT_TRUE(holder->holds());
    } else {
      makeLink(QStringLiteral("%1-%2").arg(host).arg(endedPid()), data + "/SingletonLock");
    }
    const QMap<QString, QByteArray> before = treeSnapshot(home.dir.path());
    ProfileHold::Refusal refusal;
    std::shared_ptr<ProfileHold> hold =
        c.kind == ParentLockHeld ? ProfileHold::firefox(cleaner.files(), home.firefoxProfile(), {}, &refusal)
                                 : ProfileHold::chromium(cleaner.files(), data, {}, &refusal);
    EXPECT_EQ(hold == nullptr, c.refused) << refusal.why.toStdString();
    EXPECT_EQ(refusal.inUse, c.refused) << refusal.why.toStdString();
    if (c.refused) {
      EXPECT_TRUE(treeSnapshot(home.dir.path()) == before) << "a held lock stays as it is";
    } else {
      EXPECT_EQ(QFile::symLinkTarget(data + "/SingletonLock").section('/', -1),
                QStringLiteral("%1-%2").arg(host).arg(::getpid()));
      hold.reset();
      EXPECT_FALSE(QFileInfo(data + "/SingletonLock").isSymLink()) << "the cleaner's lock goes with its hold";
    }
  }
}

// A browser updated while it runs still runs its old, removed, binary: it is still a browser. A
// process that has ended but is not yet reaped runs nothing and holds nothing.
TEST(ProfileLocks, BrowserProcessesAsTheKernelShowsThem) {
  FakeBrowser updated(QStringLiteral("chromium"));
  ASSERT_GT(updated.pid(), 0);
  ASSERT_TRUE(QFile::remove(updated.program()));
  ASSERT_TRUE(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(updated.pid())).endsWith(" (deleted)") ||
              !QFileInfo::exists(QStringLiteral("/proc/%1/exe").arg(updated.pid())));
  EXPECT_TRUE(ProfileLock::isBrowserProcess(updated.pid()));
  FakeBrowser other(QStringLiteral("sleep"));
  ASSERT_TRUE(QFile::remove(other.program()));
  EXPECT_FALSE(ProfileLock::isBrowserProcess(other.pid()));

  const pid_t zombie = ::fork();
  if (zombie == 0) ::_exit(0);
  ASSERT_GT(zombie, 0);
  // Wait, with a generous limit, until the child has ended (and is a zombie, since nobody reaps it).
  bool ended = false;
  for (int i = 0; i < 3000 && !ended; ++i) {
    siginfo_t info{};
    ended = ::waitid(P_PID, id_t(zombie), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == zombie;
    if (!ended) ::usleep(10 * 1000);
  }
  ASSERT_TRUE(ended);
  EXPECT_FALSE(ProfileLock::processLives(zombie));
  ::waitpid(zombie, nullptr, 0);
}

// The cleaner cannot take the lock (the data folder does not let the user make it): nothing of
// the profile is cleaned, though its own folder could be written, and the item says why.
TEST(ProfileLocks, ALockThatCannotBeTakenKeepsTheCleanFromStarting) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  Home home;
  giveHomeToNobody(home);
  const QString data = home.home + "/.config/google-chrome";
  ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), 0555), 0);
  InternetCleaner::Environment env = home.environment();
  env.user = SafeFs::UserRights::of(kNobody);
  const InternetCleaner cleaner(env);
  const QByteArray before = readAll(home.chrome("History"));
  QString size;
  ToGetDB::Trouble trouble;
  EXPECT_FALSE(cleaner.cleanItem(tableItem(cleaner, "Google Chrome", "Browsing History"), &size, &trouble));
  EXPECT_TRUE(trouble.why.contains("SingletonLock cannot be made")) << trouble.why.toStdString();
  EXPECT_FALSE(trouble.inUse);
  EXPECT_TRUE(readAll(home.chrome("History")) == before);
  ::chmod(QFile::encodeName(data).constData(), 0755);
}

// A cleaner ended by force (kill -9) leaves its socket's private folder in the temporary folder:
// the next one removes it, and only such folders: not one that was just made, not one whose
// socket answers (another cleaner's hold), not another user's.
TEST(ProfileLocks, PrivateFoldersLeftBehindAreRemovedAtTheNextStart) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  QTemporaryDir tmp;
  const QByteArray oldTmp = qgetenv("TMPDIR");
  qputenv("TMPDIR", QFile::encodeName(tmp.path()));
  // A folder as a cleaner leaves it: its socket bound, nobody listening any more.
  const auto leftBehind = [&](const QString& name, bool old) {
    const QString dir = tmp.path() + "/" + name;
    EXPECT_TRUE(QDir().mkpath(dir));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const QByteArray p = QFile::encodeName(dir + "/SingletonSocket");
    std::memcpy(a.sun_path, p.constData(), size_t(p.size()));
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ::close(fd);
    EXPECT_TRUE(QFile::link("12345", dir + "/SingletonCookie"));
    if (old) {
      const timespec times[2] = {{::time(nullptr) - 600, 0}, {::time(nullptr) - 600, 0}};
      EXPECT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(dir).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
    }
    return dir;
  };
  // Another cleaner's hold, made first.
  Home home;
  const InternetCleaner cleaner(home.environment());
  ProfileHold::Refusal refusal;
  std::shared_ptr<ProfileHold> live = ProfileHold::chromium(cleaner.files(), home.home + "/.config/google-chrome", {}, &refusal);
  ASSERT_TRUE(live) << refusal.why.toStdString();
  const QStringList made = QDir(tmp.path()).entryList({".orvelle-browser-*"}, QDir::Dirs | QDir::Hidden);
  ASSERT_EQ(made.size(), 1);
  const QString liveFolder = tmp.path() + "/" + made.first();
  const QString killed = leftBehind(".orvelle-browser-Killed", true);
  const QString young = leftBehind(".orvelle-browser-Young1", false);
  const QString others = leftBehind(".orvelle-browser-Others", true);
  ASSERT_EQ(::chown(QFile::encodeName(others).constData(), kNobody, kNobody), 0);
  const QString unrelated = leftBehind(".other-program-Killed", true);
  const timespec times[2] = {{::time(nullptr) - 600, 0}, {::time(nullptr) - 600, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(liveFolder).constData(), times, AT_SYMLINK_NOFOLLOW), 0);

  EXPECT_EQ(ProfileHold::removeLeftoversNow(), 1);
  EXPECT_FALSE(QFileInfo::exists(killed));
  for (const QString& kept : {young, others, unrelated, liveFolder}) EXPECT_TRUE(QFileInfo::exists(kept)) << kept.toStdString();
  live.reset();
  if (oldTmp.isNull()) qunsetenv("TMPDIR");
  else qputenv("TMPDIR", oldTmp);
}
