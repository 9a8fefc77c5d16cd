/*
 * Fetches a size-limited property list from the configured update address and probes a fixed page
 * for reachability. Each reports once through its callback from the event loop. The network module
 * is made on the first request, and each reply is disposed before its callback runs.
 */
#include "UpdateFetch.h"

#include "JXLinkUrl.h"
#include "NetAccess.h"
#include "Plist.h"

#include <QMutex>
#include <QTimer>

namespace {
// Guards the test override of the probe address.
QMutex g_lock;
QUrl g_probeOverride;
}  // namespace

UpdateFetch::UpdateFetch(QObject* parent) : QObject(parent) {}

UpdateFetch::~UpdateFetch() = default;

QUrl UpdateFetch::probeUrl() {
  QMutexLocker l(&g_lock);
  return g_probeOverride.isEmpty() ? QUrl(QStringLiteral("https://www.debian.org/")) : g_probeOverride;
}

void UpdateFetch::setProbeUrlForTesting(const QUrl& url) {
  QMutexLocker l(&g_lock);
  g_probeOverride = url;
}

qint64 UpdateFetch::remoteVersion(const std::optional<QVariantMap>& remote) {
  // A missing list, or one whose VersionCheck is absent, yields 0.
  return remote ? remote->value(QStringLiteral("VersionCheck")).toLongLong() : 0;
}

bool UpdateFetch::readable(const std::optional<QVariantMap>& remote) {
  if (!remote) return false;
  bool ok = false;
  remote->value(QStringLiteral("VersionCheck")).toLongLong(&ok);
  return ok;
}

NetReply* UpdateFetch::get(const QUrl& url, qint64 readBufferBytes, NetHandlers handlers) {
  // If the module cannot be made, each later call tries again and returns null meanwhile.
  if (!net_) net_ = NetModule::create();
  return net_ ? net_->get(url, kTimeoutMs, readBufferBytes, std::move(handlers)) : nullptr;
}

void UpdateFetch::fetchList(std::function<void(std::optional<QVariantMap>)> done) {
  const QUrl url(JXLinkUrl::GetUrl(QStringLiteral("IniURL")));
  if (!url.isValid() || url.isEmpty() ||
      (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
    done(std::nullopt);
    return;
  }
  // The reply is known once made; its handlers run later, from the event loop.
  auto reply = std::make_shared<NetReply*>(nullptr);
  NetHandlers h;
  h.progress = [reply](qint64 received, qint64 total) {
    // Aborts a list larger than kMaxListBytes as soon as its announced size or its progress shows
    // it.
    if (received > kMaxListBytes || total > kMaxListBytes) (*reply)->abort();
  };
  h.finished = [reply, done] {
    NetReply* r = *reply;
    std::optional<QVariantMap> remote;
    if (!r->failed()) {
      // Reading one byte past the limit tells an oversized body from one exactly at it; only a
      // top-level dictionary is kept.
      const QByteArray body = r->read(kMaxListBytes + 1);
      const auto v = body.size() <= kMaxListBytes ? Plist::parse(body) : std::nullopt;
      if (v && v->typeId() == QMetaType::QVariantMap) remote = v->toMap();
    }
    r->dispose();
    done(remote);
  };
  *reply = get(url, kMaxListBytes + 1, std::move(h));
  // Without the network module: no list, told from the event loop as a fetch would be.
  if (!*reply) QTimer::singleShot(0, this, [done] { done(std::nullopt); });
}

void UpdateFetch::probe(std::function<void(bool reachable)> done) {
  auto reply = std::make_shared<NetReply*>(nullptr);
  // The first bytes are enough; the rest of the page is not needed.
  auto answered = std::make_shared<bool>(false);
  // readyRead and finished may both arrive; the flag lets only the first one report and dispose.
  auto finish = [reply, answered, done](bool reachable) {
    if (*answered) return;
    *answered = true;
    (*reply)->dispose();
    done(reachable);  // last: the owner may go away in it
  };
  NetHandlers h;
  h.readyRead = [reply, finish] {
    if (!(*reply)->failed()) finish(true);
  };
  // A finish with no bytes read counts as unreachable.
  h.finished = [reply, finish] { finish(!(*reply)->failed() && (*reply)->bytesAvailable() > 0); };
  *reply = get(probeUrl(), 0, std::move(h));
  if (!*reply) QTimer::singleShot(0, this, [done] { done(false); });
}
