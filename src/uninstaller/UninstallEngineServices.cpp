#include "UninstallEngineServices.h"

#include "RelatedAppFilesScanner.h"
#include "UninstallCatalog.h"

namespace UninstallEngineServices {

QString sizeTextOf(const AMAppItemPtr& item) {
  if (!item) return RelatedAppFilesScanner::getFileSizeItem(QString());
  if (item->kind == AppKind::DebianPackage || item->kind == AppKind::Flatpak) {
    const AMAppItemPtr sized = RelatedAppFilesScanner::aConstructItem(item->path);
    if (sized) return sized->size;
  }
  return RelatedAppFilesScanner::getFileSizeItem(item->path);
}

UninstallViewController::Services make() {
  UninstallViewController::Services s;
  s.listTab = [](int tab) {
    if (tab == 1) return UninstallCatalog::widgets();
    if (tab == 2) return UninstallCatalog::plugins();
    return UninstallCatalog::applications();
  };
  s.sizeText = sizeTextOf;
  s.relatedFiles = [](const AMAppItemPtr& item) { return RelatedAppFilesScanner::relatedFilesToApplication(item); };
  return s;
}

}  // namespace UninstallEngineServices
