/*
 * Reads the [Desktop Entry] group of a desktop file into plain fields and answers menu questions
 * from them. It finds the program that Exec starts by splitting Exec with its quoting rules and
 * skipping a leading env.
 */
#include "DesktopEntry.h"

#include "UninstallFs.h"

namespace {

// Values escape \s, \n, \t, \r and \\.
QString unescapeValue(const QString& raw) {
  QString out;
  out.reserve(raw.size());
  for (qsizetype i = 0; i < raw.size(); ++i) {
    const QChar c = raw.at(i);
    // A backslash as the last character is kept as it is.
    if (c != QLatin1Char('\\') || i + 1 >= raw.size()) {
      out += c;
      continue;
    }
    const QChar n = raw.at(++i);
    switch (n.unicode()) {
      case 's': out += QLatin1Char(' '); break;
      case 'n': out += QLatin1Char('\n'); break;
      case 't': out += QLatin1Char('\t'); break;
      case 'r': out += QLatin1Char('\r'); break;
      // An unknown escape keeps only the character after the backslash: "\x" becomes "x".
      default: out += n; break;
    }
  }
  return out;
}

bool isTrue(const QString& v) { return v == QLatin1String("true"); }

}  // namespace

DesktopEntry DesktopEntry::read(const QString& path) {
  // Entries are small; a huge file here is not a desktop entry.
  const std::optional<QByteArray> bytes = UninstallFs::readFile(path, 1 << 20);
  return bytes ? parse(*bytes) : DesktopEntry();
}

DesktopEntry DesktopEntry::parse(const QByteArray& text) {
  DesktopEntry e;
  bool inGroup = false;
  const QList<QByteArray> lines = text.split('\n');
  for (QByteArray line : lines) {
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    if (line.startsWith('[')) {
      // Parsing stops at the next group header after [Desktop Entry], so later groups such as
      // actions cannot override its keys.
      if (inGroup) break;
      inGroup = line == "[Desktop Entry]";
      e.valid = e.valid || inGroup;
      continue;
    }
    if (!inGroup) continue;
    const qsizetype eq = line.indexOf('=');
    // Lines without a key before '=' are skipped; a repeated key keeps its last value.
    if (eq <= 0) continue;
    const QByteArray key = line.left(eq).trimmed();
    const QString value = unescapeValue(QString::fromUtf8(line.mid(eq + 1).trimmed()));
    if (key == "Type")
      e.type = value;
    else if (key == "Name")
      e.name = value;
    else if (key == "Exec")
      e.exec = value;
    else if (key == "TryExec")
      e.tryExec = value;
    else if (key == "Icon")
      e.icon = value;
    else if (key == "X-AppImage-Version")
      e.appImageVersion = value;
    else if (key == "X-Flatpak")
      e.flatpakId = value;
    else if (key == "OnlyShowIn")
      e.onlyShowIn = value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    else if (key == "NotShowIn")
      e.notShowIn = value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    else if (key == "Hidden")
      e.hidden = isTrue(value);
    else if (key == "NoDisplay")
      e.noDisplay = isTrue(value);
  }
  return e;
}

bool DesktopEntry::isVisibleApplication() const {
  // The entry must have been read and must contain the group.
  return valid && type == QLatin1String("Application") && !hidden && !noDisplay;
}

bool DesktopEntry::isShownIn(const QStringList& desktops) const {
  // No desktop is among those an OnlyShowIn entry names when none is known, and none is excluded.
  if (desktops.isEmpty()) return onlyShowIn.isEmpty();
  for (const QString& d : desktops)
    if (notShowIn.contains(d, Qt::CaseInsensitive)) return false;
  if (onlyShowIn.isEmpty()) return true;
  for (const QString& d : desktops)
    if (onlyShowIn.contains(d, Qt::CaseInsensitive)) return true;
  return false;
}

QStringList DesktopEntry::execArguments() const {
  QStringList args;
  QString current;
  bool inQuotes = false;
  bool any = false;
  for (qsizetype i = 0; i < exec.size(); ++i) {
    const QChar c = exec.at(i);
    if (inQuotes) {
      if (c == QLatin1Char('"')) {
        inQuotes = false;
      } else if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
        current += exec.at(++i);
      } else {
        current += c;
      }
      continue;
    }
    if (c == QLatin1Char('"')) {
      // Opening quotes set any, so "" yields an empty argument rather than none.
      inQuotes = true;
      any = true;
    } else if (c.isSpace()) {
      if (any) args << current;
      current.clear();
      any = false;
    } else {
      current += c;
      any = true;
    }
  }
  if (any) args << current;
  QStringList out;
  for (const QString& a : args) {
    // Any two-character argument starting with '%' is dropped: `"/opt/my app/run" --x %U` gives
    // ["/opt/my app/run", "--x"].
    if (a.size() == 2 && a.at(0) == QLatin1Char('%')) continue;
    QString v = a;
    // After field codes are removed, "%%" becomes a literal '%', so "100%%" yields "100%".
    v.replace(QLatin1String("%%"), QLatin1String("%"));
    out << v;
  }
  return out;
}

QString DesktopEntry::program() const {
  const QStringList args = execArguments();
  qsizetype i = 0;
  // A leading env or path ending in /env is skipped along with its assignments and options: "env
  // FOO=1 -i /usr/bin/x %f" gives "/usr/bin/x".
  if (i < args.size() && (args.at(i) == QLatin1String("env") || args.at(i).endsWith(QLatin1String("/env")))) {
    ++i;
    while (i < args.size() && (args.at(i).contains(QLatin1Char('=')) || args.at(i).startsWith(QLatin1Char('-')))) ++i;
  }
  return i < args.size() ? args.at(i) : QString();
}
