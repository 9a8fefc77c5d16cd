#include "MountMonitor.h"

#include <gtest/gtest.h>

namespace {

MountedVolume vol(int id, const QString& mountPoint, dev_t dev) {
  MountedVolume v;
  v.mountId = id;
  v.mountPoint = mountPoint;
  v.device = dev;
  v.fsType = "ext4";
  return v;
}

QHash<int, MountedVolume> table(std::initializer_list<MountedVolume> vs) {
  QHash<int, MountedVolume> out;
  for (const MountedVolume& v : vs) out.insert(v.mountId, v);
  return out;
}

QStringList points(const QList<MountedVolume>& vs) {
  QStringList out;
  for (const MountedVolume& v : vs) out << v.mountPoint;
  out.sort();
  return out;
}

}  // namespace

// Between two readings another process may unmount a volume and mount another, which the kernel
// then gives the freed mount id; a watcher must still see the one leave and the other come.
TEST(MountMonitor, ChangesSeeEveryMountAndUnmountEvenWhenAnIdIsReused) {
  const MountedVolume root = vol(20, "/", 0x801);
  struct Case {
    const char* what;
    QHash<int, MountedVolume> before, after;
    QStringList gone, added;
  } cases[] = {
      {"nothing changed", table({root, vol(30, "/mnt/a", 0x700)}), table({root, vol(30, "/mnt/a", 0x700)}), {}, {}},
      {"a mount", table({root}), table({root, vol(30, "/mnt/a", 0x700)}), {}, {"/mnt/a"}},
      {"an unmount", table({root, vol(30, "/mnt/a", 0x700)}), table({root}), {"/mnt/a"}, {}},
      {"id reused at another place", table({root, vol(30, "/mnt/a", 0x700)}), table({root, vol(30, "/mnt/b", 0x701)}),
       {"/mnt/a"}, {"/mnt/b"}},
      {"id reused by another device at the same place", table({root, vol(30, "/mnt/a", 0x700)}),
       table({root, vol(30, "/mnt/a", 0x701)}), {"/mnt/a"}, {"/mnt/a"}},
  };
  for (const Case& c : cases) {
    const MountMonitor::Changes got = MountMonitor::changes(c.before, c.after);
    EXPECT_EQ(points(got.gone), c.gone) << c.what;
    EXPECT_EQ(points(got.added), c.added) << c.what;
  }
}
