/*
 * Implements CommUti's static helpers: sizes found by walking a tree and adding up the regular
 * files, size texts handed to SizeText, square icon scaling, search folder lists built from the
 * invoking user's home and /usr/local/share, a /proc scan for the user's running programs,
 * two-colour rich text, and the three interface font families. The font families are kept in the
 * settings file with a per-run cache in front of it. That cache is the only state here, and it is
 * shared under a mutex.
 */
#include "CommUti.h"

#include "InvokingUser.h"
#include "SettingsPlist.h"
#include "SizeText.h"
#include "TreeWalk.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QTransform>

#include <sys/stat.h>

uint64_t CommUti::sizeOfFileRef(const QString& path) { return sizeOfNativePath(path.toStdString()); }

uint64_t CommUti::sizeOfNativePath(const std::string& path) {
  uint64_t total = 0;
  TreeWalk::walk(path, TreeWalk::Options{}, [&](const TreeWalk::Entry& e, bool) {
    // Only regular files count. Directories, links, device nodes and sockets add nothing, though
    // the callback lets the walk continue past every entry.
    if (S_ISREG(e.st.st_mode)) total += uint64_t(e.st.st_size);
    return TreeWalk::Action::Continue;
  });
  return total;
}

QString CommUti::convertVolSpace(uint64_t bytes) { return SizeText::kilobytesFirst(bytes); }
QString CommUti::longlongDiskSize(int64_t bytes) { return SizeText::upToTB(bytes); }
QString CommUti::longlongConvertVolSpace(int64_t bytes) { return SizeText::upToTB(bytes); }
uint64_t CommUti::volSpaceFromString(const QString& text) { return SizeText::parseDouble(text); }

namespace {
// A null image gives a null image. The result is always side × side pixels, stretched without
// keeping the aspect ratio, so a 256×128 icon becomes 120×120. Flip mirrors it top to bottom, not
// left to right.
QImage scaled(const QImage& image, bool flip, int side, Qt::TransformationMode mode) {
  if (image.isNull()) return {};
  QImage out = image.scaled(side, side, Qt::IgnoreAspectRatio, mode);
  return flip ? out.mirrored(false, true) : out;
}

// Every base is joined with every name, base by base: bases {A, B} and names {x, y} give A/x, A/y,
// B/x, B/y.
QStringList withSubfolders(const QStringList& bases, const QStringList& names) {
  QStringList out;
  for (const QString& b : bases)
    for (const QString& n : names) out << b + "/" + n;
  return out;
}

// The Library folder of each domain: the per-user and the machine-wide data folders.
QStringList libraryFolders() {
  return {InvokingUser::home() + "/.local/share", QStringLiteral("/usr/local/share")};
}
}  // namespace

// Smooth (bilinear) scaling is used for the smaller icon; the 200-pixel one below uses fast
// nearest-neighbour scaling.
QImage CommUti::get120X120BigImage(const QImage& image, bool flipFlag, double) {
  return scaled(image, flipFlag, 120, Qt::SmoothTransformation);
}

QImage CommUti::get200X200BigImage(const QImage& image, bool flipFlag, double) {
  return scaled(image, flipFlag, 200, Qt::FastTransformation);
}

// Unlike the lists below, these are fixed folders, not built from libraryFolders(), and they
// include /usr/share/applications and /opt.
QStringList CommUti::applicationPaths() {
  return {InvokingUser::home() + "/.local/share/applications", QStringLiteral("/usr/local/share/applications"),
          QStringLiteral("/usr/share/applications"), QStringLiteral("/opt")};
}

QStringList CommUti::widgetPaths() { return withSubfolders(libraryFolders(), {QStringLiteral("Widgets")}); }

// Ten folder names come under each library folder first, then Input Methods under each: 22 paths,
// in that order.
QStringList CommUti::pluginPaths() {
  QStringList out = withSubfolders(
      libraryFolders(),
      {"Address Book Plug-Ins", "Contextual Menu Items", "Dictionaries", "iTunes", "Spotlight", "Screen Savers",
       "QuickLook", "QuickTime", "Internet Plug-Ins", "Safari"});
  out << withSubfolders(libraryFolders(), {QStringLiteral("Input Methods")});
  return out;
}

QStringList CommUti::preferencePanePaths() {
  return withSubfolders(libraryFolders(), {QStringLiteral("PreferencePanes")});
}

