// The browsers themselves write a profile (headless, on a page of a server the test starts on
// localhost), and the cleaner cleans it: this catches drift in the browsers' layouts and schemas
// that hand-made fixtures cannot.
#include "BrowserFixture.h"
#include "InternetCleaner.h"
#include "SafeFs.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace BrowserFixture;

namespace {

// A page with a title, a cookie set over HTTP and one set by the page, stored data and a form that
// submits itself to a second page. The cookies' names are markers: their values are stored
// encrypted by Chromium.
const QByteArray kCookieHeader = "Set-Cookie: MarkerHttpCookieZQ=1; Max-Age=99999; Path=/\r\n";
const QByteArray kFormPage =
    "<html><head><title>MarkerTitleZQ</title></head><body>"
    "<form id='f' action='done.html' method='get'><input name='q' id='q' autocomplete='on'>"
    "<input type='submit'></form><script>"
    "localStorage.setItem('k', 'MarkerStoreZQ'); document.cookie = 'MarkerJsCookieZQ=MarkerCookieZQ; max-age=99999';"
    "document.getElementById('q').value = 'MarkerFormZQ';"
    "setTimeout(function () { document.getElementById('f').requestSubmit(); }, 300);"
    "</script></body></html>";
const QByteArray kDonePage = "<html><head><title>MarkerDoneZQ</title></head><body>done</body></html>";

// A small HTTP server on 127.0.0.1 that serves the two pages from a thread of its own.
class PageServer {
 public:
  PageServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 16) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      return;
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~PageServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  int port() const { return port_; }
  QString url(const char* page) const { return QStringLiteral("http://127.0.0.1:%1/%2").arg(port_).arg(page); }
  bool saw(const char* path) {
    std::lock_guard<std::mutex> l(lock_);
    for (const QByteArray& r : requests_)
      if (r.startsWith(path)) return true;
    return false;
  }

 private:
  void serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      QByteArray request;
      char buf[4096];
      while (!request.contains("\r\n\r\n")) {
        pollfd q{c, POLLIN, 0};
        if (::poll(&q, 1, 2000) <= 0) break;
        const ssize_t n = ::read(c, buf, sizeof buf);
        if (n <= 0) break;
        request.append(buf, n);
      }
      const QByteArray path = request.split(' ').value(1);
      {
        std::lock_guard<std::mutex> l(lock_);
        requests_ << path;
      }
      const QByteArray body = path.startsWith("/form.html") ? kFormPage : path.startsWith("/done.html") ? kDonePage : "";
      const QByteArray head = body.isEmpty()           ? QByteArray("HTTP/1.1 404 Not Found\r\n")
                              : body == kFormPage ? "HTTP/1.1 200 OK\r\n" + kCookieHeader
                                                  : QByteArray("HTTP/1.1 200 OK\r\n");
      const QByteArray reply = head + "Content-Type: text/html\r\nConnection: close\r\nContent-Length: " +
                               QByteArray::number(body.size()) + "\r\n\r\n" + body;
      qsizetype sent = 0;
      while (sent < reply.size()) {
        const ssize_t n = ::write(c, reply.constData() + sent, size_t(reply.size() - sent));
        if (n <= 0) break;
        sent += n;
      }
      ::close(c);
    }
  }

  int fd_ = -1;
  int port_ = 0;
  std::atomic_bool stop_{false};
  std::thread thread_;
  std::mutex lock_;
  QList<QByteArray> requests_;
};

// A browser the test starts in a session of its own; whatever is left of that session when the
// test ends is ended through the session's id, which is the browser's pid.
// The environment a browser of the test runs in: the test's home, no display or session bus, and a
// temporary folder of its own (tmp), which the test removes with whatever the browser left there.
QProcessEnvironment browserEnvironment(const QString& home, const QString& tmp,
                                       const QList<std::pair<QString, QString>>& extra = {}) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* v : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "DISPLAY", "WAYLAND_DISPLAY",
                        "DBUS_SESSION_BUS_ADDRESS"})
    env.remove(QString::fromLatin1(v));
  env.insert(QStringLiteral("HOME"), home);
  env.insert(QStringLiteral("TMPDIR"), tmp);
  for (const auto& [name, value] : extra) env.insert(name, value);
  return env;
}

bool waitFor(const std::function<bool()>& done, int ms);

class RunningBrowser {
 public:
  RunningBrowser(const QString& program, const QStringList& args, const QString& home,
                 const QList<std::pair<QString, QString>>& extra = {}) {
    const QProcessEnvironment env = browserEnvironment(home, tmp_.path(), extra);
    process_.setProcessEnvironment(env);
    process_.setProgram(program);
    process_.setArguments(args);
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.setStandardErrorFile(QProcess::nullDevice());
    process_.setChildProcessModifier([] { ::setsid(); });
    process_.start();
    process_.waitForStarted(10000);
    pid_ = process_.processId();
  }
  ~RunningBrowser() { stop(); }
  bool started() const { return pid_ > 0; }
  // Asks the browser to quit (it saves what it holds) and waits; then ends what is left of its
  // session.
  void stop() {
    if (pid_ <= 0) return;
    if (process_.state() != QProcess::NotRunning) {
      ::kill(pid_, SIGTERM);
      if (!process_.waitForFinished(15000)) {
        ::kill(-pid_, SIGKILL);
        process_.waitForFinished(5000);
      }
    }
    // Helper processes of the browser's own session, should any outlive it. They are not our
    // children, so nothing tells when they are gone but the process table: until then they can
    // still hold the profile's files open, which is "in use" to the cleaner.
    ::kill(-pid_, SIGKILL);
    const qint64 session = pid_;
    waitFor([session] { return !sessionAlive(session); }, 60000);
    pid_ = 0;
  }

