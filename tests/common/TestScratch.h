#pragma once
// The scratch space of one test process, and the names that make its volumes its own.
//
// Test programs run side by side: several of one build (ctest -j), other builds, other people's
// runs on the same machine. Everything a test program makes on the machine — image files, mount
// folders, loop devices, volume labels — is therefore marked as its own: its folder is
// <tmp>/orvelle-test-<program>-<pid>, its labels end in the process id (in base 36, so that they
// fit the 11 characters of FAT and exFAT). At start the program sweeps what earlier runs of the
// same program left behind (a crash, a kill by the time-out): folders of its prefix whose process
// is gone lose their mounts, swap and loop devices, then their files. At exit it does the same for
// its own folder. Nothing outside these folders and the loop devices over their images is ever
// touched.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <ftw.h>
#include <linux/blkpg.h>
#include <linux/loop.h>
#include <sched.h>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/swap.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace TestScratch {

namespace detail {

inline std::string exeName(pid_t pid) {
  char buf[4096];
  const std::string link = "/proc/" + std::to_string(pid) + "/exe";
  const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf - 1);
  if (n <= 0) return {};
  std::string p(buf, size_t(n));
  if (const size_t del = p.find(" (deleted)"); del != std::string::npos) p.erase(del);
  return p.substr(p.rfind('/') + 1);
}

inline bool under(const std::string& path, const std::string& dir) {
  return path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 && path[dir.size()] == '/';
}

// Octal escapes of /proc/self/mountinfo ("\040" for a blank).
inline std::string unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size()) {
      const std::string oct = s.substr(i + 1, 3);
      if (std::all_of(oct.begin(), oct.end(), [](char c) { return c >= '0' && c <= '7'; })) {
        out += char(std::stoi(oct, nullptr, 8));
        i += 3;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

struct Mount {
  std::string point;
  dev_t dev;
  std::string fsType, source;
};

inline std::vector<Mount> mounts() {
  std::vector<Mount> out;
  std::ifstream in("/proc/self/mountinfo");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string id, parent, majmin, root, point;
    f >> id >> parent >> majmin >> root >> point;
    unsigned ma = 0, mi = 0;
    std::sscanf(majmin.c_str(), "%u:%u", &ma, &mi);
    std::string field, fsType, source;
    while (f >> field && field != "-") {}
    f >> fsType >> source;
    out.push_back({unescape(point), makedev(ma, mi), fsType, unescape(source)});
  }
  return out;
}

// The loop devices whose backing file lies inside dir, as "/dev/loopN".
inline std::vector<std::string> loopsOver(const std::string& dir) {
  std::vector<std::string> out;
  DIR* d = ::opendir("/sys/block");
  if (!d) return out;
  while (dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name.rfind("loop", 0) != 0) continue;
    std::ifstream f("/sys/block/" + name + "/loop/backing_file");
    std::string backing;
    if (!std::getline(f, backing)) continue;
    if (const size_t del = backing.find(" (deleted)"); del != std::string::npos) backing.erase(del);
    if (under(backing, dir)) out.push_back("/dev/" + name);
  }
  ::closedir(d);
  // Loop devices set up on those devices in turn (a test of what is built on a device).
  for (size_t i = 0; i < out.size(); ++i) {
    DIR* again = ::opendir("/sys/block");
    if (!again) break;
    while (dirent* e = ::readdir(again)) {
      const std::string name = e->d_name;
      if (name.rfind("loop", 0) != 0) continue;
      std::ifstream f("/sys/block/" + name + "/loop/backing_file");
      std::string backing;
      // Over the device or over one of its partitions.
      if (std::getline(f, backing) && (backing == out[i] || backing.rfind(out[i] + "p", 0) == 0) &&
          std::find(out.begin(), out.end(), "/dev/" + name) == out.end())
        out.push_back("/dev/" + name);
    }
    ::closedir(again);
  }
  return out;
}

inline dev_t rdevOf(const std::string& node) {
  struct stat st {};
  return ::stat(node.c_str(), &st) == 0 && S_ISBLK(st.st_mode) ? st.st_rdev : 0;
}

