/*
 * Carries named notifications over one Qt signal: post emits posted, and each observe call
 * connects a lambda that calls its handler only when the name matches.
 */
#include "NotificationCenter.h"

NotificationCenter* NotificationCenter::defaultCenter() {
  // Lives until the process ends, like the centre it stands in for.
  static NotificationCenter* center = new NotificationCenter;
  return center;
}

void NotificationCenter::post(const QString& name, QObject* sender, const QVariantMap& userInfo) {
  Q_EMIT posted(name, sender, userInfo);
}

QMetaObject::Connection NotificationCenter::observe(
    const QString& name, QObject* context, std::function<void(QObject*, const QVariantMap&)> handler) {
  return connect(this, &NotificationCenter::posted, context,
                 [name, handler = std::move(handler)](const QString& n, QObject* sender, const QVariantMap& info) {
                   if (n == name) handler(sender, info);
                 });
}
