// The network module: NetAccess over QtNetwork. Loaded on first use (NetModule::create).
#include "NetAccess.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace {

// Wraps one QNetworkReply; as a child of the manager, it dies with the Access at the latest.
class Reply : public QObject, public NetReply {
 public:
  Reply(QNetworkReply* reply, NetHandlers handlers, QObject* parent) : QObject(parent), reply_(reply) {
    // The context is this object: once it is gone, nothing is called.
    if (handlers.readyRead) connect(reply, &QNetworkReply::readyRead, this, std::move(handlers.readyRead));
    if (handlers.finished) connect(reply, &QNetworkReply::finished, this, std::move(handlers.finished));
    if (handlers.progress) connect(reply, &QNetworkReply::downloadProgress, this, std::move(handlers.progress));
  }
  ~Reply() override {
    if (reply_) {
      // Disconnecting first keeps the finished signal that abort emits from reaching the handlers.
      reply_->disconnect(this);
      reply_->abort();
      reply_->deleteLater();
    }
  }
  // A reply already deleted (the QPointer cleared) counts as failed, reads nothing and has no
  // bytes.
  bool failed() const override { return !reply_ || reply_->error() != QNetworkReply::NoError; }
  qint64 bytesAvailable() const override { return reply_ ? reply_->bytesAvailable() : 0; }
  QByteArray read(qint64 max) override { return reply_ ? reply_->read(max) : QByteArray(); }
  void abort() override {
    if (reply_) reply_->abort();
  }
  void dispose() override {
    if (reply_) {
      reply_->disconnect(this);
      reply_->abort();
    }
    // Deletion is deferred so that dispose may be called from inside this reply's own handler; the
    // destructor then finds the reply disconnected and aborted.
    deleteLater();
  }

 private:
  QPointer<QNetworkReply> reply_;
};

class Access : public NetAccess {
 public:
  NetReply* get(const QUrl& url, int timeoutMs, qint64 readBufferBytes, NetHandlers handlers) override {
    QNetworkRequest req(url);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    req.setTransferTimeout(timeoutMs);
    QNetworkReply* reply = nam_.get(req);
    // Without a cap, QNetworkReply keeps the whole body buffered until it is read.
    if (readBufferBytes > 0) reply->setReadBufferSize(readBufferBytes);
    return new Reply(reply, std::move(handlers), &nam_);
  }

 private:
  // Deletes the replies with it, and every Reply (its children).
  QNetworkAccessManager nam_;
};

}  // namespace

// Exported with C linkage so that NetModule::create can resolve it by its plain name; the caller
// owns the result.
extern "C" Q_DECL_EXPORT NetAccess* orvelle_net_access() { return new Access; }