// The partition devices the kernel has for a loop device ("/dev/loopNp1", …), as "/dev/<name>".
inline std::vector<std::string> partitionsOf(const std::string& loop) {
  std::vector<std::string> out;
  const std::string name = loop.substr(loop.rfind('/') + 1);
  DIR* d = ::opendir(("/sys/block/" + name).c_str());
  if (!d) return out;
  while (dirent* e = ::readdir(d)) {
    const std::string part = e->d_name;
    struct stat st {};
    if (part.rfind(name + "p", 0) == 0 && ::stat(("/sys/block/" + name + "/" + part + "/partition").c_str(), &st) == 0)
      out.push_back("/dev/" + part);
  }
  ::closedir(d);
  return out;
}

}  // namespace detail

// The test program's name ("diskutil_tests").
inline std::string program() {
  static const std::string name = [] {
    std::string n = detail::exeName(::getpid());
    std::string safe;
    for (char c : n)
      if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-') safe += c;
    return safe.empty() ? std::string("test") : safe;
  }();
  return name;
}

// The process id in base 36, capitals: at most five characters.
inline std::string pidCode() {
  static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  unsigned long pid = static_cast<unsigned long>(::getpid());
  std::string out;
  do {
    out.insert(out.begin(), digits[pid % 36]);
    pid /= 36;
  } while (pid);
  return out;
}

// A volume label no other process uses: stem cut so that stem and pidCode() fit maxBytes.
inline std::string label(const std::string& stem, size_t maxBytes) {
  const std::string code = pidCode();
  const size_t room = maxBytes > code.size() ? maxBytes - code.size() : 0;
  return stem.substr(0, room) + code;
}

// Where scratch folders of this program live, and their common start.
inline std::string tempBase() {
  static const std::string base = [] {
    const char* t = std::getenv("TMPDIR");
    std::string b = t && *t == '/' ? t : "/tmp";
    while (b.size() > 1 && b.back() == '/') b.pop_back();
    return b;
  }();
  return base;
}
inline std::string prefix() { return tempBase() + "/orvelle-test-" + program() + "-"; }