  // Whether a process of that session still runs (one that has ended and waits for its parent
  // holds nothing open).
  static bool sessionAlive(qint64 session) {
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
      bool number = false;
      entry.toLongLong(&number);
      if (!number) continue;
      QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
      if (!stat.open(QIODevice::ReadOnly)) continue;
      // After the name in parentheses: state, parent, process group, session.
      const QByteArray line = stat.readAll();
      const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
      if (fields.size() > 3 && fields[0] != "Z" && fields[3].toLongLong() == session) return true;
    }
    return false;
  }

 private:
  QTemporaryDir tmp_;  // goes after the browser has ended
  QProcess process_;
  qint64 pid_ = 0;
};

// Waits, up to ms, until done() holds.
bool waitFor(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    ::usleep(100 * 1000);
  }
  return true;
}

// A count read from a copy of a database and its log while a browser has them open (and locked
// for itself); -1 when the copy cannot be read.
int countWhileRunning(const QString& path, const char* sql) {
  QTemporaryDir copy;
  const QString db = copy.path() + "/copy.sqlite";
  if (!QFile::copy(path, db)) return -1;
  QFile::copy(path + "-wal", db + "-wal");
  sqlite3* c = nullptr;
  int n = -1;
  if (sqlite3_open_v2(db.toUtf8().constData(), &c, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(c, 1000);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(c, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
      n = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
  }
  sqlite3_close(c);
  return n;
}

// Waits until one of the files (their bytes, as they are on disk) contains marker.
bool waitForBytes(const QStringList& files, const QByteArray& marker, int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    for (const QString& f : files)
      if (readAll(f).contains(marker)) return true;
    ::usleep(200 * 1000);
  }
  return false;
}

// Cleans every item of the browser with that key; the failures, as "<item>: <why>".
QStringList cleanEverything(const InternetCleaner& cleaner, const QString& key, QStringList* sizes) {
  QStringList failed;
  for (const BrowerObjPtr& b : cleaner.getBrowserArr())
    if (b->browserKey == key)
      for (const BrowerObjPtr& item : b->chrArr) {
        *sizes << item->name + "=" + item->size;
        QString size;
        ToGetDB::Trouble trouble;
        if (!cleaner.cleanItem(*item, &size, &trouble)) failed << item->name + ": " + trouble.why;
      }
  return failed;
}

// Every item of the browser named by key (of every browser found when key is empty) is "In use"
// and its clean fails as such, changing nothing.
void expectEveryItemInUse(const InternetCleaner& cleaner, const QString& key = {}) {
  int items = 0;
  for (const BrowerObjPtr& b : cleaner.getBrowserArr())
    if (key.isEmpty() || b->browserKey == key)
      for (const BrowerObjPtr& item : b->chrArr) {
        SCOPED_TRACE(item->name.toStdString());
        ++items;
        EXPECT_EQ(item->size, "In use");
        QString size;
        ToGetDB::Trouble trouble;
        EXPECT_FALSE(cleaner.cleanItem(*item, &size, &trouble));
        EXPECT_TRUE(trouble.inUse) << trouble.why.toStdString();
        EXPECT_TRUE(size.isEmpty());
      }
  EXPECT_EQ(items, 7);
}

// While the browser runs, its profile is its own: the scan shows every item in use, every clean
// fails as "in use", and the history stays.
void expectHeldByTheBrowser(const InternetCleaner& cleaner, const QString& key, const QString& file) {
  expectEveryItemInUse(cleaner, key);
  EXPECT_TRUE(readAll(file).contains("MarkerDoneZQ") || readAll(file + "-wal").contains("MarkerDoneZQ"));
}

QString findProgram(const char* path) { return QFileInfo(QString::fromLatin1(path)).isExecutable() ? QString::fromLatin1(path) : QString(); }

}  // namespace

TEST(RealBrowser, ChromiumWritesAProfileAndTheCleanerEmptiesIt) {
  const QString chromium = findProgram("/usr/lib/chromium/chromium");
  if (chromium.isEmpty()) GTEST_SKIP() << "chromium is not installed (scripts/deps --tests installs it)";
  Home home(false);
  writeFile(home.applications + "/google-chrome.desktop", "[Desktop Entry]\nName=Google Chrome\nType=Application\n");
  PageServer server;
  ASSERT_GT(server.port(), 0);
  const QString profile = home.home + "/.config/google-chrome/Default";
  {
    // Chromium's profile where Chrome's would be; its cache then goes where Chrome's goes.
    RunningBrowser browser(chromium,
                           {"--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--disable-background-networking",
                            "--disable-component-update", "--disable-sync", "--no-first-run",
                            "--user-data-dir=" + home.home + "/.config/google-chrome", server.url("form.html")},
                           home.home);
    ASSERT_TRUE(browser.started());
    // History reaches its file on the browser's own schedule (about ten seconds), cookies within
    // half a minute.
    ASSERT_TRUE(waitForBytes({profile + "/History", profile + "/History-journal"}, "MarkerDoneZQ", 30000))
        << "the browser never wrote its history";
    ASSERT_TRUE(waitForBytes({profile + "/Cookies", profile + "/Network/Cookies"}, "MarkerHttpCookieZQ", 60000))
        << "the browser never wrote its cookies";
    EXPECT_TRUE(server.saw("/done.html?q=MarkerFormZQ"));
    // Chromium is no "chrome" by name; its lock on the profile says that Chrome's profile is held.
    expectHeldByTheBrowser(InternetCleaner(home.environment()), "Google Chrome", profile + "/History");
    browser.stop();
  }
  ASSERT_TRUE(readAll(profile + "/History").contains("MarkerTitleZQ"));
  ASSERT_TRUE(QFileInfo(home.home + "/.config/google-chrome/SingletonLock").isSymLink())
      << "a browser ended by a signal leaves its lock behind, naming a process that is gone";
  int cookies = 0;
  for (const QString& file : {profile + "/Cookies", profile + "/Network/Cookies"})
    if (QFileInfo::exists(file)) cookies += queryInt(file, "select count(*) from cookies");
  ASSERT_GE(cookies, 2);

  const InternetCleaner cleaner(home.environment());
  QStringList sizes;
  EXPECT_EQ(cleanEverything(cleaner, "Google Chrome", &sizes).join("; ").toStdString(), "");
  EXPECT_TRUE(sizes.contains("Browsing History=2 Items")) << sizes.join(", ").toStdString();
  EXPECT_TRUE(sizes.contains(QStringLiteral("Cookies=%1 Items").arg(cookies))) << sizes.join(", ").toStdString();
  // No cookie's name is left in any file of the profile, and nothing of the visit, the title or the
  // typed value in the profile (but for the files that belong to no item and stay) or its cache.
  for (const char* marker : {"MarkerHttpCookieZQ", "MarkerJsCookieZQ", "MarkerCookieZQ"})
    EXPECT_EQ(filesContaining(profile, marker).join(", ").toStdString(), "") << marker;
  const QRegularExpression stays("^(Top Sites|Favicons|Shortcuts|Network Action Predictor|shared_proto_db/)");
  for (const char* marker : {"MarkerTitleZQ", "MarkerDoneZQ", "MarkerFormZQ"}) {
    QStringList left = filesContaining(profile, marker);
    left.removeIf([&](const QString& f) { return stays.match(f).hasMatch(); });
    EXPECT_EQ(left.join(", ").toStdString(), "") << marker;
  }
  for (const char* marker : {"MarkerTitleZQ", "MarkerDoneZQ", "MarkerFormZQ", "MarkerHttpCookieZQ", "MarkerJsCookieZQ"})
    EXPECT_EQ(filesContaining(home.home + "/.cache", marker).join(", ").toStdString(), "") << marker;
  EXPECT_EQ(filesContaining(profile, QStringLiteral("127.0.0.1:%1/").arg(server.port()).toUtf8())
                .filter(QRegularExpression("^(History|Web Data|Login Data|Sessions)"))
                .join(", ")
                .toStdString(),
            "");
  EXPECT_TRUE(QFileInfo::exists(profile + "/Preferences")) << "only the items' data goes";
}

