// Browsers run in a sandbox keep their data in a folder of the home of their own: Flatpak's
// ".var/app/<id>" and Snap's "snap/<name>/common". They are cleaned there as the browsers' own
// places are, and a sandbox whose place is unknown is left alone, saying where its data lies.
#include "BrowserFixture.h"
#include "InternetCleaner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace BrowserFixture;

namespace {

// The sizes of the browser's items, as "<item>=<size>", after a scan.
QStringList sizesOf(const BrowerObjPtr& browser) {
  QStringList out;
  for (const BrowerObjPtr& item : browser->chrArr) out << item->name + "=" + item->size;
  return out;
}

BrowerObjPtr onlyBrowser(const InternetCleaner& cleaner, const QString& key) {
  BrowerObjPtr found;
  for (const BrowerObjPtr& b : cleaner.getBrowserArr())
    if (b->browserKey == key) {
      EXPECT_FALSE(found) << "one browser of " << key.toStdString();
      found = b;
    }
  return found;
}

QStringList cleanEvery(const InternetCleaner& cleaner, const BrowerObjPtr& browser) {
  QStringList failed;
  for (const BrowerObjPtr& item : browser->chrArr) {
    QString size;
    ToGetDB::Trouble trouble;
    if (!cleaner.cleanItem(*item, &size, &trouble)) failed << item->name + ": " + trouble.why;
  }
  return failed;
}

}  // namespace

TEST(BrowserPlaces, FlatpakAndSnapBrowsersAreCleanedWhereTheyKeepTheirData) {
  struct Case {
    const char* name;
    const char* entries;  // the applications folder, relative to the test's folder
    const char* entry;    // the desktop-file id
    const char* key;
    const char* suffix;
    // Where the native home's folders go, relative to the home.
    QList<std::pair<const char*, const char*>> moves;
  };
  const Case cases[] = {
      {"Google Chrome from Flathub", "home/alice/.local/share/flatpak/exports/share/applications",
       "com.google.Chrome.desktop", "Google Chrome", " (Flatpak)",
       {{".config/google-chrome", ".var/app/com.google.Chrome/config/google-chrome"},
        {".cache/google-chrome", ".var/app/com.google.Chrome/cache/google-chrome"}}},
      {"Firefox from Flathub", "var/lib/flatpak/exports/share/applications", "org.mozilla.firefox.desktop", "Firefox",
       " (Flatpak)",
       {{".mozilla", ".var/app/org.mozilla.firefox/.mozilla"},
        {".cache/mozilla", ".var/app/org.mozilla.firefox/cache/mozilla"}}},
      {"Firefox from the Snap Store", "var/lib/snapd/desktop/applications", "firefox_firefox.desktop", "Firefox",
       " (Snap)", {{".mozilla", "snap/firefox/common/.mozilla"}, {".cache/mozilla", "snap/firefox/common/.cache/mozilla"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same data in the browser's own place, for what the scan and the clean must match.
    Home native;
    const InternetCleaner nativeCleaner(native.environment());
    const BrowerObjPtr nativeBrowser = onlyBrowser(nativeCleaner, c.key);
    ASSERT_TRUE(nativeBrowser);

    Home home;
    QStringList placed;
    for (const auto& [from, to] : c.moves) {
      ASSERT_TRUE(QDir().mkpath(QFileInfo(home.home + "/" + to).path()));
      ASSERT_TRUE(QDir().rename(home.home + "/" + from, home.home + "/" + to)) << to;
      placed << to;
    }
    QFile::remove(home.applications + "/google-chrome.desktop");
    QFile::remove(home.applications + "/firefox-esr.desktop");
    InternetCleaner::Environment env = home.environment();
    env.applicationPaths = {home.dir.path() + "/" + c.entries};
    writeFile(env.applicationPaths.first() + "/" + c.entry,
              QByteArray("[Desktop Entry]\nName=") + (QByteArray(c.key) == "Firefox" ? "Firefox" : "Google Chrome") +
                  "\nType=Application\n");
    const InternetCleaner cleaner(env);
    const BrowerObjPtr browser = onlyBrowser(cleaner, c.key);
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->name, QString::fromLatin1(c.key == QByteArray("Firefox") ? "Firefox" : "Google Chrome") + c.suffix);
    EXPECT_EQ(sizesOf(browser), sizesOf(nativeBrowser)) << "the real counts of the sandbox's place";

    EXPECT_EQ(cleanEvery(cleaner, browser).join("; ").toStdString(), "");
    EXPECT_EQ(cleanEvery(nativeCleaner, nativeBrowser).join("; ").toStdString(), "");
    // The same files went as from the browser's own place; nothing else of the home changed.
    for (qsizetype i = 0; i < c.moves.size(); ++i)
      EXPECT_EQ(treeSnapshot(home.home + "/" + c.moves[i].second).keys(),
                treeSnapshot(native.home + "/" + c.moves[i].first).keys())
          << c.moves[i].second;
    EXPECT_EQ(sizesOf(onlyBrowser(cleaner, c.key)), sizesOf(onlyBrowser(nativeCleaner, c.key)));
    for (const char* marker : {"ffhist-secret", "ffcookie-secret", "ffcache-secret", "ffpass-secret", "ffform-secret",
                               "ffsess-secret", "ffdl-secret"})
      for (const QString& to : std::as_const(placed))
        EXPECT_EQ(filesContaining(home.home + "/" + to, marker).join(", ").toStdString(), "") << marker;
  }
}

// A sandboxed browser whose place the cleaner does not know: every item says where its data lies
// and that it is not cleaned, and nothing changes.
TEST(BrowserPlaces, AnUnknownSandboxIsLeftAloneSayingWhereItsDataLies) {
  Home home(false);
  InternetCleaner::Environment env = home.environment();
  env.applicationPaths = {home.home + "/.local/share/flatpak/exports/share/applications"};
  writeFile(env.applicationPaths.first() + "/org.example.FirefoxNightly.desktop",
            "[Desktop Entry]\nName=Firefox Nightly\nType=Application\n");
  firefoxFiles(home.home + "/.var/app/org.example.FirefoxNightly/.mozilla/firefox",
               home.home + "/.var/app/org.example.FirefoxNightly/.mozilla/firefox/n1.default",
               home.home + "/.var/app/org.example.FirefoxNightly/cache/mozilla/firefox/n1.default");
  const QMap<QString, QByteArray> before = treeSnapshot(home.dir.path());
  const InternetCleaner cleaner(env);
  const BrowerObjPtr browser = onlyBrowser(cleaner, "Firefox");
  ASSERT_TRUE(browser);
  const QString why = home.home + "/.var/app/org.example.FirefoxNightly, which is not cleaned";
  ASSERT_EQ(browser->chrArr.size(), 7);
  for (const BrowerObjPtr& item : browser->chrArr) {
    SCOPED_TRACE(item->name.toStdString());
    EXPECT_TRUE(item->leftAloneWhy.endsWith(why)) << item->leftAloneWhy.toStdString();
    EXPECT_EQ(item->size, "Left alone");
    QString size;
    ToGetDB::Trouble trouble;
    EXPECT_FALSE(cleaner.cleanItem(*item, &size, &trouble));
    EXPECT_TRUE(trouble.why.endsWith(why)) << trouble.why.toStdString();
  }
  EXPECT_TRUE(treeSnapshot(home.dir.path()) == before);
}
