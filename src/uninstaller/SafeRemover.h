#pragma once
#include "SafeFs.h"
#include "UninstallLocations.h"

#include <QString>
#include <QStringList>

// Removes the uninstaller's files and folders through the safe file layer: no link is followed,
// no mount is entered, nothing is chmodded. A path in the user's home is removed with the user's
// rights; a path in one of the machine's allowed folders (program folders, unowned caches and
// logs, add-on folders) as root. "/", the home, every searched folder, anything above them,
// anything outside the allowed folders and anything a package owns are refused.
class SafeRemover {
 public:
  struct Outcome {
    bool ok = false;        // the path is gone (it may have been gone already)
    bool wasMissing = false;
    QString message;        // why not, when not ok
  };

  SafeRemover(const UninstallLocations& locations, const SafeFs::UserRights& user);

  // Empty when the path may be removed, else why not.
  QString refusal(const QString& path) const;
  Outcome remove(const QString& path) const;

  // The removal beneath one trusted folder, with the rights of user (root when null). With a known
  // expected identity, only that object is removed: anything else at the path is left alone.
  static Outcome removeBeneath(const QString& root, const QString& path, const SafeFs::UserRights* user,
                               const SafeFs::Identity& expected = {});
  // Gone by lstat.
  static bool isGone(const QString& path);

 private:
  UninstallLocations m_locations;
  SafeFs::UserRights m_user;
  QStringList m_protected;
  QStringList m_systemRoots;
};
