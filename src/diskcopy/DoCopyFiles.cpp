#include "DoCopyFiles.h"

#include "SafeFs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <cstdlib>
#include <memory>
#include <string>
#include <algorithm>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

// Reads and writes where the kernel cannot copy (between file systems): blocks that stay in the
// processor's cache while they are copied in and out; larger ones cost more in copying than they
// save in calls.
constexpr size_t kChunk = 128 << 10;
// copy_file_range is asked for at most this much at a time, so a cancel is seen within a file.
constexpr off_t kKernelChunk = 16 << 20;
constexpr off_t kPreallocateFrom = 1 << 20;
constexpr int kMaxCounter = 100000;

// An item as the file system names it: the tree's bytes, never its text.
struct Plan {
  QByteArray path;
  QByteArray name;
  bool isDirectory = false;
  qint64 state = 0;
  // The object the item was when it was chosen (all 0 when it was never looked at).
  dev_t device = 0;
  ino_t inode = 0;
  mode_t fileType = 0;
  qint64 changedNs = 0;
  qint64 modifiedNs = 0;
  std::vector<Plan> children;

  // Whether st (an lstat of the item's name now, in the folder dirFd) is still the object chosen:
  // same device, inode and kind. An item never looked at is never taken for what was chosen.
  bool isChosen(const struct stat& st, int dirFd) const {
    if (fileType == 0 || st.st_dev != device || (st.st_mode & S_IFMT) != fileType) return false;
    if (st.st_ino == inode) return true;
    // A FUSE volume mounted without its own inode numbers (exfat-fuse) keeps an entry's number
    // only while the kernel holds the entry, and numbers it afresh once forgotten: a new number
    // alone does not tell, but an entry made anew in the old one's place has times of its own.
    struct statfs fs {};
    if (::fstatfs(dirFd, &fs) != 0 || static_cast<unsigned long>(fs.f_type) != kFuseMagic) return false;
    return changedNs != 0 && nanoseconds(st.st_ctim) == changedNs && nanoseconds(st.st_mtim) == modifiedNs;
  }
  static qint64 nanoseconds(const struct timespec& t) { return qint64(t.tv_sec) * 1000000000 + t.tv_nsec; }
  static constexpr unsigned long kFuseMagic = 0x65735546UL;
};

constexpr const char* kChanged = "changed since it was chosen";

Plan planOf(const FileNode& n) {
  Plan p{n.nativePath, n.nativeName, n.isDirectory, n.state, dev_t(n.device), ino_t(n.inode), mode_t(n.fileType),
         n.changedNs, n.modifiedNs, {}};
  if (n.state == 2)
    for (const FileNodePtr& c : n.children) p.children.push_back(planOf(*c));
  return p;
}

using SafeFs::Fd;

