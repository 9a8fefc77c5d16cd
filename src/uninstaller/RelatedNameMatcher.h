#pragma once
#include <QString>

// Whether a folder entry belongs to an application by its name. An entry matches a key when,
// compared case-insensitively in NFC, it begins with the key (or with the key less its spaces)
// and the key ends at a boundary. For a name key the boundary is the end of the entry or any
// character that is not a letter or digit: "Code" takes "Code" and "code.conf", never
// "CodeRunner". An identifier never takes a longer identifier: after it may come only the end, a
// common file extension ("org.x.App.json") or a character that cannot continue an identifier.
// A Debian package name never takes another package's name: "-", "." and "+" continue it (a known
// extension after "." aside) and "_" ends it, so "foo" takes "foo_1.0_amd64.deb" but never
// "foo-extra". A key of nothing but white space matches nothing.
class RelatedNameMatcher {
 public:
  enum class KeyKind { Name, Identifier, Package };
  RelatedNameMatcher(const QString& key, KeyKind kind);

  bool isUsable() const { return !m_key.isEmpty(); }
  bool matches(const QString& entryName) const;
  // The same for a name already passed through fold (a folder's names are folded once for all keys).
  bool matchesFoldedName(const QString& foldedEntry) const;

  // The form both sides are compared in.
  static QString fold(const QString& text);

 private:
  bool matchesFolded(const QString& entry, const QString& key) const;
  QString m_key;
  QString m_spaceless;
  KeyKind m_kind;
};
