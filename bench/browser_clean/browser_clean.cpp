// browser_clean HOME BROWSER ITEM...
// Scans HOME's browsers as the Browser Cleaner's screen does, with the rights of HOME's owner,
// cleans the named items of BROWSER ("Firefox", "Google Chrome", "Opera", "Safari") and prints one
// line per item as the scan found it, ITEM <tab> found <tab> size <tab> reason, then one per item
// cleaned: ITEM <tab> ok|failed <tab> new size <tab> reason. A browser that keeps several profiles
// has a line "# <which profile is cleaned>" after the scan and after the clean. Then a line with
// the times of the scan and of the clean. Exit status 1 when any item failed, 2 for bad arguments.
#include "../common/TabField.h"
#include "InternetCleaner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <sys/stat.h>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 4) {
    std::fprintf(stderr, "usage: browser_clean HOME BROWSER ITEM...\n");
    return 2;
  }
  const QString home = QFileInfo(args[1]).canonicalFilePath();
  struct stat st {};
  if (home.isEmpty() || ::stat(QFile::encodeName(home).constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    std::fprintf(stderr, "browser_clean: %s is not a folder\n", qUtf8Printable(args[1]));
    return 2;
  }
  InternetCleaner::Environment env;
  env.home = home;
  env.applicationPaths = InternetCleaner::applicationPaths();
  env.applicationPaths.prepend(home + "/.local/share/applications");
  env.itemTablePath = QStringLiteral(ORVELLE_RESOURCES_DIR "/EraserHistory.plist");
  bool known = false;
  env.user = SafeFs::UserRights::of(st.st_uid, &known);
  if (!known) {
    std::fprintf(stderr, "browser_clean: the owner of %s (uid %u) is unknown\n", qUtf8Printable(home), st.st_uid);
    return 2;
  }
  const QString key = args[2];
  if (!InternetCleaner(env).itemTable().contains(key)) {
    std::fprintf(stderr, "browser_clean: no browser \"%s\" in the item table\n", qUtf8Printable(key));
    return 2;
  }

  const InternetCleaner cleaner(env);
  QElapsedTimer timer;
  timer.start();
  BrowerObjPtr browser;
  for (const BrowerObjPtr& b : cleaner.getBrowserArr())
    if (b->browserKey == key && !browser) browser = b;
  if (!browser) {
    // No desktop entry announces it (a browser installed under another name, or none): its data
    // may still be in the home, so its items are measured all the same.
    std::fprintf(stderr, "browser_clean: no installed application is named \"%s\"; cleaning its data anyway\n",
                 qUtf8Printable(key));
    browser = std::make_shared<BrowerObj>();
    browser->name = key;
    browser->browserKey = key;
    SafeFs::runAs(env.user, [&] { cleaner.getSubArrWithKey(key, browser); });
  }
  const qint64 scanMs = timer.restart();
  // Which of the browser's profiles the counts are of, when it keeps several.
  if (!browser->profileNote.isEmpty()) std::printf("# %s\n", qUtf8Printable(browser->profileNote));
  // What the scan found, as the screen lists it before the clean.
  for (qsizetype i = 3; i < args.size(); ++i)
    for (const BrowerObjPtr& it : browser->chrArr)
      if (it->name == args[i])
        std::printf("%s\tfound\t%s\t%s\n", tabField(it->name).constData(), tabField(it->size).constData(),
                    tabField(it->leftAloneWhy).constData());
  timer.restart();

  bool anyFailed = false;
  for (qsizetype i = 3; i < args.size(); ++i) {
    BrowerObjPtr item;
    for (const BrowerObjPtr& it : browser->chrArr)
      if (it->name == args[i]) item = it;
    if (!item) {
      std::printf("%s\tfailed\t\t%s has no item of that name\n", tabField(args[i]).constData(), tabField(key).constData());
      anyFailed = true;
      continue;
    }
    QString newSize;
    ToGetDB::Trouble trouble;
    const bool ok = cleaner.cleanItem(*item, &newSize, &trouble);
    anyFailed = anyFailed || !ok;
    const QString shown =
        ok ? (newSize.isEmpty() ? item->size : newSize) : InternetCleaner::troubleText(trouble, true);
    std::printf("%s\t%s\t%s\t%s\n", tabField(item->name).constData(), ok ? "ok" : "failed", tabField(shown).constData(),
                tabField(trouble.why).constData());
  }
  QString note;
  SafeFs::runAs(env.user, [&] { note = cleaner.profileNote(key, true); });
  if (!note.isEmpty()) std::printf("# %s\n", qUtf8Printable(note));
  std::printf("# scan %lld ms, clean %lld ms\n", static_cast<long long>(scanMs), static_cast<long long>(timer.elapsed()));
  return anyFailed ? 1 : 0;
}
