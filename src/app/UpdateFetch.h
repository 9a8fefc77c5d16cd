#pragma once
#include <QObject>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class NetAccess;
class NetReply;
struct NetHandlers;

// The two network questions of the update check, asked without blocking: whether the Internet
// answers (a public web site within five seconds), and what the remote update list under the link
// "IniURL" holds. Answers arrive on the owner's thread; none arrives once the object is gone. The
// network module is loaded at the first question; without it, no list and no answer.
class UpdateFetch : public QObject {
  Q_OBJECT
 public:
  static constexpr int kTimeoutMs = 5000;
  // A remote list larger than this is not an update list.
  static constexpr qint64 kMaxListBytes = 256 * 1024;

  explicit UpdateFetch(QObject* parent = nullptr);
  ~UpdateFetch() override;

  // Nothing when the list cannot be fetched or is not a dictionary.
  void fetchList(std::function<void(std::optional<QVariantMap>)> done);
  void probe(std::function<void(bool reachable)> done);

  // The "VersionCheck" of a remote list, read through its integer value; 0 when unreadable.
  static qint64 remoteVersion(const std::optional<QVariantMap>& remote);
  // Whether a list was fetched and carries a "VersionCheck" that reads as an integer.
  static bool readable(const std::optional<QVariantMap>& remote);

  // The site the network probe asks; tests point it at a server of their own.
  static QUrl probeUrl();
  static void setProbeUrlForTesting(const QUrl& url);

 private:
  // A GET through the network module (loaded now if need be); null without it.
  NetReply* get(const QUrl& url, qint64 readBufferBytes, NetHandlers handlers);
  std::unique_ptr<NetAccess> net_;
};
