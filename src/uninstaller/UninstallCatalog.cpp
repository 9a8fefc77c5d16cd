#include "UninstallCatalog.h"

QList<AMAppItemPtr> UninstallCatalog::applications(const ItemHandler& onItem, const std::atomic<bool>* cancel) {
  (void)onItem;
  (void)cancel;
  return {};
}

QList<AMAppItemPtr> UninstallCatalog::widgets(const ItemHandler& onItem, const std::atomic<bool>* cancel) {
  (void)onItem;
  (void)cancel;
  return {};
}

QList<AMAppItemPtr> UninstallCatalog::plugins(const ItemHandler& onItem, const std::atomic<bool>* cancel) {
  (void)onItem;
  (void)cancel;
  return {};
}

AMAppItemPtr UninstallCatalog::applicationForDesktopEntry(const QString& entryPath) {
  (void)entryPath;
  return nullptr;
}
