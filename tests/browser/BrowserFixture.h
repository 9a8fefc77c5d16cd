#pragma once
#include "InternetCleaner.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <sys/types.h>

// Real browser files for the tests: SQLite databases made from the browsers' own table layouts
// (fixtures/*.sql) with rows in them, profile folders laid out as the browsers lay them out on
// Linux, and desktop entries that announce the browsers.
namespace BrowserFixture {

// Makes a database at path from a schema in fixtures/ (folders made as needed).
void makeDatabase(const QString& path, const QString& schema);
// Runs one statement n times with ?1 bound to 1..n.
void insertRows(const QString& path, const char* sql, int n);
// One statement's single integer result.
int queryInt(const QString& path, const char* sql);
void exec(const QString& path, const char* sql);
QString writeFile(const QString& path, const QByteArray& bytes);
QByteArray readAll(const QString& path);

// Chrome history with urls, visits, downloads (and chains), search terms.
void chromeHistory(const QString& path, int urls, int downloads);

// A Firefox profile folder (root) with profiles.ini naming profile, an unused older profile, and
// in profile and its cache folder one marker per item: "ffhist-secret" (visited places, typed
// input, page metadata), "ffdl-secret" (a download and the place only it keeps), "ffpass-secret"
// (logins.json and its backup), "ffform-secret" (form history), "ffsess-secret" (session files),
// "ffcookie-secret" (rows of a real cookies.sqlite) and "ffcache-secret" (in every folder of the
// cache and a file beside them). A bookmarked, visited place stays through every clean.
void firefoxFiles(const QString& root, const QString& profile, const QString& cache);

// A whole home: Google Chrome's Default profile (cookies in "Cookies" and "Network/Cookies", 8 in
// all; a download in History and in "DownloadMetadata") and caches, Firefox with an old ".default" and a
// current ".default-release" profile and its cache, and an applications folder whose entries
// announce "Google Chrome", "Firefox ESR" and an editor.
struct Home {
  QTemporaryDir dir;
  QString home;          // canonical
  QString applications;  // the desktop entries
  explicit Home(bool populate = true);
  QString chrome(const QString& rel) const { return home + "/.config/google-chrome/Default/" + rel; }
  QString chromeCache() const { return home + "/.cache/google-chrome/Default/Cache"; }
  QString firefoxProfile() const { return home + "/.mozilla/firefox/k3x9.default-release"; }
  QString firefoxCache() const { return home + "/.cache/mozilla/firefox/k3x9.default-release"; }
  InternetCleaner::Environment environment() const;
};

// nobody: an ordinary user, for tests that run as root.
constexpr uid_t kNobody = 65534;
// The home handed to nobody, the way a real home is its user's.
void giveHomeToNobody(const Home& home);

// Every entry below folder (hidden ones included) relative to it, with a file's bytes or a link's
// target: two snapshots are equal when nothing below folder changed.
QMap<QString, QByteArray> treeSnapshot(const QString& folder);

// The files below folder (hidden ones included) whose bytes contain marker, relative to folder.
QStringList filesContaining(const QString& folder, const QByteArray& marker);

// An item as the item table gives it, without a scan.
BrowerObj tableItem(const InternetCleaner& cleaner, const QString& key, const QString& name);

// The Firefox profile in use and its cache as the cleaner finds them, asked through the Cookies
// item without a scan.
InternetCleaner::FirefoxPlace firefoxPlaceOf(const InternetCleaner& cleaner);

// A child of the test that holds a write lock on a file the way Firefox holds ".parentlock" (fcntl,
// whole file) until it is destroyed; ended by its pid. A lock of the test's own process would go
// the moment any descriptor of the file is closed in it.
class LockHolder {
 public:
  explicit LockHolder(const QString& path);
  ~LockHolder();
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;
  pid_t pid() const { return pid_; }
  bool holds() const { return holds_; }

 private:
  pid_t pid_ = -1;
  bool holds_ = false;
};

// A process id that is free: a child that has ended and been reaped.
pid_t endedPid();

// A harmless child of the test that runs under a browser's program name: a copy of sleep. Given
// a folder, it keeps that folder open, as a browser keeps the files of its profile open.
class FakeBrowser {
 public:
  explicit FakeBrowser(const QString& programName, const QString& holding = QString());
  // The copy of sleep it runs.
  QString program() const { return dir_.path() + "/" + name_; }
  ~FakeBrowser();
  FakeBrowser(const FakeBrowser&) = delete;
  FakeBrowser& operator=(const FakeBrowser&) = delete;
  pid_t pid() const { return pid_; }
  // Whether it has ended (and been reaped); does not wait.
  bool ended();
  // Waits until it has ended; the signal that ended it, or -1.
  int reap();

 private:
  QTemporaryDir dir_;
  QString name_;
  pid_t pid_ = -1;
  bool ended_ = false;
  int signal_ = -1;
};

}  // namespace BrowserFixture