TEST(RealBrowser, FirefoxWritesAProfileAndTheCleanerEmptiesIt) {
  const QString firefox = findProgram("/usr/lib/firefox-esr/firefox-esr");
  if (firefox.isEmpty()) GTEST_SKIP() << "firefox-esr is not installed (scripts/deps --tests installs it)";
  Home home(false);
  writeFile(home.applications + "/firefox-esr.desktop", "[Desktop Entry]\nName=Firefox ESR\nType=Application\n");
  PageServer server;
  ASSERT_GT(server.port(), 0);
  QString profile;
  {
    RunningBrowser browser(firefox, {"--headless", "--no-remote", server.url("form.html")}, home.home);
    ASSERT_TRUE(browser.started());
    QElapsedTimer t;
    t.start();
    // The browser picks its profile folder and name itself; wait for the visit to reach it.
    bool written = false;
    while (!written && t.elapsed() < 30000) {
      QDirIterator it(home.home, {"places.sqlite-wal", "places.sqlite"}, QDir::Files | QDir::Hidden,
                      QDirIterator::Subdirectories);
      while (it.hasNext() && !written) {
        const QString path = it.next();
        if (readAll(path).contains("MarkerDoneZQ")) {
          written = true;
          profile = QFileInfo(path).path();
        }
      }
      if (!written) ::usleep(200 * 1000);
    }
    ASSERT_TRUE(written) << "the browser never wrote its history";
    ASSERT_TRUE(waitForBytes({profile + "/cookies.sqlite", profile + "/cookies.sqlite-wal"}, "MarkerHttpCookieZQ", 30000))
        << "the browser never wrote its cookies";
    // Its default bookmarks reach the file on the browser's own schedule too.
    ASSERT_TRUE(waitFor(
        [&] { return countWhileRunning(profile + "/places.sqlite", "select count(*) from moz_bookmarks where fk is not null") > 0; },
        60000))
        << "the browser never wrote its bookmarks";
    EXPECT_TRUE(server.saw("/done.html?q=MarkerFormZQ"));
    expectHeldByTheBrowser(InternetCleaner(home.environment()), "Firefox", profile + "/places.sqlite");
    browser.stop();
  }

  const InternetCleaner cleaner(home.environment());
  const InternetCleaner::FirefoxPlace place = firefoxPlaceOf(cleaner);
  EXPECT_EQ(place.profile, profile) << "the profile the browser uses is the one found";
  ASSERT_FALSE(place.cache.isEmpty());
  const int bookmarks = queryInt(profile + "/places.sqlite", "select count(*) from moz_bookmarks where fk is not null");

  QStringList sizes;
  EXPECT_EQ(cleanEverything(cleaner, "Firefox", &sizes).join("; ").toStdString(), "");
  EXPECT_TRUE(sizes.contains("Browsing History=2 Items")) << sizes.join(", ").toStdString();
  for (const char* marker :
       {"MarkerTitleZQ", "MarkerDoneZQ", "MarkerFormZQ", "MarkerCookieZQ", "MarkerHttpCookieZQ", "MarkerJsCookieZQ"}) {
    EXPECT_EQ(filesContaining(profile, marker).join(", ").toStdString(), "") << marker;
    EXPECT_EQ(filesContaining(place.cache, marker).join(", ").toStdString(), "") << marker;
  }
  EXPECT_EQ(filesContaining(profile, "127.0.0.1").filter(QRegularExpression("^(places|formhistory|cookies|session)"))
                .join(", ")
                .toStdString(),
            "");
  // The browser's own default bookmarks survive the history clean.
  EXPECT_GT(bookmarks, 0);
  EXPECT_EQ(queryInt(profile + "/places.sqlite", "select count(*) from moz_bookmarks where fk is not null"), bookmarks);
  EXPECT_EQ(queryInt(profile + "/places.sqlite",
                     "select count(*) from moz_bookmarks b left join moz_places p on p.id = b.fk "
                     "where b.fk is not null and p.id is null"),
            0);
}