// Numeric entries of /proc are processes. The owner of the /proc/<pid> directory is taken as the
// process owner, so only the invoking user's processes are checked.
bool CommUti::isBelongRunningApp(const QString& identifier) {
  const uid_t uid = InvokingUser::current().uid;
  const QDir proc(QStringLiteral("/proc"));
  for (const QString& pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool ok = false;
    pid.toUInt(&ok);
    if (!ok) continue;
    struct stat st {};
    if (::stat(QString("/proc/" + pid).toLocal8Bit().constData(), &st) != 0 || st.st_uid != uid) continue;
    // The exe link names the running binary. It reads as empty where the link cannot be read
    // (kernel threads, for one), and such processes are skipped. Only the file name is compared,
    // exactly and case-sensitively, so an identifier that includes a folder never matches.
    const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    if (!exe.isEmpty() && QFileInfo(exe).fileName() == identifier) return true;
  }
  return false;
}

QString CommUti::setStringFontWithMainStr(const QString& mainStr, const QColor& mainColor, const QString& changeStr,
                                          const QColor& changeColor) {
  const auto span = [](const QString& text, const QColor& c, const char* style) {
    // c.name() gives #rrggbb, so any alpha of the colour is dropped.
    return QStringLiteral("<span style=\"color:%1;%2\">%3</span>")
        .arg(c.name(), QString::fromLatin1(style), text.toHtmlEscaped());
  };
  // An empty change text would match at 0, so it is treated as not found. The position is taken in
  // the unescaped text and each piece is escaped on its own, so escaping cannot shift it: "Delete
  // 3 files" with "3" gives at = 7 and the pieces "Delete ", "3" and " files".
  const qsizetype at = changeStr.isEmpty() ? -1 : mainStr.indexOf(changeStr);
  if (at < 0) return span(mainStr, mainColor, "font-size:14px;font-weight:300");
  return span(mainStr.left(at), mainColor, "font-size:14px;font-weight:300") +
         span(changeStr, changeColor, "font-size:15px;font-weight:700") +
         span(mainStr.mid(at + changeStr.size()), mainColor, "font-size:14px;font-weight:300");
}

namespace {
// The families stored in this run: every label asks for one, and the settings file would be read
// and parsed again for each. A family that could not be stored is read back from the file.
struct StoredFamilies {
  // Guards byKey, which every store and every lookup reads or writes.
  QMutex lock;
  QHash<QString, QString> byKey;
};
StoredFamilies& storedFamilies() {
  // A function-local static is built once on first use, even when first calls come concurrently.
  static StoredFamilies s;
  return s;
}

bool storeFamily(const char* key, const QFont& font) {
  const QString family = font.family();
  // The settings file is written first and the cache follows the result. A failed write drops the
  // cached family, so later reads fall back to whatever the file still holds instead of a value
  // that was never saved.
  const bool stored = SettingsPlist::setValue(key, family);
  StoredFamilies& s = storedFamilies();
  QMutexLocker l(&s.lock);
  if (stored)
    s.byKey.insert(QString::fromLatin1(key), family);
  else
    s.byKey.remove(QString::fromLatin1(key));
  return stored;
}

QString storedFamily(const char* key) {
  {
    StoredFamilies& s = storedFamilies();
    QMutexLocker l(&s.lock);
    const auto known = s.byKey.constFind(QString::fromLatin1(key));
    if (known != s.byKey.cend()) return *known;
  }
  return SettingsPlist::value(key).toString();
}
}  // namespace

bool CommUti::writLightFont(const QFont& font) { return storeFamily("FontLight", font); }
bool CommUti::writRegularFont(const QFont& font) { return storeFamily("FontRegular", font); }
bool CommUti::writBoldFont(const QFont& font) { return storeFamily("FontBold", font); }
QString CommUti::getLightFontName() { return storedFamily("FontLight"); }
QString CommUti::getRegularFontName() { return storedFamily("FontRegular"); }
QString CommUti::getBoldFontName() { return storedFamily("FontBold"); }

namespace {
QFont makeFont(const QString& family, double points, QFont::Weight weight) {
  // An empty family (none stored yet) falls back to DejaVu Sans. Sizes round to whole pixels and
  // never go below 1: 13.6 gives 14, and 0.3 gives 1.
  QFont f(family.isEmpty() ? QStringLiteral("DejaVu Sans") : family);
  // Sizes are given in screen points, which are pixels at a scale of one.
  f.setPixelSize(qMax(1, qRound(points)));
  f.setWeight(weight);
  return f;
}
}  // namespace

// Each call looks the family up again (in the cache or the file), so a family stored since the
// last call takes effect on the next font made.
QFont CommUti::lightFont(double points) { return makeFont(getLightFontName(), points, QFont::Light); }
QFont CommUti::regularFont(double points) { return makeFont(getRegularFontName(), points, QFont::Normal); }
QFont CommUti::boldFont(double points) { return makeFont(getBoldFontName(), points, QFont::Bold); }
