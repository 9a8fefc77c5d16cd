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

namespace ResourcePaths {
// The absolute path of one of our tools in Resources ("srm", "diskutil"), or empty when it is
// missing or could be changed by someone else: the application runs it as root, so it must be a
// regular file owned by root (or by us when we are not root) and writable by nobody else.
QString trustedTool(const QString& name);
}  // namespace ResourcePaths
