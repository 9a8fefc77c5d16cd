#pragma once
#include "SafeFs.h"

#include <QString>

// The shared remover of single paths, used where a screen removes what the user chose (the
// duplicate finder). Refuses "/", the user's home and mount points; never follows a link or
// crosses into another file system; a path in the user's home is removed with the user's rights.
class JxAuthorization {
 public:
  static JxAuthorization* shareJxAuthorization();

  // Synchronous, on the caller's thread: true when the path is gone afterwards (a missing path
  // counts as removed). With a known expected identity, only the object chosen is removed.
  bool synFastRemovePath(const QString& path, const SafeFs::Identity& expected = {});
  // The privileged step only: as root directly, else through the privilege runner.
  static bool removeItemAtPath(const QString& path, const SafeFs::Identity& expected = {});

  bool allocAuthorization();
  bool getAuthorizationRet() const;
  void freeAuthorization();
  // Installing a privileged helper has no counterpart here: true when the rights are there.
  bool blessHelperWithLabel(const QString& label, QString* error);

 private:
  JxAuthorization() = default;
  bool isValidAuth = false;
};
