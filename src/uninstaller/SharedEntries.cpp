/*
 * Decides whether a folder entry name is one that many programs share, for the user's folders or
 * the machine's. The entry name is case-folded once, then each row of the chosen table is tried in
 * order: an exact match, or a prefix match for a row ending in "*". The first row that matches
 * answers true.
 */
#include "SharedEntries.h"

namespace SharedEntries {

namespace {

bool matches(const QString& row, const QString& folded) {
  // A star row matches by prefix without its star: "gtk-*" keeps "gtk-", so "gtk-3.0" matches and
  // "gtk" does not.
  if (row.endsWith(QLatin1Char('*'))) return folded.startsWith(QStringView(row).chopped(1));
  return folded == row;
}

}  // namespace

// Both lists are function statics, built on the first call and shared by every later one.
const QStringList& table(Place place) {
  // What freedesktop conventions and desktop services keep for every application.
  static const QStringList user{
      "applications", "autostart",     "backgrounds",     "dbus-1",       "dconf",
      "desktop-directories", "environment.d", "flatpak", "fontconfig", "fonts",
      "gtk-*",        "gvfs-metadata", "icons",           "keyrings",     "menus",
      "mesa_shader_cache", "mime",     "mimeapps.list",   "pulse",        "recently-used.xbel",
      "sounds",       "systemd",       "themes",          "thumbnails",   "trash",
      "user-dirs.*",  "xdg-desktop-portal", "session",    "nautilus-actions", "pki",
      "xsettingsd",   "kdedefaults",   "color-schemes",   "gnome-session", "ibus"};
  // The system's own records and its package tools' caches.
  static const QStringList machine{
      "journal", "wtmp", "btmp", "lastlog", "faillog", "apt", "apt-*", "dpkg*", "private", "debconf",
      "ldconfig", "man", "fontconfig", "alternatives*", "bootstrap*", "installer", "syslog*", "auth.log*",
      "kern.log*", "messages*", "daemon.log*", "user.log*", "debug*", "readme", "fsck", "app-info",
      "swcatalog", "polkit*", "pam*", "xorg*"};
  // Any place other than UserFolder gets the machine table.
  return place == Place::UserFolder ? user : machine;
}

bool isShared(Place place, const QString& entryName) {
  // Only the entry is folded, so matching ignores case only because every row is written in lower
  // case; "Fonts" folds to "fonts" and matches.
  const QString folded = entryName.toCaseFolded();
  for (const QString& row : table(place))
    if (matches(row, folded)) return true;
  return false;
}

}  // namespace SharedEntries