std::string lastComponent(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// One run on the pool thread. Reports go to the engine on the GUI thread through post().
class CopyRun {
 public:
  std::function<void(const QByteArray&)> checkedHook;
  CopyRun(std::atomic<bool>& cancel, std::optional<DoCopyFiles::Owner> owner,
          std::function<void(std::function<void(DoCopyFilesDelegate*)>)> post, std::function<void(qint64)> chunkHook,
          dev_t device, const QString& mountPoint)
      : cancel_(cancel),
        owner_(owner),
        post_(std::move(post)),
        chunkHook_(std::move(chunkHook)),
        device_(device),
        mountPoint_(QFile::encodeName(mountPoint).toStdString()) {
    if (owner_ && owner_->uid != 0) {
      writer_ = SafeFs::UserRights::of(owner_->uid);
      writer_->gid = owner_->gid;
    }
  }

  CopyResult run(const std::vector<Plan>& plans, const QString& copyPath) {
    // A copy given to a user is written with that user's file-system rights: the kernel refuses
    // whatever is swapped into the destination that the user could not write. Sources are looked
    // up as root (RootScope), always relative to folders already held.
    std::optional<SafeFs::ThreadRights> asUser;
    if (writer_) {
      asUser.emplace(*writer_);
      if (!asUser->valid()) {
        qWarning("Disk copy: cannot take the user's file-system rights for %s", qPrintable(copyPath));
        return lostDestination();
      }
    }
    SafeFs::Failure why;
    Fd root = SafeFs::openPath(QFile::encodeName(copyPath).toStdString(), O_RDONLY | O_DIRECTORY,
                               SafeFs::Mounts::Cross, &why);
    struct stat rst {};
    if (!root.valid() || ::fstat(root.get(), &rst) != 0) {
      qWarning("Disk copy: cannot open the destination folder: %s", why.message().c_str());
      return lostDestination();
    }
    destDev_ = rst.st_dev;
    destIno_ = rst.st_ino;
    rootFd_ = root.get();
    if (device_ != 0 && rst.st_dev != device_) {
      qWarning("Disk copy: %s is not on the chosen drive any more", qPrintable(copyPath));
      return lostDestination();
    }
    const qsizetype n = qsizetype(plans.size());
    for (qsizetype i = 0; i < n; ++i) {
      // After the destination filled up, the walk goes on only to count what was left behind.
      if (cancel_ || result_.destinationLost) break;
      if (i == 0) post_([](DoCopyFilesDelegate* d) { d->topCopyProgress(5); });
      if (!result_.diskFull && !destinationHere()) return lostDestination();
      const Plan& p = plans[size_t(i)];
      if (p.state == 1)
        copyWhole(p, root.get(), -1);
      else if (p.state == 2)
        copyPartial(p, root.get(), -1);
      if (stopped()) continue;
      const int percent = DoCopyFiles::progressAfter(i, n);
      post_([percent](DoCopyFilesDelegate* d) { d->topCopyProgress(float(percent)); });
    }
    if (result_.destinationLost) return result_;
    result_.cancelled = cancel_ && !result_.diskFull;
    // Reported as copied only once it is on the drive: a crash right after must not lose it.
    if (!result_.cancelled && ::syncfs(root.get()) != 0) {
      result_.flushFailed = true;
      result_.flushError = errno;
      qWarning("Disk copy: flushing %s failed: %s", qPrintable(copyPath), std::strerror(errno));
    }
    return result_;
  }

 private:
  bool stopped() const { return cancel_ || result_.diskFull || result_.destinationLost; }

  // The destination folder is still there and, when a drive was chosen, still on it and that
  // drive still mounted where it was.
  bool destinationHere() {
    struct stat now {};
    if (::fstat(rootFd_, &now) != 0 || now.st_nlink == 0) return false;
    if (device_ == 0) return true;
    struct stat mp {};
    return ::stat(mountPoint_.c_str(), &mp) == 0 && mp.st_dev == device_ && now.st_dev == device_;
  }

  // An entry a full destination left behind: named once, and counted with everything in it.
  void countLeftBehind(int sfd, const char* sname, const std::string& spath, dev_t rootDev) {
    const int inside = entriesBelow(sfd, sname, rootDev);
    result_.failed += 1 + inside;
    result_.failures << CopyFailure{QByteArray::fromStdString(spath),
                                    inside == 0   ? QStringLiteral("not copied: the destination drive is full")
                                    : inside == 1 ? QStringLiteral("not copied: the destination drive is full (with "
                                                                   "the 1 item in it)")
                                                  : QStringLiteral("not copied: the destination drive is full (with "
                                                                   "the %1 items in it)")
                                                        .arg(inside)};
  }

  // How many entries are below a folder on the item's own file system; 0 for anything else.
  int entriesBelow(int sfd, const char* sname, dev_t rootDev) {
    struct stat st {};
    const RootScope root(writer_.has_value());
    if (::fstatat(sfd, sname, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) || st.st_dev != rootDev ||
        SafeFs::isMountPointAt(sfd, sname))
      return 0;
    Fd src(::openat(sfd, sname, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat check {};
    if (!src.valid() || ::fstat(src.get(), &check) != 0 || check.st_ino != st.st_ino || check.st_dev != st.st_dev) return 0;
    DIR* dir = ::fdopendir(src.get());
    if (!dir) return 0;
    src.release();
    std::vector<std::string> names;
    while (const dirent* de = ::readdir(dir)) {
      const char* n = de->d_name;
      if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
      names.emplace_back(n);
    }
    int count = 0;
    for (const std::string& n : names) {
      if (cancel_) break;
      count += 1 + entriesBelow(::dirfd(dir), n.c_str(), rootDev);
    }
    ::closedir(dir);
    return count;
  }

  CopyResult lostDestination() {
    if (result_.destinationLost) return result_;
    result_.destinationLost = true;
    post_([](DoCopyFilesDelegate* d) { d->copyFileError(); });
    return result_;
  }

  // An item not copied, named by its bytes, with why: what went wrong and the system's reason
  // (none for err 0).
  void fail(const std::string& path, const char* what, int err) {
    ++result_.failed;
    QString reason = QString::fromUtf8(what);
    if (err) reason += QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(err));
    result_.failures << CopyFailure{QByteArray::fromStdString(path), reason};
    qWarning("Disk copy: %s: %s", path.c_str(), qUtf8Printable(reason));
    if (err == ENOSPC || err == EDQUOT) result_.diskFull = true;
  }

  // Creates an entry under a free name: the wanted name, else "stem n.ext". Never replaces.
  template <typename Create>
  bool createFree(int dfd, const QByteArray& wanted, Create create, std::string* made) {
    for (int n = 0; n <= kMaxCounter; ++n) {
      const std::string name = (n == 0 ? wanted : DoCopyFiles::nameWithCounter(wanted, n)).toStdString();
      if (create(dfd, name.c_str())) {
        *made = name;
        return true;
      }
      if (errno != EEXIST) return false;
    }
    errno = EEXIST;
    return false;
  }

  // Owner, mode and times of a source on what was made from it.
  void keepAttributes(int dfd, const char* name, int fd, const struct stat& st) {
    const uid_t uid = owner_ ? owner_->uid : st.st_uid;
    const gid_t gid = owner_ ? owner_->gid : st.st_gid;
    const bool ownerKept = !owner_;
    const bool chowned = fd >= 0 ? ::fchown(fd, uid, gid) == 0 : ::fchownat(dfd, name, uid, gid, AT_SYMLINK_NOFOLLOW) == 0;
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (S_ISLNK(st.st_mode)) {
      ::utimensat(dfd, name, times, AT_SYMLINK_NOFOLLOW);
      return;
    }
    // Set-id bits stay only on a copy that kept its owner: a root copy of someone's set-id file
    // must not become a set-id root program.
    const mode_t mode = st.st_mode & (ownerKept && chowned ? 07777 : 01777);
    // The copy's content stands either way; a mode the target file system cannot keep is only said.
    const bool modeKept = fd >= 0 ? ::fchmod(fd, mode) == 0 : ::fchmodat(dfd, name, mode, AT_SYMLINK_NOFOLLOW) == 0;
    if (!modeKept) qWarning("Disk copy: %s: the permissions were not kept: %s", name, std::strerror(errno));
    if (fd >= 0)
      ::futimens(fd, times);
    else
      ::utimensat(dfd, name, times, AT_SYMLINK_NOFOLLOW);
  }

  // Root's rights for a lookup among the sources while the run writes as a user.
  class RootScope {
   public:
    explicit RootScope(bool need) {
      if (need) r_.emplace(SafeFs::UserRights{});
    }

   private:
    std::optional<SafeFs::ThreadRights> r_;
  };

  // The source folder holding a plan's item: srcDir (its parent's folder, held) with the item's
  // last name, or for a top-level item its folder reached through SafeFs.
  bool sourceOf(const Plan& p, int srcDir, SafeFs::Parent& held, int* sfd, std::string* sname) {
    const std::string spath = p.path.toStdString();
    if (srcDir >= 0) {
      *sfd = srcDir;
      *sname = lastComponent(spath);
      return !sname->empty();
    }
    const RootScope root(writer_.has_value());
    SafeFs::Failure why;
    held = SafeFs::openParent(spath, SafeFs::Mounts::Cross, &why);
    if (!held.valid()) {
      fail(spath, SafeFs::describe(why.problem), why.error ? why.error : EPERM);
      return false;
    }
    *sfd = held.dir.get();
    *sname = held.name;
    return true;
  }

  void copyWhole(const Plan& p, int dfd, int srcDir) {
    const QString shown = QFile::decodeName(p.path);
    post_([shown](DoCopyFilesDelegate* d) { d->topCopyFilePath(shown); });
    const std::string spath = p.path.toStdString();
    SafeFs::Parent held;
    int sfd = -1;
    std::string sname;
    if (!sourceOf(p, srcDir, held, &sfd, &sname)) return;
    struct stat st {};
    {
      const RootScope root(writer_.has_value());
      if (::fstatat(sfd, sname.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return fail(spath, "cannot read", errno);
    }
    // A folder swapped for a link, or another file put under the name, is not what was ticked:
    // nothing of it is read.
    if (!p.isChosen(st, sfd)) return fail(spath, kChanged, 0);
    if (result_.diskFull) return countLeftBehind(sfd, sname.c_str(), spath, st.st_dev);
    if (checkedHook) checkedHook(p.path);
    copyEntry(sfd, sname.c_str(), spath, dfd, p.name, st.st_dev, &st);
  }

  // A partly ticked folder: a new folder holding its ticked contents, each reached relative to
  // the source folder held here, so a folder swapped on the way cannot lead elsewhere.
  void copyPartial(const Plan& p, int dfd, int srcDir) {
    const std::string spath = p.path.toStdString();
    SafeFs::Parent held;
    int sfd = -1;
    std::string sname;
    if (!sourceOf(p, srcDir, held, &sfd, &sname)) return;
    struct stat st {};
    Fd src;
    {
      const RootScope root(writer_.has_value());
      if (::fstatat(sfd, sname.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return fail(spath, "cannot read", errno);
      if (!p.isChosen(st, sfd) || !S_ISDIR(st.st_mode)) return fail(spath, kChanged, 0);
      src.reset(::openat(sfd, sname.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      struct stat check {};
      if (!src.valid() || ::fstat(src.get(), &check) != 0) return fail(spath, "cannot open the folder", errno);
      if (check.st_dev != st.st_dev || check.st_ino != st.st_ino) return fail(spath, "changed while copied", 0);
    }
    std::string made;
    Fd nfd;
    if (!result_.diskFull) {
      if (!createFree(dfd, p.name, [](int d, const char* n) { return ::mkdirat(d, n, 0700) == 0; }, &made)) {
        fail(spath, "cannot create the folder", errno);
        // Its contents are still walked below when the destination is full, to be counted.
        if (!result_.diskFull) return;
      }
    }
    if (!result_.diskFull) {
      nfd.reset(::openat(dfd, made.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (!nfd.valid()) return fail(spath, "cannot open the new folder", errno);
    }
    for (const Plan& c : p.children) {
      if (cancel_ || result_.destinationLost) break;
      const qsizetype slash = c.path.lastIndexOf('/');
      if (slash <= 0 || c.path.left(slash) != p.path) {
        fail(c.path.toStdString(), "not inside its folder", 0);
        continue;
      }
      if (c.state == 1)
        copyWhole(c, nfd.get(), src.get());
      else if (c.state == 2)
        copyPartial(c, nfd.get(), src.get());
    }
    if (nfd.valid()) {
      keepAttributes(dfd, made.c_str(), nfd.get(), st);
      keepExtendedAttributes(src.get(), nfd.get());
    }
  }

  // Copies the entry sname of the folder sfd into the folder dfd as (a free variant of) want.
  // chosen: what the entry was found to be just before, for an item of the tick tree; it must
  // still be that object.
  void copyEntry(int sfd, const char* sname, const std::string& spath, int dfd, const QByteArray& want, dev_t rootDev,
                 const struct stat* chosen = nullptr) {
    if (cancel_ || result_.destinationLost) return;
    if (result_.diskFull) return countLeftBehind(sfd, sname, spath, rootDev);
    if (!destinationHere()) {
      lostDestination();
      return;
    }
    struct stat st {};
    {
      const RootScope root(writer_.has_value());
      if (::fstatat(sfd, sname, &st, AT_SYMLINK_NOFOLLOW) != 0) return fail(spath, "cannot read", errno);
    }
    if (chosen && (st.st_dev != chosen->st_dev || st.st_ino != chosen->st_ino ||
                   (st.st_mode & S_IFMT) != (chosen->st_mode & S_IFMT)))
      return fail(spath, kChanged, 0);
    if (S_ISDIR(st.st_mode) && st.st_dev == destDev_ && st.st_ino == destIno_) return;  // never into itself
    std::string made;
    if (S_ISREG(st.st_mode)) return copyFile(sfd, sname, spath, st, dfd, want);
    if (S_ISLNK(st.st_mode)) {
      std::string target(size_t(st.st_size) + 1, '\0');
      for (;;) {
        const RootScope root(writer_.has_value());
        const ssize_t len = ::readlinkat(sfd, sname, target.data(), target.size());
        if (len < 0) return fail(spath, "cannot read the link", errno);
        if (size_t(len) < target.size()) {
          target.resize(size_t(len));
          break;
        }
        target.resize(target.size() * 2);
      }
      if (!createFree(dfd, want, [&](int d, const char* n) { return ::symlinkat(target.c_str(), d, n) == 0; }, &made))
        return fail(spath, "cannot create the link", errno);
      keepAttributes(dfd, made.c_str(), -1, st);
      ++result_.copied;
      return;
    }
    if (S_ISFIFO(st.st_mode)) {
      if (!createFree(dfd, want, [](int d, const char* n) { return ::mknodat(d, n, S_IFIFO | 0600, 0) == 0; }, &made))
        return fail(spath, "cannot create the FIFO", errno);
      keepAttributes(dfd, made.c_str(), -1, st);
      ++result_.copied;
      return;
    }
    if (!S_ISDIR(st.st_mode)) return fail(spath, "devices and sockets are not copied", 0);
    copyFolder(sfd, sname, spath, st, dfd, want, rootDev);
  }

  void copyFolder(int sfd, const char* sname, const std::string& spath, const struct stat& st, int dfd,
                  const QByteArray& want, dev_t rootDev) {
    std::string made;
    if (!createFree(dfd, want, [](int d, const char* n) { return ::mkdirat(d, n, 0700) == 0; }, &made)) {
      const int err = errno;
      if (err == ENOSPC || err == EDQUOT) {
        result_.diskFull = true;
        return countLeftBehind(sfd, sname, spath, rootDev);
      }
      return fail(spath, "cannot create the folder", err);
    }
    Fd nfd(::openat(dfd, made.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!nfd.valid()) return fail(spath, "cannot open the new folder", errno);
    // Another file system mounted inside stays out: the copy is of one volume.
    bool enter = st.st_dev == rootDev;
    Fd src;
    if (enter) {
      const RootScope root(writer_.has_value());
      enter = !SafeFs::isMountPointAt(sfd, sname);
      if (enter) src.reset(::openat(sfd, sname, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    if (enter) {
      struct stat check {};
      if (!src.valid() || ::fstat(src.get(), &check) != 0) return fail(spath, "cannot open the folder", errno);
      if (check.st_dev != st.st_dev || check.st_ino != st.st_ino) return fail(spath, "changed while copied", 0);
      if (SafeFs::isOnPseudoFileSystem(src.get())) return;
      DIR* dir = ::fdopendir(src.get());
      if (!dir) return fail(spath, "cannot list the folder", errno);
      src.release();
      std::vector<std::string> names;
      errno = 0;
      while (const dirent* de = ::readdir(dir)) {
        const char* n = de->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
        names.emplace_back(n);
      }
      if (errno != 0) fail(spath, "cannot list the folder", errno);
      for (const std::string& n : names) {
        if (cancel_ || result_.destinationLost) break;
        copyEntry(::dirfd(dir), n.c_str(), spath + "/" + n, nfd.get(), QByteArray::fromStdString(n), rootDev);
      }
      keepAttributes(dfd, made.c_str(), nfd.get(), st);
      keepExtendedAttributes(::dirfd(dir), nfd.get());
      ::closedir(dir);
    } else {
      keepAttributes(dfd, made.c_str(), nfd.get(), st);
    }
    if (stopped()) {
      // A folder left incomplete by a full destination was not copied either.
      if (result_.diskFull) fail(spath, "left incomplete", ENOSPC);
      return;
    }
    ++result_.copied;
  }

  void copyFile(int sfd, const char* sname, const std::string& spath, const struct stat& st, int dfd,
                const QByteArray& want) {
    Fd in;
    {
      const RootScope root(writer_.has_value());
      in.reset(::openat(sfd, sname, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    }
    struct stat check {};
    if (!in.valid() || ::fstat(in.get(), &check) != 0) return fail(spath, "cannot open", errno);
    if (!S_ISREG(check.st_mode) || check.st_dev != st.st_dev || check.st_ino != st.st_ino)
      return fail(spath, "changed while copied", 0);
    std::string made;
    int outFd = -1;
    auto create = [&](int d, const char* n) {
      outFd = ::openat(d, n, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      return outFd >= 0;
    };
    if (!createFree(dfd, want, create, &made)) return fail(spath, "cannot create the copy", errno);
    Fd out(outFd);
    int err = copyData(in.get(), out.get(), check);
    if (!err && !cancel_) {
      keepAttributes(dfd, made.c_str(), out.get(), st);
      keepExtendedAttributes(in.get(), out.get());
    }
    if (::close(out.release()) != 0 && !err) err = errno;
    if (err || cancel_) {
      // A half-written file is never left looking like a copy.
      ::unlinkat(dfd, made.c_str(), 0);
      if (err) fail(spath, "cannot copy", err);
      return;
    }
    ++result_.copied;
  }

  // Copies [from, to) of in into the same place of out with copy_file_range: 0 when done, -1 to
  // go on with reads and writes from *at, else an errno. *end is where the source ended early.
  int kernelCopy(int in, int out, off_t* at, off_t to, qint64* written, off_t* end) {
    const off_t from = *at;
    while (*at < to && !cancel_) {
      off_t inAt = *at, outAt = *at;
      const ssize_t put = ::copy_file_range(in, &inAt, out, &outAt, size_t(std::min<off_t>(to - *at, kKernelChunk)), 0);
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) {
        if (*at != from) return errno;
        // Another file system, or one the kernel cannot copy between: reads and writes, for
        // this file and the rest of the run.
        if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == ENOTSUP ||
            errno == EBADF || errno == EPERM || errno == ETXTBSY) {
          kernelCopy_ = false;
          return -1;
        }
        return errno;
      }
      if (put == 0) {
        // Some file systems give nothing here for a file that has data: reads decide.
        if (*at == from) return -1;
        *end = *at;
        return 0;
      }
      *at += put;
      *written += put;
      if (chunkHook_) chunkHook_(*written);
    }
    return 0;
  }

  // Copies [from, to) of in into the same place of out; 0 or an errno. *end is where the source
  // ended, when it ended early.
  int copyRange(int in, int out, off_t from, off_t to, qint64* written, off_t* end) {
    off_t at = from;
    if (kernelCopy_) {
      const int r = kernelCopy(in, out, &at, to, written, end);
      if (r >= 0) return r;
    }
    if (!buffer_) {
      buffer_.reset(static_cast<char*>(std::aligned_alloc(4096, kChunk)));
      if (!buffer_) return ENOMEM;
    }
    // Small blocks read one after the other: the kernel reads ahead of them in large ones.
    ::posix_fadvise(in, from, to - from, POSIX_FADV_SEQUENTIAL);
    while (at < to && !cancel_) {
      const ssize_t got = ::pread(in, buffer_.get(), size_t(std::min<off_t>(to - at, off_t(kChunk))), at);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return errno;
      if (got == 0) {
        *end = at;
        return 0;
      }
      for (ssize_t done = 0; done < got;) {
        const ssize_t put = ::pwrite(out, buffer_.get() + done, size_t(got - done), at + done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return put < 0 ? errno : ENOSPC;
        done += put;
      }
      at += got;
      *written += got;
      if (chunkHook_) chunkHook_(*written);
    }
    return 0;
  }

  // The data of a regular file: its data extents only, so holes stay holes on a file system that
  // has them; the length is set at the end so a trailing hole is kept too.
  int copyData(int in, int out, const struct stat& st) {
    const off_t size = st.st_size;
    if (size <= 0) return 0;
    qint64 written = 0;
    off_t end = size;
    // Fewer blocks than the length means holes; only then are the extents looked up.
    const bool sparse = off_t(st.st_blocks) * 512 < size;
    if (!sparse) {
      if (!kernelCopy_ && size >= kPreallocateFrom) {
        // Early ENOSPC and an unfragmented file where reads and writes do the copy.
        if (::fallocate(out, 0, 0, size) != 0 && (errno == ENOSPC || errno == EDQUOT)) return errno;
      }
      if (const int err = copyRange(in, out, 0, size, &written, &end)) return err;
    } else {
      off_t at = 0;
      while (at < end && !cancel_) {
        const off_t data = ::lseek(in, at, SEEK_DATA);
        if (data < 0 && errno == ENXIO) break;  // only a hole is left
        // Without an extent map the rest is copied as data.
        const off_t hole = data < 0 ? end : std::min<off_t>(end, std::max<off_t>(::lseek(in, data, SEEK_HOLE), data));
        const off_t from = data < 0 ? at : data;
        if (const int err = copyRange(in, out, from, hole > from ? hole : end, &written, &end)) return err;
        at = hole > from ? hole : end;
      }
    }
    if (cancel_) return 0;
    if ((sparse || end != size) && ::ftruncate(out, end) != 0) return errno;
    return 0;
  }

  // Extended attributes, access lists among them, where the destination can hold them (as
  // cp -a does: a file system without them, or a name the writer may not set, is passed over).
  void keepExtendedAttributes(int in, int out) {
    if (!destXattrs_) return;
    ssize_t len = ::flistxattr(in, nullptr, 0);
    if (len <= 0) return;
    std::vector<char> names(size_t(len) + 1);
    len = ::flistxattr(in, names.data(), names.size());
    if (len <= 0) return;
    std::vector<char> value;
    for (const char* name = names.data(); name < names.data() + len; name += std::strlen(name) + 1) {
      // File capabilities are privileges, like set-id bits: kept only on a copy that kept its owner.
      if (owner_ && std::strcmp(name, "security.capability") == 0) continue;
      ssize_t vlen = ::fgetxattr(in, name, nullptr, 0);
      if (vlen < 0) continue;
      value.resize(size_t(vlen) + 1);
      vlen = ::fgetxattr(in, name, value.data(), value.size());
      if (vlen < 0) continue;
      if (::fsetxattr(out, name, value.data(), size_t(vlen), 0) != 0 && (errno == ENOTSUP || errno == EOPNOTSUPP)) {
        // ENOTSUP for one namespace may still leave others; only a file system with none at
        // all (exFAT, FAT) stops further tries.
        if (std::strncmp(name, "user.", 5) == 0) destXattrs_ = false;
        if (!destXattrs_) return;
      }
    }
  }

  std::atomic<bool>& cancel_;
  std::optional<DoCopyFiles::Owner> owner_;
  std::optional<SafeFs::UserRights> writer_;  // whose rights the copy is written with
  std::function<void(std::function<void(DoCopyFilesDelegate*)>)> post_;
  std::function<void(qint64)> chunkHook_;
  CopyResult result_;
  std::unique_ptr<char, decltype(&std::free)> buffer_{nullptr, &std::free};  // page-aligned, made when first needed
  bool kernelCopy_ = true;         // copy_file_range still works between these file systems
  bool destXattrs_ = true;         // the destination holds extended attributes
  dev_t destDev_ = 0;
  ino_t destIno_ = 0;
  int rootFd_ = -1;
  dev_t device_ = 0;           // the chosen drive's device; 0 when none was chosen
  std::string mountPoint_;     // where it was mounted
};

}  // namespace

DoCopyFiles::DoCopyFiles(QObject* parent) : QObject(parent) {}

DoCopyFiles::~DoCopyFiles() {
  cancel_ = true;
  job_.waitForFinished();
}

int DoCopyFiles::progressAfter(qsizetype index, qsizetype count) {
  if (count <= 0) return 100;
  const unsigned p = unsigned(100 * quint64(index + 1) / quint64(count));
  return p < 6 ? 5 : int(p);
}

QByteArray DoCopyFiles::nameWithCounter(const QByteArray& name, int n) {
  const qsizetype dot = name.lastIndexOf('.');
  // A leading dot starts a hidden name, not an extension.
  const QByteArray ext = dot > 0 ? name.mid(dot + 1) : QByteArray();
  const QByteArray counter = ' ' + QByteArray::number(n);
  if (ext.isEmpty() || ext == " ") return name + counter;
  return name.left(dot) + counter + '.' + ext;
}

QString DoCopyFiles::nameWithCounter(const QString& name, int n) {
  return QFile::decodeName(nameWithCounter(QFile::encodeName(name), n));
}

QString DoCopyFiles::createFileWithPath(const QString& folder, const QString& normalName, const QString& fileName) {
  QDir dir(folder);
  if (!dir.exists()) return normalName;
  const QStringList names = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  QString candidate = normalName;
  for (int n = 1; names.contains(candidate) && n <= kMaxCounter; ++n) candidate = nameWithCounter(fileName, n);
  return candidate;
}

void DoCopyFiles::doCopyFilesWithArr(const FileNodeList& arr, const QString& copyPath) {
  job_.waitForFinished();
  cancel_ = false;
  result_ = CopyResult();
  std::vector<Plan> plans;
  for (const FileNodePtr& n : arr) plans.push_back(planOf(*n));
  auto post = [this](std::function<void(DoCopyFilesDelegate*)> call) {
    QMetaObject::invokeMethod(this, [this, call = std::move(call)] {
      if (delegate_) call(delegate_);
    });
  };
  job_ = QtConcurrent::run([this, plans = std::move(plans), copyPath, post] {
    CopyRun run(cancel_, owner_, post, chunkHook_, destDevice_, destMountPoint_);
    run.checkedHook = checkedHook_;
    const CopyResult r = run.run(plans, copyPath);
    QMetaObject::invokeMethod(this, [this, r] {
      result_ = r;
      if (delegate_) delegate_->copyFilesFinished(r);
    });
  });
}

void DoCopyFiles::waitForDone() {
  job_.waitForFinished();
  QCoreApplication::sendPostedEvents(this);
}
