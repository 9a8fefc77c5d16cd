/*
 * Builds uninstaller items. The default constructor stamps date with the current time, and the
 * full constructor fills the display fields. copy() makes a fresh shared item from those, then
 * assigns each remaining field by hand, leaving isSystemApp, bIsSelected and bIsGetSize at their
 * defaults.
 */
#include "AMAppItem.h"

AMAppItem::AMAppItem() : date(QDateTime::currentDateTime()) {}

AMAppItem::AMAppItem(const QIcon& image_, const QString& name_, const QString& path_, const QString& bundleID_,
                     const QString& bundleVersion_, const QDateTime& date_, const QString& isSystemAppStr_,
                     const QString& size_)
    : image(image_),
      name(name_),
      path(path_),
      bundleID(bundleID_),
      bundleVersion(bundleVersion_),
      date(date_),
      isSystemAppStr(isSystemAppStr_),
      size(size_) {}

std::shared_ptr<AMAppItem> AMAppItem::copy() const {
  auto item = std::make_shared<AMAppItem>(image, name, path, bundleID, bundleVersion, date, isSystemAppStr, size);
  // Any field added to the class must also be assigned here, or copies silently drop it.
  item->kind = kind;
  item->packageName = packageName;
  item->installation = installation;
  item->desktopEntry = desktopEntry;
  item->iconName = iconName;
  item->executableName = executableName;
  item->sizeBytes = sizeBytes;
  item->identity = identity;
  item->programPath = programPath;
  item->systemDesktopId = systemDesktopId;
  item->fromSystem = fromSystem;
  item->startsUnticked = startsUnticked;
  item->removedWith = removedWith;
  item->refusal = refusal;
  item->failure = failure;
  return item;
}
