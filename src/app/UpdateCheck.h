#pragma once
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

// The check at start: the remote update list under "IniURL" against the local "VersionCheck",
// then the network probe; announces a newer release. Runs on the network's own event handling,
// so the interface never waits for it.
class UpdateCheck : public QObject {
  Q_OBJECT
 public:
  explicit UpdateCheck(QObject* parent = nullptr);
  static constexpr int kTimeoutMs = 5000;
  // A remote list that cannot be read counts as version 0.
  static bool isNewer(qint64 localVersion, const std::optional<QVariantMap>& remote);
  void start();
  void setProbeUrl(const QUrl& url) { probeUrl_ = url; }

 Q_SIGNALS:
  void updateAvailable();
  void finished();

 private:
  QNetworkReply* get(const QUrl& url);
  void probe();
  QNetworkAccessManager* nam_;
  QUrl probeUrl_;
};
