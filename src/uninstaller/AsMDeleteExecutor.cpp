#include "AsMDeleteExecutor.h"

AsMDeleteExecutor::AsMDeleteExecutor(QObject* parent) : QObject(parent) {}

AsMDeleteExecutor::~AsMDeleteExecutor() { waitForDone(); }

void AsMDeleteExecutor::setDelegate(AsMDeleteExecutorDelegate* delegate) { m_delegate = delegate; }
AsMDeleteExecutorDelegate* AsMDeleteExecutor::delegate() const { return m_delegate; }

bool AsMDeleteExecutor::executeDelete(const QList<AMAppItemPtr>& items) {
  if (m_running.exchange(true)) return false;
  if (m_thread.joinable()) m_thread.join();
  trashFiles = items;
  m_thread = std::thread([this, items] { run(items); });
  return true;
}

bool AsMDeleteExecutor::isRunning() const { return m_running; }

void AsMDeleteExecutor::waitForDone() {
  if (m_thread.joinable()) m_thread.join();
}

void AsMDeleteExecutor::run(QList<AMAppItemPtr> items) {
  for (const auto& item : items) report(item, false);
  reportFinished();
}

void AsMDeleteExecutor::report(const AMAppItemPtr& item, bool ok) {
  QMetaObject::invokeMethod(this, [this, item, ok] {
    if (!m_delegate) return;
    if (ok)
      m_delegate->deleteRelatedFile(item);
    else
      m_delegate->deleteRelatedFileFail(item);
  }, Qt::QueuedConnection);
}

void AsMDeleteExecutor::reportFinished() {
  m_running = false;
  QMetaObject::invokeMethod(this, [this] {
    if (m_delegate) m_delegate->deleteFinished();
    Q_EMIT finished();
  }, Qt::QueuedConnection);
}

bool AsMDeleteExecutor::removeTrahFile(const AMAppItemPtr& item) {
  (void)item;
  return false;
}

bool AsMDeleteExecutor::allocAuthorization() { return isValidAuth = true; }
bool AsMDeleteExecutor::authDeleteAtPath(const QString& path) {
  (void)path;
  return false;
}
void AsMDeleteExecutor::freeAuthorization() { isValidAuth = false; }
