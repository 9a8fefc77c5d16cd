#pragma once
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

// The network stack (QtNetwork, and through it the proxy and Kerberos libraries) is needed only by
// the update check, well after the window is up; loaded with the program, its libraries would hold
// back the first frame. It lives in a module of its own beside the executable, loaded the first
// time a request is made (NetModule::create).

// One GET in flight. Its handlers run on the thread that made it, from the event loop.
class NetReply {
 public:
  // An error so far (refused, timed out, an HTTP error, aborted).
  virtual bool failed() const = 0;
  virtual qint64 bytesAvailable() const = 0;
  virtual QByteArray read(qint64 max) = 0;
  virtual void abort() = 0;
  // Aborts what still runs; the reply goes once control is back in the event loop, so a handler
  // may end its own reply. No handler runs afterwards.
  virtual void dispose() = 0;

 protected:
  virtual ~NetReply() = default;
};

struct NetHandlers {
  std::function<void()> readyRead;
  std::function<void()> finished;
  std::function<void(qint64 received, qint64 total)> progress;
};

// Access to the network; what it started ends with it (no handler runs once it is gone).
class NetAccess {
 public:
  virtual ~NetAccess() = default;
  // A GET that always asks the network, never a cache; it fails after timeoutMs without progress.
  // readBufferBytes caps what it holds unread (0: no cap).
  virtual NetReply* get(const QUrl& url, int timeoutMs, qint64 readBufferBytes, NetHandlers handlers) = 0;
};

namespace NetModule {
// Access through the module, or null (the reason logged) when it cannot be loaded.
std::unique_ptr<NetAccess> create();
// Where the module is: beside the executable.
QString path();
// Whether the file at path may be loaded into this process: a regular file (not a link) and, for
// root, owned by root in a folder owned by root, neither writable by group or others.
bool trusted(const QString& path, QString* why = nullptr);
void setPathForTesting(const QString& path);
}  // namespace NetModule

// What the module exports: a new access, owned by the caller.
extern "C" {
using OrvelleNetAccessFn = NetAccess* (*)();
}
#define ORVELLE_NET_ACCESS_SYMBOL "orvelle_net_access"
