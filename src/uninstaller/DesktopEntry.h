#pragma once
#include <QString>
#include <QStringList>

// The [Desktop Entry] group of a .desktop file, as far as the uninstaller needs it.
struct DesktopEntry {
  QString type;
  QString name;
  QString exec;
  QString tryExec;
  QString icon;
  QString appImageVersion;  // X-AppImage-Version
  QString flatpakId;        // X-Flatpak
  QStringList onlyShowIn;
  QStringList notShowIn;
  bool hidden = false;
  bool noDisplay = false;
  bool valid = false;       // the file was read and had the group

  static DesktopEntry read(const QString& path);
  static DesktopEntry parse(const QByteArray& text);
  // A menu shows it: Type=Application, neither Hidden nor NoDisplay.
  bool isVisibleApplication() const;
  // A menu of one of these desktops (XDG_CURRENT_DESKTOP's names) shows it by OnlyShowIn and
  // NotShowIn; with no desktop known, an entry with OnlyShowIn is hidden and every other shown.
  bool isShownIn(const QStringList& desktops) const;
  // Exec split into arguments by the desktop entry quoting rules (field codes dropped).
  QStringList execArguments() const;
  // The program Exec starts: its first argument, past "env" and its assignments.
  QString program() const;
};
