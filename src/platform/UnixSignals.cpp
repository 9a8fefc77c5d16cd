/*
 * Turns SIGTERM and SIGHUP into the Qt signal quitRequested. The handler writes the signal number
 * as one byte into one end of a socket pair, and a notifier on the other end reads those bytes on
 * the event loop and emits one quitRequested for each.
 */
#include "UnixSignals.h"

#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int g_writeFd = -1;

void onSignal(int sig) {
  const unsigned char b = static_cast<unsigned char>(sig);
  if (g_writeFd >= 0) {
    // Only write(2) is called here, because it may be called from inside a signal handler.
    [[maybe_unused]] ssize_t n = ::write(g_writeFd, &b, 1);
  }
}
}  // namespace

UnixSignals::UnixSignals(QObject* parent) : QObject(parent) {
  // When the pair cannot be made, no handlers are installed.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds_) != 0) return;
  g_writeFd = fds_[0];
  auto* notifier = new QSocketNotifier(fds_[1], QSocketNotifier::Read, this);
  connect(notifier, &QSocketNotifier::activated, this, [this] {
    unsigned char b = 0;
    while (::read(fds_[1], &b, 1) == 1) Q_EMIT quitRequested(b);
  });
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &sa, nullptr);
  ::sigaction(SIGHUP, &sa, nullptr);
}

UnixSignals::~UnixSignals() {
  ::signal(SIGTERM, SIG_DFL);
  ::signal(SIGHUP, SIG_DFL);
  // The default handlers are restored before the write end is forgotten and closed.
  g_writeFd = -1;
  for (int fd : fds_)
    if (fd >= 0) ::close(fd);
}