namespace {

const QStringList kChromiumFlags = {"--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
                                    "--disable-background-networking", "--disable-component-update", "--disable-sync",
                                    "--no-first-run"};

// Chromium, its data where Chrome's would be, visits the form page in profile (its folder name)
// until the visit (and, with cookies, the cookies, which take longer) are in that profile's files;
// then it quits.
void browseWithChromium(const QString& chromium, const Home& home, const PageServer& server, const QString& profile,
                        QString data = QString(), const QList<std::pair<QString, QString>>& extra = {},
                        bool cookies = true) {
  if (data.isEmpty()) data = home.home + "/.config/google-chrome";
  RunningBrowser browser(chromium,
                         kChromiumFlags + QStringList{"--user-data-dir=" + data, "--profile-directory=" + profile,
                                                      server.url("form.html")},
                         home.home, extra);
  ASSERT_TRUE(browser.started());
  const QString folder = data + "/" + profile;
  ASSERT_TRUE(waitForBytes({folder + "/History", folder + "/History-journal"}, "MarkerDoneZQ", 30000))
      << "the browser never wrote its history in " << profile.toStdString();
  if (cookies) {
    ASSERT_TRUE(waitForBytes({folder + "/Cookies", folder + "/Network/Cookies"}, "MarkerHttpCookieZQ", 60000))
        << "the browser never wrote its cookies in " << profile.toStdString();
  }
  browser.stop();
}

}  // namespace

// Chromium keeps two profiles and used "Profile 1" last: that one is scanned and cleaned, its
// cache too, and Default stays byte for byte; the screen's texts name the profile cleaned and the
// one left.
TEST(RealBrowser, ChromiumsLastUsedProfileIsTheOneCleaned) {
  const QString chromium = findProgram("/usr/lib/chromium/chromium");
  if (chromium.isEmpty()) GTEST_SKIP() << "chromium is not installed (scripts/deps --tests installs it)";
  Home home(false);
  writeFile(home.applications + "/google-chrome.desktop", "[Desktop Entry]\nName=Google Chrome\nType=Application\n");
  PageServer server;
  ASSERT_GT(server.port(), 0);
  // Default's cookies are taken out below: only its visit is waited for.
  browseWithChromium(chromium, home, server, "Default", QString(), {}, false);
  browseWithChromium(chromium, home, server, "Profile 1");
  const QString data = home.home + "/.config/google-chrome";
  const QString profile = data + "/Profile 1";
  ASSERT_TRUE(readAll(data + "/Local State").contains("\"last_used\":\"Profile 1\""));
  // Default's counts made to differ from Profile 1's, so the counts shown say which was read.
  insertRows(data + "/Default/History",
             "insert into urls(url, title, visit_count, typed_count, last_visit_time, hidden) values "
             "('https://default.example/' || ?1, 'Default only', 1, 0, 13300000000000000, 0)",
             5);
  for (const QString& file : {data + "/Default/Cookies", data + "/Default/Network/Cookies"})
    if (QFileInfo::exists(file)) exec(file, "delete from cookies");
  const QMap<QString, QByteArray> defaultBefore = treeSnapshot(data + "/Default");
  const QMap<QString, QByteArray> defaultCacheBefore = treeSnapshot(home.home + "/.cache/google-chrome/Default");
  ASSERT_TRUE(readAll(data + "/Default/History").contains("MarkerTitleZQ"));
  ASSERT_FALSE(filesContaining(home.home + "/.cache/google-chrome/Profile 1", "MarkerDoneZQ").isEmpty());

  const InternetCleaner cleaner(home.environment());
  int cookies = 0;
  for (const QString& file : {profile + "/Cookies", profile + "/Network/Cookies"})
    if (QFileInfo::exists(file)) cookies += queryInt(file, "select count(*) from cookies");
  ASSERT_GE(cookies, 2);
  QStringList sizes;
  for (const BrowerObjPtr& b : cleaner.getBrowserArr()) {
    if (b->browserKey == "Google Chrome") {
      EXPECT_EQ(b->profileNote, "Cleans Profile 1; 1 other profile is left as it is.");
    }
  }
  EXPECT_EQ(cleanEverything(cleaner, "Google Chrome", &sizes).join("; ").toStdString(), "");
  EXPECT_TRUE(sizes.contains("Browsing History=2 Items")) << sizes.join(", ").toStdString();
  EXPECT_TRUE(sizes.contains(QStringLiteral("Cookies=%1 Items").arg(cookies))) << sizes.join(", ").toStdString();
  EXPECT_EQ(cleaner.profileNote("Google Chrome", true), "Profile 1 cleaned; 1 other profile left as it is");

  for (const char* marker : {"MarkerHttpCookieZQ", "MarkerJsCookieZQ", "MarkerCookieZQ"})
    EXPECT_EQ(filesContaining(profile, marker).join(", ").toStdString(), "") << marker;
  const QRegularExpression stays("^(Top Sites|Favicons|Shortcuts|Network Action Predictor|shared_proto_db/)");
  for (const char* marker : {"MarkerTitleZQ", "MarkerDoneZQ", "MarkerFormZQ"}) {
    QStringList left = filesContaining(profile, marker);
    left.removeIf([&](const QString& f) { return stays.match(f).hasMatch(); });
    EXPECT_EQ(left.join(", ").toStdString(), "") << marker;
    EXPECT_EQ(filesContaining(home.home + "/.cache/google-chrome/Profile 1", marker).join(", ").toStdString(), "")
        << marker;
  }
  EXPECT_TRUE(treeSnapshot(data + "/Default") == defaultBefore) << "the other profile is left as it is";
  EXPECT_TRUE(treeSnapshot(home.home + "/.cache/google-chrome/Default") == defaultCacheBefore);
  EXPECT_FALSE(QFileInfo(data + "/SingletonLock").isSymLink()) << "the cleaner's own lock goes with its clean";
}

