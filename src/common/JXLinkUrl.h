#pragma once
#include <QString>

// Web links by key from the settings' "Link" dictionary.
class JXLinkUrl {
 public:
  // Empty when the dictionary or the key is absent or the value is empty.
  static QString GetUrl(const QString& key);
  // The page of the user guide about one screen ("disk-format.html"), beside the guide's index;
  // the support page when the settings name no guide.
  static QString GuidePage(const QString& page);
};
