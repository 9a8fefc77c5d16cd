#include "DuplicateRemoval.h"

#include "DuplicateOutlineModel.h"
#include "InvokingUser.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace DuplicateRemoval {

QString changedReason() { return QStringLiteral("changed since the search"); }

QString noKeptCopyReason() { return QStringLiteral("its kept copy changed since the search"); }

QString cancelledReason() { return QStringLiteral("the removal was cancelled"); }

QString keptUnreadableReason() { return QStringLiteral("its kept copy cannot be read"); }

namespace {

constexpr size_t kCompareBlock = 1 << 20;

std::function<void(Moment, const QByteArray&)>& testHook() {
  static std::function<void(Moment, const QByteArray&)> hook;
  return hook;
}

SafeFs::Identity idOf(const ObjectStamp& s) { return SafeFs::Identity{dev_t(s.device), ino_t(s.inode)}; }

bool plainAbsolute(const QByteArray& p) {
  if (!p.startsWith('/')) return false;
  if (p == "/") return true;
  if (p.endsWith('/') || p.contains("//") || p.contains("/./") || p.contains("/../") || p.endsWith("/.") ||
      p.endsWith("/.."))
    return false;
  return !p.contains('\0');
}

bool isBelow(const QByteArray& path, const QByteArray& root) {
  if (root.isEmpty() || path.size() <= root.size()) return false;
  if (root == "/") return path.startsWith('/');
  return path.startsWith(root) && path.at(root.size()) == '/';
}

Outcome couldNotRemove(int error) {
  Outcome out;
  out.denied = error == EACCES || error == EPERM;
  out.reason = out.denied ? QStringLiteral("the system refused its removal (permission denied)")
                          : QStringLiteral("could not be removed: %1").arg(QString::fromLocal8Bit(std::strerror(error)));
  return out;
}

Outcome couldNotRead(int error) {
  return {false, QStringLiteral("could not be read: %1").arg(QString::fromLocal8Bit(std::strerror(error ? error : EIO))), 0};
}

// Why a copy stays when the file layer refused a step.
Outcome stayed(const SafeFs::Failure& why) {
  switch (why.problem) {
    case SafeFs::Problem::Denied:
      return couldNotRemove(why.error ? why.error : EACCES);
    case SafeFs::Problem::Io:
      return couldNotRemove(why.error ? why.error : EIO);
    default:
      // Gone, replaced, a link put on its way, another mount: not what the search saw.
      return {false, changedReason(), 0};
  }
}

// Reads up to n bytes at offset; the count read, or -1.
ssize_t preadFull(int fd, char* buf, size_t n, off_t offset) {
  size_t got = 0;
  while (got < n) {
    const ssize_t r = ::pread(fd, buf + got, n - got, offset + off_t(got));
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (r == 0) break;
    got += size_t(r);
  }
  return ssize_t(got);
}

// Whether the kernel kept us from reading an object, as opposed to the object being gone or
// another one.
bool unreadable(const SafeFs::Failure& why) {
  return why.problem == SafeFs::Problem::Denied || why.problem == SafeFs::Problem::Io;
}

enum class Bytes { Same, Differ, TickedUnreadable, KeptUnreadable };

// The folders of a run's copies, kept open from one copy to the next, by path and by the rights
// they were opened with (a folder root may walk to is not one the user may). A handful serves: the
// copies of a run come folder by folder, a ticked copy's and its kept copy's at a time.
class Folders {
 public:
  // The folder holding path, opened as SafeFs::openParent does, and path's last name in it; -1
  // (why says why) when it cannot be opened. The descriptor stays valid until the next call, and
  // keep (one an earlier call returned, the ticked copy's folder) stays open through this one.
  int parentOf(const QByteArray& path, uid_t rights, std::string& name, SafeFs::Failure* why, int keep = -1) {
    const qsizetype slash = path.lastIndexOf('/');
    if (!plainAbsolute(path) || path == "/" || slash < 0) {
      // Not a plain path: resolved on its own, as it always was.
      SafeFs::Parent p = SafeFs::openParent(path.toStdString(), SafeFs::Mounts::Cross, why);
      if (!p.valid()) return -1;
      name = std::move(p.name);
      SafeFs::Fd& slot = odd_.get() == keep ? oddKept_ : odd_;
      slot = std::move(p.dir);
      return slot.get();
    }
    const QByteArray folder = slash == 0 ? QByteArray("/") : path.left(slash);
    name = path.mid(slash + 1).toStdString();
    for (auto it = open_.begin(); it != open_.end(); ++it) {
      if (it->rights == rights && it->path == folder) {
        // The most recent last, so the oldest goes first when the list is full.
        std::rotate(it, it + 1, open_.end());
        return open_.back().dir.get();
      }
    }
    SafeFs::Parent p = SafeFs::openParent(path.toStdString(), SafeFs::Mounts::Cross, why);
    if (!p.valid()) return -1;
    if (open_.size() >= kKept) {
      // The oldest goes, unless it is the folder kept open for the caller.
      auto oldest = open_.begin();
      if (oldest->dir.get() == keep) ++oldest;
      open_.erase(oldest);
    }
    open_.push_back({folder, rights, std::move(p.dir)});
    return open_.back().dir.get();
  }

