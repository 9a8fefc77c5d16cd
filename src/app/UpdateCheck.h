#pragma once
#include <QObject>
#include <QVariantMap>
#include <optional>

class UpdateFetch;

// The check at start: the remote update list under "IniURL" against the local "VersionCheck",
// then the network probe; announces a newer release. Runs on the network's own event handling,
// so the interface never waits for it.
class UpdateCheck : public QObject {
  Q_OBJECT
 public:
  explicit UpdateCheck(QObject* parent = nullptr);
  // A remote list that cannot be read counts as version 0.
  static bool isNewer(qint64 localVersion, const std::optional<QVariantMap>& remote);
  void start();

 Q_SIGNALS:
  void updateAvailable();
  void finished();

 private:
  UpdateFetch* fetch_;
};
