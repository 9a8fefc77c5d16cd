// The decisions that keep diskutil's destructive verbs off the system's own devices, and the
// label rules checked before anything is touched.
#include "DiskInfo.h"
#include "DiskSafety.h"

#include <gtest/gtest.h>

#include <sys/sysmacros.h>

namespace {

QList<MountEntry> tableWith(const QString& mountPoint) {
  // 7:99 is the device under test; 254:0 another disk.
  const QByteArray text = QStringLiteral(
      "22 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vdz rw\n"
      "23 22 0:21 / /proc rw - proc proc rw\n"
      "60 22 7:99 / %1 rw,relatime - ext4 /dev/loop99 rw\n").arg(mountPoint).toUtf8();
  return MountTable::parse(text);
}

const DiskSafety::DeviceUse kLoop{"loop99", makedev(7, 99), {}};

TEST(DiskSafety, RefusesDevicesThatHoldSystemFolders) {
  for (const QString mp : {"/", "/boot", "/boot/efi", "/usr", "/var", "/home", "/opt", "/srv"}) {
    const QString why = DiskSafety::refusal({kLoop}, tableWith(mp), {}, {});
    EXPECT_TRUE(why.contains("holds \"" + mp + "\"")) << mp.toStdString() << ": " << why.toStdString();
  }
}

TEST(DiskSafety, RefusesWhatFstabMountsOutsideTheVolumesRoot) {
  const QStringList fstab = {"/data", MountTable::volumesRoot() + "/stick"};
  EXPECT_TRUE(DiskSafety::refusal({kLoop}, tableWith("/data"), {}, fstab).contains("holds \"/data\""));
  EXPECT_TRUE(DiskSafety::refusal({kLoop}, tableWith(MountTable::volumesRoot() + "/stick"), {}, fstab).isEmpty());
  EXPECT_TRUE(DiskSafety::refusal({kLoop}, tableWith("/data"), {}, {}).isEmpty());
}

TEST(DiskSafety, AllowsOrdinaryVolumes) {
  for (const QString mp : {"/mnt/data", "/media/USB", "/home/user/stick", "/var/tmp/x", "/usr2"})
    EXPECT_EQ(DiskSafety::refusal({kLoop}, tableWith(mp), {}, {}), QString()) << mp.toStdString();
}

TEST(DiskSafety, ChecksEveryDeviceOfAWholeDisk) {
  // Ejecting loop98 would take loop99 (a partition, say) with it.
  const DiskSafety::DeviceUse whole{"loop98", makedev(7, 98), {}};
  EXPECT_FALSE(DiskSafety::refusal({whole, kLoop}, tableWith("/"), {}, {}).isEmpty());
  EXPECT_TRUE(DiskSafety::refusal({whole}, tableWith("/"), {}, {}).isEmpty());
}

TEST(DiskSafety, RefusesSwapAndHeldDevices) {
  EXPECT_TRUE(DiskSafety::refusal({kLoop}, tableWith("/mnt"), {makedev(7, 99)}, {}).contains("swap"));
  const DiskSafety::DeviceUse held{"loop99", makedev(7, 99), {"dm-3"}};
  EXPECT_TRUE(DiskSafety::refusal({held}, tableWith("/mnt"), {}, {}).contains("dm-3"));
}

TEST(DiskSafety, RefusesPartitionsTheComputerStartsFrom) {
  struct Case {
    const char* type;
    bool refused;
  };
  const Case cases[] = {
      {"0xef", true},                                    // EFI system, MBR
      {"C12A7328-F81F-11D2-BA4B-00A0C93EC93B", true},    // EFI system, GPT
      {"21686148-6449-6e6f-744e-656564454649", true},    // BIOS boot, GPT
      {"0x83", false},                                   // Linux data, MBR
      {"0fc63daf-8483-4772-8e79-3d69d8477de4", false},   // Linux data, GPT
      {"", false},
  };
  for (const Case& c : cases) {
    const DiskSafety::DeviceUse part{"loop99p1", makedev(259, 9), {}, c.type};
    const QString why = DiskSafety::refusal({part}, tableWith("/mnt/x"), {}, {});
    EXPECT_EQ(!why.isEmpty(), c.refused) << c.type << ": " << why.toStdString();
  }
}

// The signature names the format; a device nobody may open falls back on its mount's kernel type,
// except FUSE's, which names no format.
TEST(DiskInfo, FileSystemTypeFromTheSignatureElseTheKernel) {
  struct Case {
    bool opened;
    const char* signature;
    const char* mountType;  // nullptr: not mounted
    const char* expected;
  };
  const Case cases[] = {
      {true, "exfat", "fuseblk", "exfat"},
      {true, "ext4", "ext4", "ext4"},
      {true, "", "ext4", ""},  // opened and no signature: none, whatever the table says
      {false, "", "ext4", "ext4"},
      {false, "", "fuseblk", ""},
      {false, "", "fuse.sshfs", ""},
      {false, "", nullptr, ""},
  };
  for (const Case& c : cases) {
    VolumeProbe p;
    p.opened = c.opened;
    p.type = QString::fromLatin1(c.signature);
    std::optional<MountEntry> m;
    if (c.mountType) {
      m = MountEntry{};
      m->fsType = QString::fromLatin1(c.mountType);
    }
    EXPECT_EQ(DiskInfo::fileSystemType(p, m), QString::fromLatin1(c.expected))
        << c.opened << " " << c.signature << " " << (c.mountType ? c.mountType : "-");
  }
}

TEST(DiskSafety, MountPointsWithBlanksAreUnescaped) {
  const QList<MountEntry> t = MountTable::parse("61 22 7:99 / /media/My\\040Disk rw - ext4 /dev/loop99 rw\n");
  ASSERT_EQ(t.size(), 1);
  EXPECT_EQ(t[0].mountPoint, "/media/My Disk");
}

TEST(DiskSafety, LabelRules) {
  using K = DiskSafety::LabelKind;
  struct Case {
    K kind;
    QString label;
    bool ok;
  };
  const Case cases[] = {
      {K::ExFAT, "USB STICK", true},
      {K::ExFAT, "12345678901", true},
      {K::ExFAT, "123456789012", false},
      {K::ExFAT, "\";`touch Q`", true},  // shell syntax is just text to a label
      {K::ExFAT, "Ünïcödé", true},
      {K::ExFAT, "", false},
      {K::ExFAT, "tab\there", false},
      {K::FAT, "BACKUP DISK", true},
      {K::FAT, "lower", true},
      {K::FAT, "A;B", false},
      {K::FAT, "A\"B", false},
      {K::FAT, "A.B", false},
      {K::FAT, "\u00c9T\u00c9", false},
      {K::FAT, " LEADING", false},
      {K::FAT, "BACKUP DISK2", false},
      {K::Ext, "sixteen-bytes-ok", true},
      {K::Ext, "seventeen-bytes-x", false},
      {K::Ext, "ééééééééé", false},  // 18 bytes in UTF-8
      {K::Ext, "$(x);'\"`", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DiskSafety::labelProblem(c.kind, c.label).isEmpty(), c.ok) << c.label.toStdString();
}

}  // namespace