// Takes away what a test left in dir: swap, mounts (deepest first) and loop devices over images
// inside it, then its files, never crossing into a mount that would not go. True when dir is gone.
inline bool clear(const std::string& dir) {
  const std::vector<std::string> loops = detail::loopsOver(dir);
  // The loop devices and the partitions a test gave them.
  std::vector<std::string> devices = loops;
  for (const std::string& l : loops)
    for (const std::string& p : detail::partitionsOf(l)) devices.push_back(p);
  std::vector<dev_t> loopDevs;
  for (const std::string& l : devices)
    if (const dev_t d = detail::rdevOf(l)) loopDevs.push_back(d);
  {
    std::ifstream swaps("/proc/swaps");
    std::string line;
    while (std::getline(swaps, line)) {
      const std::string node = line.substr(0, line.find_first_of(" \t"));
      if (std::find(devices.begin(), devices.end(), node) != devices.end()) ::swapoff(node.c_str());
    }
  }
  for (int round = 0; round < 4; ++round) {
    std::vector<std::string> points;
    for (const detail::Mount& m : detail::mounts())
      if (detail::under(m.point, dir) || m.point == dir ||
          std::find(loopDevs.begin(), loopDevs.end(), m.dev) != loopDevs.end() ||
          std::find(devices.begin(), devices.end(), m.source) != devices.end())  // FUSE: its own device number
        points.push_back(m.point);
    if (points.empty()) break;
    std::sort(points.begin(), points.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& p : points)
      if (::umount2(p.c_str(), UMOUNT_NOFOLLOW) != 0) ::umount2(p.c_str(), MNT_DETACH | UMOUNT_NOFOLLOW);
  }
  for (auto it = loops.rbegin(); it != loops.rend(); ++it) {
    const std::string& l = *it;
    const int fd = ::open(l.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    // Still over an image of ours once opened (a freed number may already serve someone else).
    const std::vector<std::string> now = detail::loopsOver(dir);
    if (std::find(now.begin(), now.end(), l) != now.end()) {
      // Partitions added by hand (partx -a) would outlive the detach, and greet the next user of
      // the number. A FUSE daemon may still close its partition just after the unmount: busy is
      // asked again for a while.
      for (const std::string& p : detail::partitionsOf(l)) {
        std::ifstream number("/sys/class/block/" + p.substr(p.rfind('/') + 1) + "/partition");
        blkpg_partition part {};
        if (!(number >> part.pno)) continue;
        blkpg_ioctl_arg arg {};
        arg.op = BLKPG_DEL_PARTITION;
        arg.datalen = sizeof part;
        arg.data = &part;
        for (int attempt = 0; attempt < 100; ++attempt) {
          if (::ioctl(fd, BLKPG, &arg) == 0 || errno != EBUSY) break;
          ::usleep(50 * 1000);
        }
      }
      ::ioctl(fd, LOOP_CLR_FD, 0);  // busy: autoclear
    }
    ::close(fd);
  }
  for (const detail::Mount& m : detail::mounts())
    if (detail::under(m.point, dir) || m.point == dir) return false;
  // FTW_MOUNT: never into another file system, whatever happened above.
  ::nftw(dir.c_str(), [](const char* p, const struct stat*, int, FTW*) { return ::remove(p), 0; }, 64,
         FTW_DEPTH | FTW_PHYS | FTW_MOUNT);
  struct stat st {};
  return ::lstat(dir.c_str(), &st) != 0;
}

// For a test process that has just taken a mount namespace of its own: lets go of its copies of
// every loop-device and FUSE mount of the machine. Each copy would keep that file system alive
// after its owner (another test) unmounts it, and its device busy, for as long as this process runs.
inline void detachForeignMounts() {
  std::vector<std::string> points;
  for (const detail::Mount& m : detail::mounts())
    if (m.source.rfind("/dev/loop", 0) == 0 || m.fsType.rfind("fuse", 0) == 0) points.push_back(m.point);
  std::sort(points.begin(), points.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  for (const std::string& p : points) ::umount2(p.c_str(), MNT_DETACH | UMOUNT_NOFOLLOW);
}

// Clears the folders of earlier runs of this program whose process is gone.
inline void sweepLeftovers() {
  const std::string base = tempBase();
  const std::string start = "orvelle-test-" + program() + "-";
  DIR* d = ::opendir(base.c_str());
  if (!d) return;
  std::vector<std::string> stale;
  while (dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name.rfind(start, 0) != 0) continue;
    const std::string rest = name.substr(start.size());
    if (rest.empty() || !std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
    const pid_t pid = pid_t(std::stol(rest));
    if (pid == ::getpid()) continue;
    // A live process of this program owns it (another run right now); a pid taken over by some
    // other program means the owner is gone.
    const bool alive = ::kill(pid, 0) == 0 || errno == EPERM;
    if (alive && detail::exeName(pid) == program()) continue;
    stale.push_back(base + "/" + name);
  }
  ::closedir(d);
  for (const std::string& s : stale) clear(s);
}

// This process's folder, made (after the sweep) on first use and cleared at exit. Call it early,
// before threads start: it also points TMPDIR and diskutil's volumes root into the folder, so
// that every temporary file and every volume our diskutil mounts lands there.
inline const std::string& root() {
  static const std::string dir = [] {
    sweepLeftovers();
    const std::string r = prefix() + std::to_string(::getpid());
    clear(r);  // a folder of a former process with our pid
    ::mkdir(r.c_str(), 0755);
    // Traversable, not listable: some tests write into a folder of theirs as another user, as the
    // program does in a user's home.
    ::mkdir((r + "/tmp").c_str(), 0711);
    ::mkdir((r + "/volumes").c_str(), 0755);
    ::setenv("TMPDIR", (r + "/tmp").c_str(), 1);
    if (!std::getenv("ORVELLE_VOLUMES_ROOT")) ::setenv("ORVELLE_VOLUMES_ROOT", (r + "/volumes").c_str(), 1);
    static const pid_t owner = ::getpid();
    std::atexit([] {
      if (::getpid() == owner) clear(prefix() + std::to_string(owner));
    });
    return r;
  }();
  return dir;
}

// Gives this process a mount namespace of its own, once; whether it has one. What the process
// mounts then stays its own and goes with it. Call it before main (from a global's initializer):
// a namespace is taken only while the process has one thread. The leftovers of earlier runs are
// swept in the shared namespace first.
inline bool privateMounts() {
  static const bool done = [] {
    root();
    if (::unshare(CLONE_NEWNS) != 0) return false;
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    detachForeignMounts();
    return true;
  }();
  return done;
}

// A new folder inside root(): root()/<stem>-XXXXXX.
inline std::string makeDir(const std::string& stem) {
  std::string tmpl = root() + "/" + stem + "-XXXXXX";
  if (!::mkdtemp(tmpl.data())) return {};
  return tmpl;
}

}  // namespace TestScratch
