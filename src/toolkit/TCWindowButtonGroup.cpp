/*
 * Keeps one group per identifier in a function-static table for the life of the process, and
 * counts pointer captures.
 */
#include "TCWindowButtonGroup.h"

#include <QHash>

TCWindowButtonGroup::TCWindowButtonGroup(const QString& identifier) : identifier_(identifier) {}

TCWindowButtonGroup* TCWindowButtonGroup::groupWithIdentifier(const QString& identifier) {
  static QHash<QString, TCWindowButtonGroup*> groups;
  // Empty and kDefaultIdentifier map to the same group.
  const QString key = identifier.isEmpty() ? QString::fromLatin1(kDefaultIdentifier) : identifier;
  // operator[] inserts a null slot for a new key, which is then filled through the reference.
  TCWindowButtonGroup*& g = groups[key];
  if (!g) g = new TCWindowButtonGroup(key);
  return g;
}

void TCWindowButtonGroup::setNumberOfCaptures(qint64 count) {
  // Setting the same count again emits nothing.
  if (count < 0 || count == numberOfCaptures_) return;
  numberOfCaptures_ = count;
  Q_EMIT didUpdateRolloverState(this);
}
