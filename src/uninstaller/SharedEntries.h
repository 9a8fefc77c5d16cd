#pragma once
#include <QString>
#include <QStringList>

// Folder entries that many programs share or that the system keeps for itself: never an
// application's related file, whatever its name or identifier. A row of the table is a name
// compared case-insensitively, or a prefix when it ends with "*".
namespace SharedEntries {

enum class Place {
  UserFolder,    // the user's XDG folders (~/.config, ~/.cache, ~/.local/share, ~/.local/state, ~/.var/app)
  MachineFolder  // the machine's caches and logs (/var/cache, /var/log)
};

bool isShared(Place place, const QString& entryName);
// The table itself, for tests.
const QStringList& table(Place place);

}  // namespace SharedEntries
