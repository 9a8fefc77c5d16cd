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

  // Applications the menus show, one per desktop id (the user's entry hides the system's one);
  // system packages (Essential, Priority required or important) and this program are left out.
  static QList<AMAppItemPtr> applications(const ItemHandler& onItem = {},
                                          const std::atomic<bool>* cancel = nullptr);
  // GNOME Shell extensions and KDE Plasma widgets of the user and the system.
  static QList<AMAppItemPtr> widgets(const ItemHandler& onItem = {}, const std::atomic<bool>* cancel = nullptr);
  // Add-ons in the places this system keeps them (UninstallLocations::pluginPlaces).
  static QList<AMAppItemPtr> plugins(const ItemHandler& onItem = {}, const std::atomic<bool>* cancel = nullptr);
  // The item of one desktop entry, or nothing when the entry is no visible application.
  static AMAppItemPtr applicationForDesktopEntry(const QString& entryPath);
};
