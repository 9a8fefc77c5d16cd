#pragma once
#include "UninstallViewController.h"

// The uninstaller screen's services bound to the engine: the catalog's lists, sizes and the
// related-file search.
namespace UninstallEngineServices {
UninstallViewController::Services make();
// The size text of a listed item: a package's or Flatpak's installed size, else its file tree's.
QString sizeTextOf(const AMAppItemPtr& item);
}  // namespace UninstallEngineServices
