/*
 * Builds the uninstaller view's Services by binding each callback to the catalog or the
 * related-file scanner. The tab index picks which catalog list is loaded, and sizes come from
 * either a package's recorded bytes or a walk of the item's files.
 */
#include "UninstallEngineServices.h"

#include "CommUti.h"
#include "RelatedAppFilesScanner.h"
#include "UninstallCatalog.h"

namespace UninstallEngineServices {

QString sizeTextOf(const AMAppItemPtr& item) {
  // A null item is measured as an empty path.
  if (!item) return RelatedAppFilesScanner::getFileSizeItem(QString());
  // The catalog reads a package's installed size with the package; its entry's path is no measure.
  if (item->kind == AppKind::DebianPackage || item->kind == AppKind::Flatpak)
    return CommUti::convertVolSpace(item->sizeBytes);
  // Every other kind is sized by the files under its path.
  return RelatedAppFilesScanner::getFileSizeItem(item->path);
}

UninstallViewController::Services make() {
  UninstallViewController::Services s;
  // Tab 1 lists widgets, tab 2 plug-ins, and any other index, 0 included, applications.
  s.listTab = [](int tab) {
    if (tab == 1) return UninstallCatalog::widgets();
    if (tab == 2) return UninstallCatalog::plugins();
    return UninstallCatalog::applications();
  };
  s.sizeText = sizeTextOf;
  s.relatedFiles = [](const AMAppItemPtr& item) { return RelatedAppFilesScanner::relatedFilesToApplication(item); };
  s.relatedGroups = [](const QList<AMAppItemPtr>& items) {
    return RelatedAppFilesScanner::relatedFilesToApplications(items);
  };
  return s;
}

}  // namespace UninstallEngineServices
