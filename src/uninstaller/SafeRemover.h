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
  // With a known expected identity (what the scan saw there), only that object is removed:
  // anything else at the path, or nothing there, fails as changed since it was chosen, for the
  // scan found something; without one, nothing there is already gone.
  Outcome remove(const QString& path, const SafeFs::Identity& expected = {}) const;

  // The removal beneath one trusted folder, with the rights of user (root when null). Paths are
  // text as UninstallFs carries names. With a known expected identity, only that object is
  // removed: anything else at the path is left alone. Nothing at the path counts as already gone
  // unless mustBeThere, when it fails as changed since it was chosen.
  static Outcome removeBeneath(const QString& root, const QString& path, const SafeFs::UserRights* user,
                               const SafeFs::Identity& expected = {}, bool mustBeThere = false);
  // Gone by lstat.
  static bool isGone(const QString& path);

 private:
  UninstallLocations m_locations;
  SafeFs::UserRights m_user;
  QStringList m_protected;
  QStringList m_systemRoots;
};