 private:
  static constexpr size_t kKept = 4;
  struct Open {
    QByteArray path;
    uid_t rights;
    SafeFs::Fd dir;
  };
  std::vector<Open> open_;
  SafeFs::Fd odd_, oddKept_;
};

// The key under which a folder opened with the caller's own rights is kept.
constexpr uid_t kOwnRights = uid_t(-1);

struct Buffers {
  std::unique_ptr<char[]> a, b;
  size_t size = 0;
  void reserve(size_t n) {
    if (n <= size) return;
    a.reset(new char[n]);
    b.reset(new char[n]);
    size = n;
  }
};

// The kept copy as it was opened, against what it is now: a write, even one that put the size and
// modification time back, moves the change time.
bool sameLook(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Whether both files hold exactly the same size bytes, now. The kept copy, seen as kst when it
// was opened, must look the same once its bytes are read (not grown, not written to meanwhile);
// the ticked copy's own stamp is read again by the caller.
Bytes sameBytes(int ticked, int kept, const struct stat& kst, uint64_t size, Buffers& buffers,
                const QByteArray& tickedPath, const std::atomic_bool* cancel, int& error) {
  const size_t block = size_t(std::min<uint64_t>(std::max<uint64_t>(size, 1), kCompareBlock));
  buffers.reserve(block);
  uint64_t offset = 0;
  // A read error says nothing about the bytes, so it is told apart from a difference.
  auto read = [&](int fd, char* buf, size_t want, off_t at, Bytes failure, Bytes& out) {
    const ssize_t n = preadFull(fd, buf, want, at);
    if (n < 0) {
      error = errno;
      out = failure;
    }
    return n;
  };
  while (offset < size) {
    if (cancel && cancel->load()) return Bytes::Differ;
    const size_t want = size_t(std::min<uint64_t>(block, size - offset));
    Bytes failed = Bytes::Differ;
    if (read(ticked, buffers.a.get(), want, off_t(offset), Bytes::TickedUnreadable, failed) != ssize_t(want) ||
        read(kept, buffers.b.get(), want, off_t(offset), Bytes::KeptUnreadable, failed) != ssize_t(want) ||
        std::memcmp(buffers.a.get(), buffers.b.get(), want) != 0)
      return failed;
    offset += want;
  }
  if (testHook()) testHook()(Moment::Compared, tickedPath);
  // Grown past the size compared, or written to behind the part already read.
  struct stat now {};
  if (::fstat(kept, &now) != 0 || !sameLook(kst, now)) return Bytes::Differ;
  return Bytes::Same;
}

// Whether a kept copy lets the removal of `ticked` (open as fd, seen as st) go ahead: the object
// the search saw, reached without a link, another object than the ticked one, with the same bytes
// now. A kept copy the system does not let us read says so; the ticked copy's own read errors
// come back in error.
Bytes keptFileHolds(const Copy& kept, const QByteArray& tickedPath, int fd, int tickedDir, const struct stat& st,
                    Folders& folders, uid_t rights, Buffers& buffers, const std::atomic_bool* cancel, int& error) {
  if (!kept.identity.known || kept.identity.isFolder) return Bytes::Differ;
  SafeFs::Failure why;
  std::string name;
  // The ticked copy's folder is still to be used once a kept copy is found to hold.
  const int dir = folders.parentOf(kept.path, rights, name, &why, tickedDir);
  if (dir < 0) return unreadable(why) ? Bytes::KeptUnreadable : Bytes::Differ;
  struct stat kst {};
  SafeFs::Fd kfd = SafeFs::openChosen(dir, name, O_RDONLY, idOf(kept.identity.stamp), &why, &kst);
  if (!kfd) return unreadable(why) ? Bytes::KeptUnreadable : Bytes::Differ;
  if (!S_ISREG(kst.st_mode) || kst.st_size != st.st_size) return Bytes::Differ;
  // Another name of the ticked file itself is no copy of it: it goes with the ticked one's bytes.
  if (kst.st_dev == st.st_dev && kst.st_ino == st.st_ino) return Bytes::Differ;
  return sameBytes(fd, kfd.get(), kst, uint64_t(st.st_size), buffers, tickedPath, cancel, error);
}

Outcome removeFile(const Item& item, Folders& folders, uid_t rights, Buffers& buffers,
                   const std::atomic_bool* cancel) {
  const Copy& t = item.ticked;
  const SafeFs::Identity id = idOf(t.identity.stamp);
  SafeFs::Failure why;
  std::string name;
  const int dir = folders.parentOf(t.path, rights, name, &why);
  if (dir < 0) return stayed(why);
  struct stat st {};
  SafeFs::Fd fd = SafeFs::openChosen(dir, name, O_RDONLY, id, &why, &st);
  if (!fd) return stayed(why);
  if (!S_ISREG(st.st_mode) || !t.identity.stamp.unchanged(st)) return {false, changedReason(), 0};
  if (!item.deleteAll) {
    bool held = false;
    bool keptUnreadable = false;
    int error = 0;
    for (const Copy& k : item.kept) {
      const Bytes b = keptFileHolds(k, t.path, fd.get(), dir, st, folders, rights, buffers, cancel, error);
      if (b == Bytes::Same) {
        held = true;
        break;
      }
      if (b == Bytes::TickedUnreadable) return couldNotRead(error);
      keptUnreadable = keptUnreadable || b == Bytes::KeptUnreadable;
    }
    if (cancel && cancel->load()) return {false, cancelledReason(), 0};
    if (!held) return {false, keptUnreadable ? keptUnreadableReason() : noKeptCopyReason(), 0};
    if (testHook()) testHook()(Moment::Judged, t.path);
    // A write since the first look (while the bytes were compared) shows in the stamp.
    if (::fstat(fd.get(), &st) != 0 || !t.identity.stamp.unchanged(st)) return {false, changedReason(), 0};
  }
  if (testHook()) testHook()(Moment::LastLook, t.path);
  if (!SafeFs::isStill(dir, name, id, nullptr, &why)) return stayed(why);
  if (::unlinkat(dir, name.c_str(), 0) != 0) return couldNotRemove(errno);
  // Judged by the effect: an object left without a name is gone, and what it held is free. One
  // that still has a name may still have this one (a file system that said yes and did nothing).
  struct stat gone {};
  const bool seen = ::fstat(fd.get(), &gone) == 0;
  if (!seen || gone.st_nlink != 0) {
    struct stat after {};
    if (SafeFs::statAt(dir, name, after) && id.matches(after))
      return {false, QStringLiteral("still there after its removal"), 0};
  }
  return {true, QString(), seen && gone.st_nlink == 0 ? uint64_t(gone.st_blocks) * 512 : 0};
}

// The space an object gave back once its name went: its blocks, when that was its last name.
uint64_t freedBy(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_nlink != 0) return 0;
  return uint64_t(st.st_blocks) * 512;
}

// The bundle `copy` is still the folder the search saw, with every entry unchanged. unreadable
// (when given) says whether the system kept some of it from being read.
bool bundleUnchanged(const Copy& copy, SafeFs::Parent* parentOut = nullptr, SafeFs::Failure* why = nullptr,
                     bool* unreadableOut = nullptr) {
  if (!copy.identity.known || !copy.identity.isFolder || !copy.identity.bundle) return false;
  SafeFs::Failure failure;
  if (!why) why = &failure;
  SafeFs::Parent parent = SafeFs::openParent(copy.path.toStdString(), SafeFs::Mounts::Cross, why);
  struct stat st {};
  if (!parent.valid() || !SafeFs::isStill(parent.dir.get(), parent.name, idOf(copy.identity.stamp), &st, why)) {
    if (unreadableOut) *unreadableOut = unreadable(*why);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) return false;
  BundleManifest now;
  if (!readBundleManifest(parent.dir.get(), parent.name, now, unreadableOut) || now != *copy.identity.bundle)
    return false;
  if (parentOut) *parentOut = std::move(parent);
  return true;
}

Outcome removeBundle(const Item& item) {
  const Copy& t = item.ticked;
  SafeFs::Parent parent;
  SafeFs::Failure why;
  if (!bundleUnchanged(t, &parent, &why)) return stayed(why);
  if (!item.deleteAll) {
    bool held = false;
    bool keptUnreadable = false;
    for (const Copy& k : item.kept) {
      if (k.identity.stamp.device == t.identity.stamp.device && k.identity.stamp.inode == t.identity.stamp.inode)
        continue;
      bool denied = false;
      if (bundleUnchanged(k, nullptr, nullptr, &denied)) {
        held = true;
        break;
      }
      keptUnreadable = keptUnreadable || denied;
    }
    if (!held) return {false, keptUnreadable ? keptUnreadableReason() : noKeptCopyReason(), 0};
  }
  if (testHook()) testHook()(Moment::Judged, t.path);
  if (SafeFs::isMountPointAt(parent.dir.get(), parent.name))
    return {false, QStringLiteral("a mount point is never removed"), 0};

  // Only what the search saw goes: an entry that turns up in the meantime stays, and so does
  // the folder holding it. Each entry counts the space it gave back, file by file.
  std::set<std::pair<uint64_t, uint64_t>> seen;
  for (const BundleEntry& e : *t.identity.bundle) seen.insert({e.stamp.device, e.stamp.inode});
  uint64_t freed = 0;
  SafeFs::RemoveOptions options;
  options.removeEntry = [&seen, &freed](int dirFd, const char* name, const struct stat& st, const std::string& path,
                                        SafeFs::Failure& failure) {
    failure.path = path;
    // Held across the removal, so that what it gave back can be read from it afterwards.
    SafeFs::Fd held(::openat(dirFd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat now {};
    if (!seen.count({uint64_t(st.st_dev), uint64_t(st.st_ino)}) || !held ||
        ::fstat(held.get(), &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino) {
      failure.problem = SafeFs::Problem::Changed;
      return false;
    }
    if (::unlinkat(dirFd, name, 0) != 0) {
      failure.error = errno;
      failure.problem = (errno == EACCES || errno == EPERM) ? SafeFs::Problem::Denied : SafeFs::Problem::Io;
      return false;
    }
    freed += freedBy(held.get());
    return true;
  };
  const SafeFs::RemoveResult r =
      SafeFs::removeTree(parent.dir.get(), parent.name, idOf(t.identity.stamp), options, t.path.toStdString());
  struct stat after {};
  SafeFs::Failure gone;
  if (!SafeFs::statAt(parent.dir.get(), parent.name, after, &gone) && gone.problem == SafeFs::Problem::NotFound)
    return {true, QString(), freed};
  // What went before the removal stopped gave its space back all the same.
  Outcome out{false, QStringLiteral("still there after its removal"), 0};
  if (!r.ok && !r.failures.empty()) {
    const SafeFs::Failure& f = r.failures.front();
    out = f.problem == SafeFs::Problem::Changed
              ? Outcome{false, QStringLiteral("changed while it was being removed: what was added stays"), 0}
              : stayed(f);
  }
  out.freed = freed;
  return out;
}

}  // namespace

QList<Item> snapshot(const QList<TreeNodePtr>& ticked) {
  QSet<const TreeNode*> tickedSet;
  for (const TreeNodePtr& leaf : ticked) tickedSet.insert(leaf.get());
  auto copyOf = [](const SimpleNodeData& d) {
    return Copy{d.rawPath().isEmpty() ? QFile::encodeName(d.name()) : d.rawPath(), d.name(), d.identity()};
  };
  QList<Item> out;
  for (const TreeNodePtr& leaf : ticked) {
    const auto* d = dynamic_cast<const SimpleNodeData*>(leaf->nodeData());
    const TreeNodePtr group = leaf->nodeParent();
    if (!d || !group) continue;
    Item item;
    item.ticked = copyOf(*d);
    item.deleteAll = true;
    for (const TreeNodePtr& sibling : group->children()) {
      if (tickedSet.contains(sibling.get())) continue;
      item.deleteAll = false;
      if (const auto* sd = dynamic_cast<const SimpleNodeData*>(sibling->nodeData())) item.kept.append(copyOf(*sd));
    }
    out.append(item);
  }
  return out;
}

void setHookForTesting(std::function<void(Moment, const QByteArray& path)> hook) { testHook() = std::move(hook); }

QList<Item> snapshot(const DuplicateOutlineModel& model) { return snapshot(model.allSelectNumArr()); }

struct Remover::State {
  // The invoking user and the real path of the home, looked up at the run's first copy.
  bool looked = false;
  UserAccount account;
  QByteArray home;
  // That user's rights, looked up at the first copy in the home.
  bool rightsLooked = false;
  bool rightsValid = false;
  SafeFs::UserRights rights;
  Folders folders;
  Buffers buffers;
  // The rights this thread works with, taken for a copy and kept for the next that needs the
  // same (taking them changes the thread's credentials twice per copy otherwise); given back
  // before a copy that needs others, and when the remover goes.
  std::unique_ptr<SafeFs::ThreadRights> held;
  SafeFs::UserRights heldFor;
};

Remover::Remover() : d_(std::make_unique<State>()) {}

Remover::~Remover() = default;

Outcome Remover::removeWithRights(const Item& item, const SafeFs::UserRights* user, const std::atomic_bool* cancel) {
  State& s = *d_;
  uid_t key = kOwnRights;
  if (user && !user->isRoot()) {
    const bool same = s.held && s.heldFor.uid == user->uid && s.heldFor.gid == user->gid &&
                      s.heldFor.groups == user->groups;
    if (!same) {
      s.held.reset();  // the caller's own rights back before others are taken
      s.held = std::make_unique<SafeFs::ThreadRights>(*user);
      s.heldFor = *user;
    }
    if (!s.held->valid()) {
      s.held.reset();
      return {false, QStringLiteral("the user's rights could not be taken"), 0};
    }
    key = user->uid;
  } else {
    s.held.reset();
  }
  if (!item.ticked.identity.known) return {false, changedReason(), 0};
  return item.ticked.identity.isFolder ? removeBundle(item) : removeFile(item, d_->folders, key, d_->buffers, cancel);
}

Outcome Remover::remove(const Item& item, const std::atomic_bool* cancel) {
  const QByteArray& path = item.ticked.path;
  State& s = *d_;
  if (!s.looked) {
    s.looked = true;
    s.account = InvokingUser::current();
    // Paths found are real paths (the search folder's is resolved): so is the home they are
    // compared with.
    s.home = QFile::encodeName(QDir::cleanPath(s.account.home));
    if (char* real = ::realpath(s.home.constData(), nullptr)) {
      s.home = QByteArray(real);
      std::free(real);
    }
  }
  const QByteArray& home = s.home;
  if (!plainAbsolute(path)) return {false, QStringLiteral("not a plain absolute path"), 0};
  if (path == "/") return {false, QStringLiteral("the root folder is never removed"), 0};
  if (!home.isEmpty() && (path == home || isBelow(home, path)))
    return {false, QStringLiteral("the home folder is never removed"), 0};
  if (!home.isEmpty() && home != "/" && isBelow(path, home)) {
    if (!s.rightsLooked) {
      s.rightsLooked = true;
      s.rights = SafeFs::UserRights::of(s.account.uid, &s.rightsValid);
    }
    if (!s.rightsValid) return {false, QStringLiteral("the user's rights could not be taken"), 0};
    return removeWithRights(item, &s.rights, cancel);
  }
  return removeWithRights(item, nullptr, cancel);
}

Outcome removeWithRights(const Item& item, const SafeFs::UserRights* user, const std::atomic_bool* cancel) {
  return Remover().removeWithRights(item, user, cancel);
}

Outcome remove(const Item& item, const std::atomic_bool* cancel) { return Remover().remove(item, cancel); }

}  // namespace DuplicateRemoval
