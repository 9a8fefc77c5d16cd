/*
 * Matching works on folded text: NFC normalization then case folding, so callers fold each folder
 * entry once and reuse it for every key. A match needs the entry to begin with the key, or with
 * its spaceless form, followed by a boundary whose rule depends on the key kind.
 */
#include "RelatedNameMatcher.h"

#include <QSet>

namespace {

// The whole rest after the dot must be a listed extension, so "org.x.app.json" passes but
// "org.x.app.json.bak" does not, because "json.bak" is not in the set.
bool isExtension(QStringView rest) {
  static const QSet<QString> known = {
      "conf", "cfg",  "ini",  "json",  "xml", "log", "plist", "db",  "sqlite", "sqlite3", "toml", "yaml", "yml",
      "txt",  "lock", "state", "cache", "desktop", "dat", "list", "pid", "bak", "old", "gz", "xz", "ron", "kdl"};
  return known.contains(rest.toString());
}

bool continuesIdentifier(QChar c) {
  return c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('_') ||
         c == QLatin1Char('+');
}

}  // namespace

QString RelatedNameMatcher::fold(const QString& text) {
  return text.normalized(QString::NormalizationForm_C).toCaseFolded();
}

RelatedNameMatcher::RelatedNameMatcher(const QString& key, KeyKind kind) : m_kind(kind) {
  if (key.trimmed().isEmpty()) return;
  m_key = fold(key);
  m_spaceless = m_key;
  m_spaceless.remove(QLatin1Char(' '));
  // The spaceless form is kept only when it differs and is not blank: "visual studio" also tries
  // "visualstudio", while "code" keeps none.
  if (m_spaceless == m_key || m_spaceless.trimmed().isEmpty()) m_spaceless.clear();
}

bool RelatedNameMatcher::matches(const QString& entryName) const { return matchesFoldedName(fold(entryName)); }

bool RelatedNameMatcher::matchesFoldedName(const QString& entry) const {
  if (m_key.isEmpty()) return false;
  return matchesFolded(entry, m_key) || (!m_spaceless.isEmpty() && matchesFolded(entry, m_spaceless));
}

bool RelatedNameMatcher::matchesFolded(const QString& entry, const QString& key) const {
  if (!entry.startsWith(key)) return false;
  if (entry.size() == key.size()) return true;
  const QChar next = entry.at(key.size());
  if (m_kind == KeyKind::Name) return !next.isLetterOrNumber();
  // A package name ends at "_": key "foo" takes "foo_1.0_amd64.deb". With "foo-extra", "-"
  // continues the identifier and is not ".", so it fails.
  if (m_kind == KeyKind::Package && next == QLatin1Char('_')) return true;
  if (!continuesIdentifier(next)) return true;
  return next == QLatin1Char('.') && isExtension(QStringView(entry).mid(key.size() + 1));
}
