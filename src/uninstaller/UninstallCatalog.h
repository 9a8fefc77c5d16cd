#pragma once
#include "AMAppItem.h"

#include <atomic>
#include <functional>

// The three lists of the uninstaller: desktop applications, desktop widgets and shell extensions,
// and add-ons. Items come without size ("0KB"). Runs on the calling thread (keep it off the GUI
// thread); onItem, when given, receives each item as it is found, on the calling thread.
class UninstallCatalog {
 public:
  using ItemHandler = std::function<void(const AMAppItemPtr&)>;

  // Applications the menus show, one per desktop id. A row that removes a package, a system
  // Flatpak or a folder outside the home comes only from a system entry; a user's entry is the
  // user's own and never takes a system entry's row. System packages (Essential, Priority
  // required or important) and this program are left out.
  static QList<AMAppItemPtr> applications(const ItemHandler& onItem = {},
                                          const std::atomic<bool>* cancel = nullptr);
  // GNOME Shell extensions and KDE Plasma widgets of the user and the system that no package owns.
  static QList<AMAppItemPtr> widgets(const ItemHandler& onItem = {}, const std::atomic<bool>* cancel = nullptr);
  // Add-ons in the places this system keeps them (UninstallLocations::pluginPlaces) that no
  // package owns.
  static QList<AMAppItemPtr> plugins(const ItemHandler& onItem = {}, const std::atomic<bool>* cancel = nullptr);
  // The item of one desktop entry, or nothing when the entry is no visible application.
  static AMAppItemPtr applicationForDesktopEntry(const QString& entryPath);
  // The user's own copies of a system entry (same desktop id).
  static QStringList userCopiesOf(const QString& systemDesktopId);
};