// A browser started while a large History is being cleaned finds the profile in use: it waits
// for the cleaner's answer instead of opening the files, starts once the clean is over, and the
// History it then opens is whole and clean.
TEST(RealBrowser, ChromiumStartedDuringACleanWaitsForIt) {
  const QString chromium = findProgram("/usr/lib/chromium/chromium");
  if (chromium.isEmpty()) GTEST_SKIP() << "chromium is not installed (scripts/deps --tests installs it)";
  Home home(false);
  writeFile(home.applications + "/google-chrome.desktop", "[Desktop Entry]\nName=Google Chrome\nType=Application\n");
  PageServer server;
  ASSERT_GT(server.port(), 0);
  browseWithChromium(chromium, home, server, "Default", QString(), {}, false);
  const QString data = home.home + "/.config/google-chrome";
  const QString history = data + "/Default/History";
  insertRows(history,
             "insert into urls(url, title, visit_count, typed_count, last_visit_time, hidden) values "
             "('https://large.example/page-' || ?1, 'A page of a long history, number ' || ?1 || ' of many', 1, 0, "
             "13300000000000000 + ?1, 0)",
             200000);
  const QString ours = QStringLiteral("%1-%2").arg(ProfileLock::hostName()).arg(::getpid());

  std::mutex m;
  std::condition_variable asked;
  bool browserAsked = false;
  ProfileHold::setOnAskedForTesting([&] {
    std::lock_guard<std::mutex> l(m);
    browserAsked = true;
    asked.notify_all();
  });
  std::unique_ptr<RunningBrowser> browser;
  QString lockWhileAsked;
  // In the middle of the History's clean, before its commit: the browser starts and asks.
  ToGetDB::setBeforeCommitForTesting([&](const QString& path) {
    if (path != history || browser) return;
    browser = std::make_unique<RunningBrowser>(
        chromium, kChromiumFlags + QStringList{"--user-data-dir=" + data, "about:blank"}, home.home);
    std::unique_lock<std::mutex> l(m);
    asked.wait_for(l, std::chrono::seconds(30), [&] { return browserAsked; });
    lockWhileAsked = QFile::symLinkTarget(data + "/SingletonLock").section('/', -1);
  });
  const InternetCleaner cleaner(home.environment());
  QString size;
  ToGetDB::Trouble trouble;
  const bool cleaned = cleaner.cleanItem(tableItem(cleaner, "Google Chrome", "Browsing History"), &size, &trouble);
  ToGetDB::setBeforeCommitForTesting({});
  ProfileHold::setOnAskedForTesting({});
  EXPECT_TRUE(cleaned) << trouble.why.toStdString();
  ASSERT_TRUE(browser && browser->started());
  EXPECT_TRUE(browserAsked) << "the browser found the profile in use and asked the cleaner";
  EXPECT_EQ(lockWhileAsked, ours) << "the lock stayed the cleaner's while it cleaned";

  // Once the clean is over the browser goes on and takes the profile itself.
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 30000 && !QFileInfo(data + "/SingletonLock").isSymLink()) ::usleep(100 * 1000);
  const QString lockAfter = QFileInfo(data + "/SingletonLock").symLinkTarget().section('/', -1);
  EXPECT_TRUE(lockAfter.startsWith(ProfileLock::hostName() + "-") && lockAfter != ours) << lockAfter.toStdString();
  browser->stop();
  EXPECT_EQ(queryInt(history, "select count(*) from pragma_integrity_check where integrity_check = 'ok'"), 1);
  EXPECT_EQ(queryInt(history, "select count(*) from urls"), 0);
  EXPECT_FALSE(readAll(history).contains("large.example"));
}

// Firefox started in the middle of a clean finds its profile locked, says so in its own words and
// does not open it; the history it would have opened is cleaned whole.
TEST(RealBrowser, FirefoxStartedDuringACleanFindsItsProfileInUse) {
  const QString firefox = findProgram("/usr/lib/firefox-esr/firefox-esr");
  if (firefox.isEmpty()) GTEST_SKIP() << "firefox-esr is not installed (scripts/deps --tests installs it)";
  Home home;
  QTemporaryDir tmp;
  const QString places = home.firefoxProfile() + "/places.sqlite";
  QByteArray said;
  int exitCode = -1;
  bool ended = false;
  ToGetDB::setBeforeCommitForTesting([&](const QString& path) {
    if (path != places || ended) return;
    QProcess browser;
    browser.setProcessEnvironment(browserEnvironment(home.home, tmp.path()));
    browser.setChildProcessModifier([] { ::setsid(); });
    browser.start(firefox, {"--headless", "--no-remote", "--profile", home.firefoxProfile(), "about:blank"});
    // A browser that opened the profile would run on: it is ended, and the test fails below.
    ended = browser.waitForFinished(60000);
    if (!ended && browser.processId() > 0) {
      ::kill(-pid_t(browser.processId()), SIGKILL);
      browser.waitForFinished(5000);
    }
    said = browser.readAllStandardOutput() + browser.readAllStandardError();
    exitCode = browser.exitCode();
  });
  const InternetCleaner cleaner(home.environment());
  QString size;
  ToGetDB::Trouble trouble;
  const bool cleaned = cleaner.cleanItem(tableItem(cleaner, "Firefox", "Browsing History"), &size, &trouble);
  ToGetDB::setBeforeCommitForTesting({});
  EXPECT_TRUE(ended) << "the browser opened the profile while it was being cleaned";
  EXPECT_TRUE(said.contains("already running")) << said.toStdString() << " (exit " << exitCode << ")";
  EXPECT_TRUE(cleaned) << trouble.why.toStdString();
  EXPECT_EQ(queryInt(places, "select count(*) from pragma_integrity_check where integrity_check = 'ok'"), 1);
  EXPECT_EQ(queryInt(places, "select count(*) from moz_historyvisits"), 0);
  EXPECT_FALSE(QFile::exists(home.firefoxProfile() + "/.parentlock")) << "the lock the cleaner made goes with it";
}

