#pragma once
#include <QString>

// The main application's bundle: Contents/MacOS holds the executable, Contents/Resources the
// shipped files and our srm and diskutil tools.
namespace ResourcePaths {
// Contents/Resources of the running application's bundle (or the folder a test set).
QString resourcesDir();
// resourcesDir() + "/" + name.
QString resource(const QString& name);
// The bundle folder of the running application ("…/ZQ Orvelle.app").
QString bundleDir();
// Tests point the resources at a fixture folder.
void setResourcesDirForTesting(const QString& dir);
}  // namespace ResourcePaths
