#pragma once
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>

// The application's default notification centre: anyone posts a named notification with a
// sender and a dictionary; observers of that name receive every one, from any sender.
// Posts and observers belong to the GUI thread.
class NotificationCenter : public QObject {
  Q_OBJECT
 public:
  static NotificationCenter* defaultCenter();
  void post(const QString& name, QObject* sender, const QVariantMap& userInfo = {});
  // Calls handler for every notification of that name until context is destroyed.
  QMetaObject::Connection observe(const QString& name, QObject* context,
                                  std::function<void(QObject* sender, const QVariantMap& userInfo)> handler);

 Q_SIGNALS:
  void posted(const QString& name, QObject* sender, const QVariantMap& userInfo);

 private:
  NotificationCenter() = default;
};
