/*
 * File-name extraction and checksum equality for the duplicate search's file records.
 */
#include "fileAttrbItem.h"

std::string_view fileAttrbItem::fileName() const {
  const std::string_view p(filePathName);
  const size_t slash = p.find_last_of('/');
  // With no slash the whole path is the name; "/a/b.txt" gives "b.txt".
  return slash == std::string_view::npos ? p : p.substr(slash + 1);
}

bool fileAttrbItem::isEqual(const fileAttrbItem* item, const fileAttrbItem* otherObject) {
  return item && otherObject && item->hasMd5 && otherObject->hasMd5 && item->md5 == otherObject->md5;
}
