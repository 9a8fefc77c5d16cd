/*
 * Static helpers that mostly pass calls through: sizes to SizeText, stored values to the settings
 * file, and the erasure level to UserDefaults. The rest probe the system: a blocking check that
 * the network answers, date parsing in the current locale, and the system version from
 * /etc/os-release or the kernel release.
 */
#include "PublicUtilities.h"

#include "NetAccess.h"
#include "SettingsPlist.h"
#include "SizeText.h"
#include "UserDefaults.h"

#include <QEventLoop>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTimer>

#include <sys/utsname.h>

QString PublicUtilities::convertVolSpace(uint64_t bytes) { return SizeText::upToGB(bytes); }
QString PublicUtilities::longlongDiskSize(int64_t bytes) { return SizeText::upToTB(bytes); }
QString PublicUtilities::longlongConvertVolSpace(int64_t bytes) { return SizeText::upToTB(bytes); }
uint64_t PublicUtilities::volSpaceFromString(const QString& text) { return SizeText::parseSingle(text); }

bool PublicUtilities::isMoreThan2GB(int64_t bytes) { return bytes > 999999 && bytes / 1000000 > 200; }

QString PublicUtilities::fileSystemTypeForInt(int index, bool isDmg) {
  if (isDmg) return QStringLiteral("Disk Image");
  static const char* const names[] = {"FAT12", "FAT16", "FAT32", "NTFS", "EXT2",
                                      "EXT3",  "RAW",   "EXFAT", "HFS+", "Unknown"};
  // Indexes 0-9 name the table's entries; anything outside, such as -1, reads "Disk".
  if (index < 0 || index > 9) return QStringLiteral("Disk");
  return QString::fromLatin1(names[index]);
}

QString PublicUtilities::eraserLevelName(int passes) {
  switch (passes) {
    case 2: return QStringLiteral("Peter Gutmann's algorithm 2");
    case 3: return QStringLiteral("U.S. Army AR380-19");
    case 7: return QStringLiteral("DoD 5220.22-M ECE");
    case 35: return QStringLiteral("Peter Gutmann's algorithm 35");
    // Any other pass count, 1 included, shows the last name.
    default: return QStringLiteral("HMG Infosec Standard 5");
  }
}

QString PublicUtilities::getEraserTimes() { return eraserLevelName(UserDefaults::eraserTimes()); }

QVariant PublicUtilities::getUpDataHistoryStr(const QString& key) { return SettingsPlist::value(key); }
bool PublicUtilities::writeUpDataHistoryStr(const QString& key, const QVariant& value) {
  return SettingsPlist::setValue(key, value);
}
QString PublicUtilities::getIsFristLoad() { return SettingsPlist::value(QStringLiteral("IsFrist")).toString(); }
bool PublicUtilities::setIsFristLoad() { return SettingsPlist::setValue(QStringLiteral("IsFrist"), QStringLiteral("NO")); }
QVariant PublicUtilities::getUpDataTimeStr() { return SettingsPlist::value(QStringLiteral("upDataTimeStr")); }
bool PublicUtilities::writeUpDataTimeStr(const QVariant& value) {
  return SettingsPlist::setValue(QStringLiteral("upDataTimeStr"), value);
}

bool PublicUtilities::isCanBeUseNetWork() {
  // Null when the network module cannot be loaded; then no request is made.
  const std::unique_ptr<NetAccess> net = NetModule::create();
  if (!net) return false;
  QEventLoop loop;
  bool gotData = false;
  NetHandlers h;
  h.readyRead = [&] {
    gotData = true;
    loop.quit();
  };
  h.finished = [&] { loop.quit(); };
  NetReply* reply = net->get(QUrl(QStringLiteral("https://www.debian.org/")), 5000, 0, std::move(h));
  // The transfer timeout fires only without progress, so this timer bounds the wait at five
  // seconds, whichever signal comes first.
  QTimer::singleShot(5000, &loop, &QEventLoop::quit);
  loop.exec();
  // A reply that finished with data still unread counts as an answer.
  gotData = gotData || reply->bytesAvailable() > 0;
  // dispose stops the request and detaches the handlers, which capture this frame's locals.
  reply->dispose();
  return gotData;
}

QDateTime PublicUtilities::convertDateFromString(const QString& text) {
  const QLocale loc;
  const QString fmt = loc.dateFormat(QLocale::LongFormat) + " " + loc.timeFormat(QLocale::ShortFormat);
  // Gives an invalid QDateTime when the text does not follow the locale's long date plus short
  // time.
  return loc.toDateTime(text, fmt);
}

bool PublicUtilities::parseVersion(const QString& text, unsigned* major, unsigned* minor, unsigned* bugFix) {
  // Takes up to three dotted numbers at the start, after optional spaces and a quote: "12" with
  // its quotes gives 12.0.0, and 6.1.0-18-amd64 gives 6.1.0.
  static const QRegularExpression re(QStringLiteral("^\\s*\"?(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"));
  const auto m = re.match(text);
  if (!m.hasMatch()) return false;
  *major = m.captured(1).toUInt();
  *minor = m.captured(2).toUInt();
  *bugFix = m.captured(3).toUInt();
  return true;
}

void PublicUtilities::getSystemVersionMajor(unsigned* major, unsigned* minor, unsigned* bugFix) {
  unsigned a = 10, b = 0, c = 0;
  bool ok = false;
  QFile f(QStringLiteral("/etc/os-release"));
  if (f.open(QIODevice::ReadOnly)) {
    for (const QByteArray& line : f.readAll().split('\n')) {
      // Only the last VERSION_ID line's result sets ok.
      if (line.startsWith("VERSION_ID=")) ok = parseVersion(QString::fromUtf8(line.mid(11)), &a, &b, &c);
    }
  }
  if (!ok) {
    utsname u{};
    // Without a usable VERSION_ID, the kernel release is parsed instead.
    ok = uname(&u) == 0 && parseVersion(QString::fromLatin1(u.release), &a, &b, &c);
  }
  if (!ok) {
    qWarning("Unable to obtain system version: %ld", -1L);
    a = 10, b = 0, c = 0;
  }
  if (major) *major = a;
  if (minor) *minor = b;
  if (bugFix) *bugFix = c;
}

int PublicUtilities::getSystemVersion() {
  unsigned major = 0, minor = 0;
  getSystemVersionMajor(&major, &minor, nullptr);
  // Minor is padded to two digits: 12.0 gives "1200", and 11.3 gives "1103".
  const QString text = QString::number(major) + (minor < 10 ? "0" : "") + QString::number(minor);
  return text.toInt();
}
