#pragma once
#include "AMAppItem.h"

#include <QHash>
#include <QPixmap>
#include <QStringList>

// The icon of a listed item, looked up on the GUI thread the first time it is drawn and kept in
// the item: its desktop entry's icon (a theme name, or an image file that is a regular file),
// else the file manager's icon for its path.
namespace UninstallItemIcon {
QPixmap pixmap(AMAppItem& item, int side);
// The image files in the user's icon folders by icon name, found with the user's rights. Any
// thread: a whole theme is thousands of files.
using UserIcons = QHash<QString, QStringList>;
UserIcons indexUserIcons(const QStringList& userIconDirs);
// Icons are looked up by name in the invoking user's icon folders first (read with the user's
// rights), then in the system's themes; read again (icons of packages installed since included) on
// each call. GUI thread only.
void reloadThemesWith(UserIcons userIcons);
void reloadThemes(const QStringList& userIconDirs);
}