namespace {

// The markers of a visit, its typed value and its cookies, in a Chrome-engine profile and its cache.
void expectNoChromeMarkers(const QString& profile, const QString& cache) {
  for (const char* marker : {"MarkerHttpCookieZQ", "MarkerJsCookieZQ", "MarkerCookieZQ"})
    EXPECT_EQ(filesContaining(profile, marker).join(", ").toStdString(), "") << marker;
  const QRegularExpression stays("^(Top Sites|Favicons|Shortcuts|Network Action Predictor|shared_proto_db/)");
  for (const char* marker : {"MarkerTitleZQ", "MarkerDoneZQ", "MarkerFormZQ"}) {
    QStringList left = filesContaining(profile, marker);
    left.removeIf([&](const QString& f) { return stays.match(f).hasMatch(); });
    EXPECT_EQ(left.join(", ").toStdString(), "") << marker;
    EXPECT_EQ(filesContaining(cache, marker).join(", ").toStdString(), "") << marker;
  }
}

// The browsers of a Flatpak exports folder in the test's home, announced by their application ids.
InternetCleaner::Environment flatpakEnvironment(const Home& home, const char* id, const char* name) {
  InternetCleaner::Environment env = home.environment();
  env.applicationPaths = {home.home + "/.local/share/flatpak/exports/share/applications"};
  writeFile(env.applicationPaths.first() + "/" + id + ".desktop",
            QByteArray("[Desktop Entry]\nName=") + name + "\nType=Application\n");
  return env;
}

}  // namespace

// Chrome from Flathub keeps its profile and cache in its own folder of the home: Chromium, run as
// Flatpak runs it, writes them there, and the cleaner cleans them there.
TEST(RealBrowser, AFlatpakChromesProfileIsCleanedWhereItLies) {
  const QString chromium = findProgram("/usr/lib/chromium/chromium");
  if (chromium.isEmpty()) GTEST_SKIP() << "chromium is not installed (scripts/deps --tests installs it)";
  Home home(false);
  PageServer server;
  ASSERT_GT(server.port(), 0);
  const QString app = home.home + "/.var/app/com.google.Chrome";
  browseWithChromium(chromium, home, server, "Default", app + "/config/google-chrome",
                     {{"XDG_CONFIG_HOME", app + "/config"}, {"XDG_CACHE_HOME", app + "/cache"}});
  const QString profile = app + "/config/google-chrome/Default";
  ASSERT_FALSE(filesContaining(app + "/cache/google-chrome/Default", "MarkerDoneZQ").isEmpty())
      << "the cache lies where Flatpak keeps it";

  const InternetCleaner cleaner(flatpakEnvironment(home, "com.google.Chrome", "Google Chrome"));
  QStringList sizes;
  EXPECT_EQ(cleanEverything(cleaner, "Google Chrome", &sizes).join("; ").toStdString(), "");
  EXPECT_TRUE(sizes.contains("Browsing History=2 Items")) << sizes.join(", ").toStdString();
  expectNoChromeMarkers(profile, app + "/cache/google-chrome");
  EXPECT_TRUE(QFileInfo::exists(profile + "/Preferences")) << "only the items' data goes";
}

