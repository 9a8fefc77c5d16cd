#include "UpdateFetch.h"

#include "JXLinkUrl.h"
#include "Plist.h"

#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {
QMutex g_lock;
QUrl g_probeOverride;
}  // namespace

UpdateFetch::UpdateFetch(QObject* parent) : QObject(parent), nam_(new QNetworkAccessManager(this)) {}

QUrl UpdateFetch::probeUrl() {
  QMutexLocker l(&g_lock);
  return g_probeOverride.isEmpty() ? QUrl(QStringLiteral("https://www.debian.org/")) : g_probeOverride;
}

void UpdateFetch::setProbeUrlForTesting(const QUrl& url) {
  QMutexLocker l(&g_lock);
  g_probeOverride = url;
}

qint64 UpdateFetch::remoteVersion(const std::optional<QVariantMap>& remote) {
  return remote ? remote->value(QStringLiteral("VersionCheck")).toLongLong() : 0;
}

bool UpdateFetch::readable(const std::optional<QVariantMap>& remote) {
  if (!remote) return false;
  bool ok = false;
  remote->value(QStringLiteral("VersionCheck")).toLongLong(&ok);
  return ok;
}

QNetworkReply* UpdateFetch::get(const QUrl& url) {
  QNetworkRequest req(url);
  req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  req.setTransferTimeout(kTimeoutMs);
  return nam_->get(req);
}

void UpdateFetch::fetchList(std::function<void(std::optional<QVariantMap>)> done) {
  const QUrl url(JXLinkUrl::GetUrl(QStringLiteral("IniURL")));
  if (!url.isValid() || url.isEmpty() ||
      (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
    done(std::nullopt);
    return;
  }
  QNetworkReply* reply = get(url);
  reply->setReadBufferSize(kMaxListBytes + 1);
  connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
    if (received > kMaxListBytes || total > kMaxListBytes) reply->abort();
  });
  connect(reply, &QNetworkReply::finished, this, [reply, done = std::move(done)] {
    reply->deleteLater();
    std::optional<QVariantMap> remote;
    if (reply->error() == QNetworkReply::NoError) {
      const QByteArray body = reply->read(kMaxListBytes + 1);
      const auto v = body.size() <= kMaxListBytes ? Plist::parse(body) : std::nullopt;
      if (v && v->typeId() == QMetaType::QVariantMap) remote = v->toMap();
    }
    done(remote);
  });
}

void UpdateFetch::probe(std::function<void(bool reachable)> done) {
  QNetworkReply* reply = get(probeUrl());
  // The first bytes are enough; the rest of the page is not needed.
  auto answered = std::make_shared<bool>(false);
  auto finish = [reply, answered, done = std::move(done)](bool reachable) {
    if (*answered) return;
    *answered = true;
    reply->abort();
    reply->deleteLater();
    done(reachable);  // last: the owner may go away in it
  };
  connect(reply, &QNetworkReply::readyRead, this, [reply, finish] {
    if (reply->error() == QNetworkReply::NoError) finish(true);
  });
  connect(reply, &QNetworkReply::finished, this, [reply, finish] {
    finish(reply->error() == QNetworkReply::NoError && reply->bytesAvailable() > 0);
  });
}
