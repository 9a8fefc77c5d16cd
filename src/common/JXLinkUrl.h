#pragma once
#include <QString>

// Web links by key from the settings' "Link" dictionary.
class JXLinkUrl {
 public:
  // Empty when the dictionary or the key is absent or the value is empty.
  static QString GetUrl(const QString& key);
};
