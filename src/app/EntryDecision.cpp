/*
 * Decides from the first argument whether the program runs itself or starts the bundle three
 * levels up instead. It also copies the user's display cookie into a given folder, reading it
 * under the user's own rights.
 */
#include "EntryDecision.h"

#include "InvokingUser.h"
#include "SafeFs.h"
#include "Workspace.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace EntryDecision {

bool runsNormally(int argc, const char* const* argv) {
  if (argc < 2 || !argv[1] || !argv[1][0]) return false;
  for (const char* p = argv[1]; *p; ++p)
    if (static_cast<unsigned char>(*p) > 0x7f) return false;
  return true;
}

QString outerBundleOf(const QString& innerBundle) {
  QString p = QDir::cleanPath(innerBundle);
  // Three components come off, so "/a/b/c/d" gives "/a", while "/a/b/c" reaches the root on the
  // third cut and gives "/".
  for (int i = 0; i < 3; ++i) {
    const qsizetype cut = p.lastIndexOf('/');
    if (cut <= 0) return QStringLiteral("/");
    p.truncate(cut);
  }
  return p;
}

bool DOVarRunLoader(const QString& innerBundle) { return Workspace::launchApplication(outerBundleOf(innerBundle)); }

QByteArray copyDisplayCookie(const UserAccount& user, const QByteArray& dir) {
  bool valid = false;
  const SafeFs::UserRights rights = SafeFs::UserRights::of(user.uid, &valid);
  if (!valid || dir.isEmpty()) return {};
  std::string cookie;
  bool read = false;
  const std::string source = QFile::encodeName(user.home + QStringLiteral("/.Xauthority")).toStdString();
  if (!SafeFs::runAs(rights, [&] { read = SafeFs::readRegularFile(source, 1 << 20, cookie); }) || !read) return {};
  const QByteArray copy = dir + "/Xauthority";
  // O_NOFOLLOW keeps a link left at the copy's path from taking the write elsewhere, and 0600
  // leaves the copy readable by its owner alone.
  const int fd = ::open(copy.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return {};
  const bool written = ::write(fd, cookie.data(), cookie.size()) == ssize_t(cookie.size());
  ::close(fd);
  return written ? copy : QByteArray();
}

}  // namespace EntryDecision
