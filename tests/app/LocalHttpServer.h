/*
 * Serves canned HTTP replies on a local port. route() maps a request path to an Answer, and url()
 * builds the address from the port the listener got. Each accepted socket's bytes pile up in
 * pending_ until the header block ends; then the request line's path is counted in hits_ and
 * answered, or left open when its Answer holds.
 */
#pragma once
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

// A web server on 127.0.0.1 for the update tests: each path answers with a status and a body, or
// holds the request unanswered. Nothing leaves this machine.
class LocalHttpServer : public QObject {
 public:
  struct Answer {
    int status = 200;
    QByteArray body;
    bool hold = false;
  };

  LocalHttpServer() {
    // Port 0 asks the system for any free port, which url() reads back.
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        s->setParent(this);
        connect(s, &QTcpSocket::readyRead, this, [this, s] { serve(s); });
      }
    });
  }

  void route(const QString& path, const Answer& answer) { routes_[path] = answer; }
  QUrl url(const QString& path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
  }
  int hits(const QString& path) const { return hits_.value(path); }

 private:
  void serve(QTcpSocket* s) {
    QByteArray& buf = pending_[s];
    buf += s->readAll();
    // A request split across several reads waits here with its bytes kept in pending_.
    if (!buf.contains("\r\n\r\n")) return;
    const QList<QByteArray> first = buf.left(buf.indexOf("\r\n")).split(' ');
    pending_.remove(s);
    const QString path = first.size() > 1 ? QString::fromLatin1(first[1]) : QString();
    ++hits_[path];
    // A path with no route gets status 404 with body "not found".
    const Answer a = routes_.value(path, Answer{404, "not found", false});
    // A held request stays open with no reply, though its hit is already counted.
    if (a.hold) return;
    QByteArray reply = "HTTP/1.1 " + QByteArray::number(a.status) + " X\r\nContent-Length: " +
                       QByteArray::number(a.body.size()) + "\r\nConnection: close\r\n\r\n" + a.body;
    s->write(reply);
    s->disconnectFromHost();
  }

  QTcpServer server_;
  QHash<QString, Answer> routes_;
  QHash<QString, int> hits_;
  QHash<QTcpSocket*, QByteArray> pending_;
};