// Firefox from Flathub, run as Flatpak runs it, keeps two profiles: the one it starts with is
// cleaned and named, the other stays byte for byte.
TEST(RealBrowser, AFlatpakFirefoxsProfileIsCleanedAndNamedWithTheOtherLeft) {
  const QString firefox = findProgram("/usr/lib/firefox-esr/firefox-esr");
  if (firefox.isEmpty()) GTEST_SKIP() << "firefox-esr is not installed (scripts/deps --tests installs it)";
  Home home(false);
  PageServer server;
  ASSERT_GT(server.port(), 0);
  const QString app = home.home + "/.var/app/org.mozilla.firefox";
  const QList<std::pair<QString, QString>> flatpak = {{"XDG_CONFIG_HOME", app + "/config"},
                                                      {"XDG_CACHE_HOME", app + "/cache"}};
  QString profile;
  {
    RunningBrowser browser(firefox, {"--headless", "--no-remote", server.url("form.html")}, app, flatpak);
    ASSERT_TRUE(browser.started());
    ASSERT_TRUE(waitFor(
        [&] {
          QDirIterator it(app, {"places.sqlite-wal", "places.sqlite"}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
          while (it.hasNext()) {
            const QString path = it.next();
            if (readAll(path).contains("MarkerDoneZQ")) profile = QFileInfo(path).path();
          }
          return !profile.isEmpty();
        },
        60000))
        << "the browser never wrote its history";
    ASSERT_TRUE(waitForBytes({profile + "/cookies.sqlite", profile + "/cookies.sqlite-wal"}, "MarkerHttpCookieZQ", 60000));
    browser.stop();
  }
  // A second profile, made by the browser itself.
  {
    QTemporaryDir tmp;
    QProcess make;
    make.setProcessEnvironment(browserEnvironment(app, tmp.path(), flatpak));
    make.start(firefox, {"--headless", "-CreateProfile", "work-zq"});
    ASSERT_TRUE(make.waitForFinished(60000));
  }
  const QString root = QFileInfo(profile).path();
  QString work;
  for (const QString& name : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
    if (name.endsWith(".work-zq")) work = root + "/" + name;
  ASSERT_FALSE(work.isEmpty()) << "the browser made its second profile";
  const QMap<QString, QByteArray> workBefore = treeSnapshot(work);

  const InternetCleaner cleaner(flatpakEnvironment(home, "org.mozilla.firefox", "Firefox"));
  const InternetCleaner::FirefoxPlace place =
      cleaner.firefoxPlace(tableItem(cleaner, "Firefox", "Cookies"));  // the browser's own place: nothing
  EXPECT_TRUE(place.profile.isEmpty()) << place.profile.toStdString();
  QString note;
  for (const BrowerObjPtr& b : cleaner.getBrowserArr())
    if (b->browserKey == "Firefox") note = b->profileNote;
  const QString name = profile.section('/', -1).section('.', 1);  // "<id>.<name>"
  // The browser makes a profile or two of its own on its first start: every one but the one it
  // uses is left.
  const qsizetype others = readAll(root + "/profiles.ini").count("\n[Profile") + (readAll(root + "/profiles.ini").startsWith("[Profile") ? 1 : 0) - 1;
  ASSERT_GE(others, 1);
  const QString left = others == 1 ? QStringLiteral("1 other profile is left as it is.")
                                   : QStringLiteral("%1 other profiles are left as they are.").arg(others);
  EXPECT_EQ(note, QStringLiteral("Cleans %1; %2").arg(name, left));
  QStringList sizes;
  EXPECT_EQ(cleanEverything(cleaner, "Firefox", &sizes).join("; ").toStdString(), "");
  EXPECT_TRUE(sizes.contains("Browsing History=2 Items")) << sizes.join(", ").toStdString();
  EXPECT_EQ(cleaner.profileNote("Firefox", true, ".var/app/org.mozilla.firefox"),
            others == 1 ? QStringLiteral("%1 cleaned; 1 other profile left as it is").arg(name)
                        : QStringLiteral("%1 cleaned; %2 other profiles left as they are").arg(name).arg(others));
  for (const char* marker :
       {"MarkerTitleZQ", "MarkerDoneZQ", "MarkerFormZQ", "MarkerCookieZQ", "MarkerHttpCookieZQ", "MarkerJsCookieZQ"}) {
    EXPECT_EQ(filesContaining(profile, marker).join(", ").toStdString(), "") << marker;
    EXPECT_EQ(filesContaining(app + "/cache", marker).join(", ").toStdString(), "") << marker;
  }
  EXPECT_TRUE(treeSnapshot(work) == workBefore) << "the other profile is left as it is";
}

namespace {

// Chromium run in namespaces of its own (unshare's options), its profile written: while it runs,
// every item is in use, its lock stays its own and nothing of the profile changes.
void expectAForeignChromiumKept(const QStringList& unshare, bool lockOfAnotherHost) {
  const QString chromium = findProgram("/usr/lib/chromium/chromium");
  if (chromium.isEmpty()) GTEST_SKIP() << "chromium is not installed (scripts/deps --tests installs it)";
  if (findProgram("/usr/bin/unshare").isEmpty()) GTEST_SKIP() << "unshare is not installed";
  Home home(false);
  writeFile(home.applications + "/google-chrome.desktop", "[Desktop Entry]\nName=Google Chrome\nType=Application\n");
  PageServer server;
  ASSERT_GT(server.port(), 0);
  const QString data = home.home + "/.config/google-chrome";
  RunningBrowser browser(QStringLiteral("/usr/bin/unshare"),
                         unshare + QStringList{chromium} + kChromiumFlags +
                             QStringList{"--user-data-dir=" + data, server.url("form.html")},
                         home.home);
  ASSERT_TRUE(browser.started());
  ASSERT_TRUE(waitForBytes({data + "/Default/History", data + "/Default/History-journal"}, "MarkerDoneZQ", 60000))
      << "the browser never wrote its history";
  const QString lock = QFile::symLinkTarget(data + "/SingletonLock").section('/', -1);
  ASSERT_FALSE(lock.isEmpty());
  QByteArray history = readAll(data + "/Default/History");
  const InternetCleaner cleaner(home.environment());
  const auto expectKept = [&] {
    expectEveryItemInUse(cleaner);
    EXPECT_EQ(QFile::symLinkTarget(data + "/SingletonLock").section('/', -1), lock) << "the browser's lock stays its own";
    EXPECT_TRUE(readAll(data + "/Default/History") == history);
    EXPECT_TRUE(readAll(data + "/Default/History").contains("MarkerDoneZQ"));
  };
  expectKept();
  EXPECT_TRUE(QFileInfo(data + "/SingletonSocket").isSymLink());
  browser.stop();
  if (!lockOfAnotherHost) return;
  // Gone from here, the browser of another host may well run on there: its lock, as it left it,
  // still holds the profile.
  if (!QFileInfo(data + "/SingletonLock").isSymLink()) {
    ASSERT_EQ(::symlink(QFile::encodeName(lock).constData(), QFile::encodeName(data + "/SingletonLock").constData()), 0);
  }
  ASSERT_TRUE(lock.startsWith("elsewhere-zq-")) << lock.toStdString();
  // Nothing of the browser is left here: its processes have let go of every file of the folder
  // and its socket answers no more.
  const QByteArray socket = QFile::encodeName(QFileInfo(data + "/SingletonSocket").symLinkTarget());
  ASSERT_TRUE(waitFor(
      [&] { return ProfileLock::processHolding(data) == 0 && !ProfileLock::socketAnswers(socket, data); }, 60000));
  history = readAll(data + "/Default/History");
  expectKept();
}

}  // namespace

// Its lock names its own number in its pid namespace, which is no browser here.
TEST(RealBrowser, AChromiumInAnotherPidNamespaceKeepsItsProfile) {
  expectAForeignChromiumKept({"--pid", "--fork", "--kill-child"}, false);
}

// Its lock names another host, as a browser of another computer sharing the home does.
TEST(RealBrowser, AChromiumOfAnotherHostKeepsItsProfile) {
  expectAForeignChromiumKept(
      {"--uts", "--pid", "--fork", "--kill-child", "/bin/sh", "-c", "hostname elsewhere-zq && exec \"$0\" \"$@\""}, true);
}

// Chrome's folder holds a lock left behind that names a Chromium running on another folder: that
// Chromium holds nothing of Chrome's, so it is not asked to close, the clean goes on, and it runs on.
TEST(RealBrowser, AChromiumOfAnotherFolderIsNotClosedForChrome) {
  const QString chromium = findProgram("/usr/lib/chromium/chromium");
  if (chromium.isEmpty()) GTEST_SKIP() << "chromium is not installed (scripts/deps --tests installs it)";
  Home home;
  PageServer server;
  ASSERT_GT(server.port(), 0);
  const QString other = home.home + "/.config/chromium";
  RunningBrowser browser(chromium, kChromiumFlags + QStringList{"--user-data-dir=" + other, server.url("form.html")},
                         home.home);
  ASSERT_TRUE(browser.started());
  ASSERT_TRUE(waitForBytes({other + "/Default/History", other + "/Default/History-journal"}, "MarkerDoneZQ", 60000));
  const QString running = QFile::symLinkTarget(other + "/SingletonLock").section('/', -1);
  const pid_t pid = pid_t(running.section('-', -1).toInt());
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::symlink(QFile::encodeName(running).constData(),
                      QFile::encodeName(home.home + "/.config/google-chrome/SingletonLock").constData()),
            0);

  const InternetCleaner cleaner(home.environment());
  EXPECT_TRUE(cleaner.heldProfiles({"Google Chrome"}).isEmpty()) << "nothing to close for Chrome";
  QString size;
  ToGetDB::Trouble trouble;
  EXPECT_TRUE(cleaner.cleanItem(tableItem(cleaner, "Google Chrome", "Browsing History"), &size, &trouble))
      << trouble.why.toStdString();
  EXPECT_EQ(queryInt(home.chrome("History"), "select count(*) from urls"), 0);
  EXPECT_EQ(::kill(pid, 0), 0) << "the other Chromium runs on";
  EXPECT_EQ(QFile::symLinkTarget(other + "/SingletonLock").section('/', -1), running);
  browser.stop();
}

// A profile Chromium wrote, copied for each case: "Last Version" (a file Chromium writes beside its
// profiles) named as the profile in use fails every item; the logins of the signed-in account go
// with Save Password; a profile folder the user may not write leaves History byte for byte, with no
// journal beside it.
TEST(RealBrowser, ChromiumsProfileIsCleanedOnlyWhereItMay) {
  const QString chromium = findProgram("/usr/lib/chromium/chromium");
  if (chromium.isEmpty()) GTEST_SKIP() << "chromium is not installed (scripts/deps --tests installs it)";
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  Home written(false);
  PageServer server;
  ASSERT_GT(server.port(), 0);
  browseWithChromium(chromium, written, server, "Default", QString(), {}, false);
  const auto copyOf = [&](Home& home) {
    std::filesystem::copy(QFile::encodeName(written.home).toStdString(), QFile::encodeName(home.home).toStdString(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing |
                              std::filesystem::copy_options::copy_symlinks);
    writeFile(home.applications + "/google-chrome.desktop", "[Desktop Entry]\nName=Google Chrome\nType=Application\n");
  };
  {
    SCOPED_TRACE("a file as the profile in use");
    Home home(false);
    copyOf(home);
    const QString data = home.home + "/.config/google-chrome";
    ASSERT_TRUE(QFileInfo(data + "/Last Version").isFile());
    QByteArray state = readAll(data + "/Local State");
    state.replace("\"last_used\":\"Default\"", "\"last_used\":\"Last Version\"");
    ASSERT_TRUE(state.contains("\"last_used\":\"Last Version\""));
    writeFile(data + "/Local State", state);
    const QMap<QString, QByteArray> before = treeSnapshot(home.home);
    QStringList sizes;
    const QStringList failed = cleanEverything(InternetCleaner(home.environment()), "Google Chrome", &sizes);
    EXPECT_EQ(failed.size(), 7) << failed.join("; ").toStdString();
    for (const QString& f : failed) EXPECT_TRUE(f.contains("is not a folder")) << f.toStdString();
    EXPECT_TRUE(treeSnapshot(home.home) == before);
  }
  {
    SCOPED_TRACE("the signed-in account's logins");
    Home home(false);
    copyOf(home);
    const QString account = home.chrome("Login Data For Account");
    if (!QFileInfo::exists(account)) {
      ASSERT_TRUE(QFile::copy(home.chrome("Login Data"), account));
    }
    exec(account, "insert into logins(origin_url, signon_realm, username_value, password_value, date_created, "
                  "blacklisted_by_user, scheme) values ('https://account.example/', 'https://account.example/', "
                  "'MarkerAccountLoginZQ', x'763130', 1, 0, 0)");
    const InternetCleaner cleaner(home.environment());
    QString size;
    ToGetDB::Trouble trouble;
    EXPECT_TRUE(cleaner.cleanItem(tableItem(cleaner, "Google Chrome", "Save Password"), &size, &trouble))
        << trouble.why.toStdString();
    EXPECT_EQ(queryInt(account, "select count(*) from logins"), 0);
    EXPECT_EQ(filesContaining(home.home, "MarkerAccountLoginZQ").join(", ").toStdString(), "");
  }
  {
    SCOPED_TRACE("a profile folder the user may not write");
    Home home(false);
    copyOf(home);
    giveHomeToNobody(home);
    const QString folder = home.home + "/.config/google-chrome/Default";
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    InternetCleaner::Environment env = home.environment();
    env.user = SafeFs::UserRights::of(kNobody);
    const InternetCleaner cleaner(env);
    const QMap<QString, QByteArray> before = treeSnapshot(folder);
    QString size;
    ToGetDB::Trouble trouble;
    EXPECT_FALSE(cleaner.cleanItem(tableItem(cleaner, "Google Chrome", "Browsing History"), &size, &trouble));
    EXPECT_TRUE(trouble.why.contains("journal")) << trouble.why.toStdString();
    // History byte for byte, and no journal but the empty one the browser keeps.
    EXPECT_TRUE(readAll(home.chrome("History")) == before.value("History"));
    EXPECT_TRUE(treeSnapshot(folder) == before);
    EXPECT_EQ(readAll(home.chrome("History-journal")).size(), 0);
    ::chmod(QFile::encodeName(folder).constData(), 0755);
  }
}
