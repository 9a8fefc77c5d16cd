// Our diskutil as a real child process on real loop devices: ext4 mounted natively, exFAT
// through FUSE, FAT32 created and probed. Every device and folder belongs to the test.
#include "CommandRunner.h"
#include "DiskutilRun.h"
#include "LoopVolume.h"
#include "Plist.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/mount.h>
#include <sys/swap.h>
#include <unistd.h>

namespace {

// Runs `info -plist` on the identifier and returns the parsed dictionary. A nonzero exit is
// recorded as a failure but the test goes on. Unparsable output gives an empty map, so every later
// field lookup yields an empty value and the comparison fails instead of crashing.
QVariantMap info(const QString& id, const LoopVolume& v) {
  const ToolRun r = diskutil({"info", "-plist", id}, v);
  EXPECT_EQ(r.code, 0) << id.toStdString() << ": " << r.err.toStdString();
  const auto parsed = Plist::parse(r.out.toUtf8());
  return parsed ? parsed->toMap() : QVariantMap{};
}

// A label no other process uses (other test programs, other runs, the machine's own volumes):
// ext4 holds 16 bytes, FAT and exFAT 11 characters.
QString ext4Label(const QString& stem) { return uniqueLabel(stem, 16); }
// Both helpers pass the stem on unchanged. The tests below rely on a second call with the same
// stem giving the same label, as when an expected label is rebuilt from its stem.
QString shortLabel(const QString& stem) { return uniqueLabel(stem, 11); }

// The EFI system, BIOS boot and Linux data partition types of GPT.
constexpr const char* kEfiSystem = "C12A7328-F81F-11D2-BA4B-00A0C93EC93B";
// The tests compare these strings against blkid's PART_ENTRY_TYPE after upper-casing it, so they
// must stay upper case.
constexpr const char* kBiosBoot = "21686148-6449-6E6F-744E-656564454649";
constexpr const char* kLinuxData = "0FC63DAF-8483-4772-8E79-3D69D8477DE4";

// Bitwise CRC-32 in its reflected form, as GPT uses for its header and entry array. `0u - (c &
// 1u)` is all ones when the low bit is set and zero otherwise, so the polynomial is XORed in
// without a branch. The register starts at all ones and is inverted at the end.
quint32 crc32(const QByteArray& bytes) {
  quint32 c = 0xFFFFFFFFu;
  for (const char ch : bytes) {
    c ^= static_cast<unsigned char>(ch);
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

// Writes the low `bytes` bytes of v at `at`, least significant first. For example, 0x00010000 with
// 4 bytes becomes 00 00 01 00. The array must already reach `at + bytes`, since every caller
// writes into a zero-filled buffer of fixed size.
void putLe(QByteArray& b, int at, quint64 v, int bytes) {
  for (int i = 0; i < bytes; ++i) b[at + i] = char((v >> (8 * i)) & 0xFF);
}

// A GUID as GPT stores it: the first three groups little-endian, the rest as written.
QByteArray guidBytes(const QString& text) {
  // The dashes are dropped and the 32 hex digits become 16 bytes. The swaps below reverse bytes
  // 0–3, then 4–5, then 6–7. For example, 00112233-4455-6677-… becomes 33 22 11 00 55 44 77 66
  // followed by the remaining bytes in order.
  const QByteArray hex = QByteArray::fromHex(QString(text).remove('-').toLatin1());
  QByteArray b = hex;
  for (int i = 0; i < 4; ++i) b[i] = hex[3 - i];
  b[4] = hex[5], b[5] = hex[4], b[6] = hex[7], b[7] = hex[6];
  return b;
}

// Writes a GPT with one partition of the given type (sectors 2048 up to 1 MiB before the end) on
// the device, then asks the kernel for its partition devices with partx -a, which adds them where
// a loop device set up without partition scanning gets none. Returns the partition's node, or
// empty and why in error. TestScratch deletes the partitions with the device.
QString partitionWithGpt(const LoopVolume& v, const QString& type, QString* error) {
  // deviceSize gives -1 for a node it cannot open, which makes `sectors` 0 and the check below
  // fail.
  const qint64 sectors = deviceSize(v.node()) / 512;
  *error = QStringLiteral("device of %1 sectors").arg(sectors);
  // Under 8192 sectors (4 MiB) nothing useful fits between the 2048-sector lead-in, the
  // 2048-sector tail and the two tables.
  if (sectors < 8192) return {};
  // LBA of the final sector, which holds the backup header. With 8192 sectors, last is 8191 and
  // the partition spans 2048 to 6143.
  const quint64 last = quint64(sectors - 1);
  // 128 entries of 128 bytes make 16384 bytes, or 32 sectors. Only entry 0 is filled; an all-zero
  // type marks the rest unused.
  QByteArray entries(128 * 128, '\0');
  entries.replace(0, 16, guidBytes(type));
  // A fresh partition GUID for each call, so two tables built in one run never share one.
  entries.replace(16, 16, guidBytes(QUuid::createUuid().toString(QUuid::WithoutBraces)));
  putLe(entries, 32, 2048, 8);
  // The ending LBA is inclusive, so the partition stops 2048 sectors short of `last`.
  putLe(entries, 40, last - 2048, 8);
  // Builds one header. `self` is its own LBA, `other` the LBA of the other copy, and `entriesAt`
  // where its own entry array starts. Everything else is shared by the primary and the backup.
  auto header = [&](quint64 self, quint64 other, quint64 entriesAt) {
    QByteArray h(512, '\0');
    h.replace(0, 8, "EFI PART");
    putLe(h, 8, 0x00010000, 4);
    putLe(h, 12, 92, 4);
    putLe(h, 24, self, 8);
    putLe(h, 32, other, 8);
    // First usable LBA 34 follows the protective MBR, the primary header and the 32 entry sectors.
    // Last usable `last - 33` leaves room at the end for the 32 backup entry sectors and the
    // backup header.
    putLe(h, 40, 34, 8);
    putLe(h, 48, last - 33, 8);
    h.replace(56, 16, guidBytes("5D4E3C2B-1A09-4F8E-9D7C-6B5A49382716"));
    putLe(h, 72, entriesAt, 8);
    putLe(h, 80, 128, 4);
    putLe(h, 84, 128, 4);
    // The entry CRC covers the whole 16384-byte array, the same bytes written to both places.
    putLe(h, 88, crc32(entries), 4);
    // The header CRC is computed last, over the first 92 bytes, while its own field at offset 16
    // is still zero. Any field set after this line would invalidate it.
    putLe(h, 16, crc32(h.left(92)), 4);
    return h;
  };
  // One partition record at offset 446, starting at LBA 1, with the boot signature in the last two
  // bytes.
  QByteArray mbr(512, '\0');  // protective: one partition of type 0xEE over the disk
  mbr[446 + 4] = char(0xEE);
  putLe(mbr, 446 + 8, 1, 4);
  // The size field has only 32 bits, so larger disks get the maximum value.
  putLe(mbr, 446 + 12, std::min<quint64>(last, 0xFFFFFFFFu), 4);
  mbr[510] = char(0x55), mbr[511] = char(0xAA);
  QFile dev(v.node());
  *error = QStringLiteral("cannot write the table");
  // Unbuffered, so each write goes to the device in the order given.
  if (!dev.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) return {};
  // Primary layout: MBR at LBA 0, header at 1, entries at 2 through 33, written back to back from
  // offset 0.
  bool ok = dev.seek(0) && dev.write(mbr) == 512 && dev.write(header(1, last, 2)) == 512 &&
            dev.write(entries) == entries.size();
  // Backup layout: entries at `last - 32` through `last - 1`, then the header at `last`, written
  // in one run after a single seek.
  ok = ok && dev.seek(qint64(last - 32) * 512) && dev.write(entries) == entries.size() &&
       dev.write(header(last, 1, last - 32)) == 512;
  // Flushed before partx, so the kernel reads the new table from the device rather than stale
  // data.
  ok = ok && ::fsync(dev.handle()) == 0;
  dev.close();
  if (!ok) return {};
  // Partitions an earlier user of this device number left behind go first.
  if (QFileInfo::exists(v.node() + "p1")) CommandRunner::run("/usr/bin/partx", {"-d", v.node()}, {}, 60000);
  // Someone probing the new table (blkid, udev) may hold the device for a moment: asked again.
  CommandResult r;
  // Up to 50 attempts 100 ms apart, about five seconds, for a partx that fails while another
  // reader holds the device.
  for (int attempt = 0; attempt < 50; ++attempt) {
    r = CommandRunner::run("/usr/bin/partx", {"-a", v.node()}, {}, 60000);
    if (r.ok) break;
    ::usleep(100 * 1000);
  }
  *error = r.report();
  // On failure, `error` carries partx's own report from the last attempt.
  if (!r.ok) return {};
  const QString part = v.node() + "p1";
  // The node may appear, or report a size, only some time after partx returns. This waits up to
  // 100 × 50 ms for a positive size.
  for (int i = 0; i < 100 && deviceSize(part) <= 0; ++i) ::usleep(50 * 1000);
  *error = "no device " + part + " after " + r.report();
  return deviceSize(part) > 0 ? part : QString();
}

// Uses ASSERT, so on failure it returns from the enclosing function. It belongs only in a test
// body.
#define REQUIRE_LOOP(v) ASSERT_TRUE((v).ok()) << (v).error().toStdString()

TEST(DiskutilInfo, Ext4MatchesBlkidAndStatvfs) {
  LoopVolume v;
  REQUIRE_LOOP(v);
  const QString label = ext4Label("E");
  ASSERT_TRUE(v.format("mkfs.ext4", {"-q", "-L", label})) << v.error().toStdString();
  const QString mp = v.mountExt4("mnt");
  ASSERT_FALSE(mp.isEmpty()) << v.error().toStdString();
  // The UUID is read independently of diskutil, so the comparisons below test diskutil against
  // blkid.
  const QString uuid = blkidValue(v.node(), "UUID");
  ASSERT_FALSE(uuid.isEmpty());

  const QVariantMap i = info(v.node(), v);
  EXPECT_EQ(i["DeviceIdentifier"].toString(), v.name());
  EXPECT_EQ(i["DeviceNode"].toString(), v.node());
  EXPECT_EQ(i["VolumeName"].toString(), label);
  EXPECT_EQ(i["FilesystemName"].toString(), "ext4");
  EXPECT_EQ(i["MountPoint"].toString(), mp);
  EXPECT_EQ(i["TotalSize"].toLongLong(), deviceSize(v.node()));
  // Nothing is written to the volume between the mount and here, so both statvfs readings should
  // agree exactly.
  EXPECT_EQ(i["FreeSpace"].toLongLong(), freeBytes(mp));
  EXPECT_EQ(i["VolumeUUID"].toString(), uuid);
  // The loop device carries no partition table here, so the volume is its own whole disk.
  EXPECT_EQ(i["ParentWholeDisk"].toString(), v.name());
  EXPECT_EQ(i["BusProtocol"].toString(), "Disk Image");
  EXPECT_TRUE(i["Ejectable"].toBool());
  EXPECT_TRUE(i["Writable"].toBool());

  // Every way of naming the volume finds the same device.
  for (const QString& id : {v.name(), mp, mp + "/", uuid, uuid.toUpper(), label})
    EXPECT_EQ(info(id, v)["DeviceNode"].toString(), v.node()) << id.toStdString();
}

TEST(DiskutilInfo, ExfatThroughFuseAndFat32Unmounted) {
  LoopVolume ex, fat;
  REQUIRE_LOOP(ex);
  REQUIRE_LOOP(fat);
  ASSERT_TRUE(ex.format("mkfs.exfat", {"-L", shortLabel("X")})) << ex.error().toStdString();
  const QString mp = ex.mountExfat("mnt");
  ASSERT_FALSE(mp.isEmpty()) << ex.error().toStdString();
  const QVariantMap e = info(ex.node(), ex);
  EXPECT_EQ(e["FilesystemName"].toString(), "ExFAT");
  EXPECT_EQ(e["VolumeName"].toString(), shortLabel("X"));
  EXPECT_EQ(e["MountPoint"].toString(), mp);
  // The exFAT mount goes through FUSE, and free space must still match statvfs on that mount.
  EXPECT_EQ(e["FreeSpace"].toLongLong(), freeBytes(mp));
  EXPECT_EQ(e["VolumeUUID"].toString(), blkidValue(ex.node(), "UUID"));

  const QString fatLabel = shortLabel("FAT VOLUME");
  ASSERT_TRUE(fat.format("mkfs.fat", {"-F", "32", "-n", fatLabel})) << fat.error().toStdString();
  const QVariantMap f = info(fat.node(), fat);
  EXPECT_EQ(f["FilesystemName"].toString(), "MS-DOS FAT32");
  EXPECT_EQ(f["VolumeName"].toString(), fatLabel);
  // The FAT32 volume is never mounted: no mount point, zero free space, but the full device size.
  EXPECT_EQ(f["MountPoint"].toString(), "");
  EXPECT_EQ(f["FreeSpace"].toLongLong(), 0);
  EXPECT_EQ(f["TotalSize"].toLongLong(), deviceSize(fat.node()));
  EXPECT_EQ(f["VolumeUUID"].toString(), blkidValue(fat.node(), "UUID"));
}

TEST(DiskutilInfo, UnknownAndAmbiguousIdentifiersFailWithoutOutput) {
  LoopVolume a, b;
  REQUIRE_LOOP(a);
  REQUIRE_LOOP(b);
  // Two FAT volumes with one serial number, and two mounted volumes with one name.
  const QString serial = QString::number(0x10000000u + unsigned(::getpid()), 16).toUpper().right(8);
  // blkid shows a FAT serial as two groups of four, for example "1000-1234", which the assert
  // below checks.
  const QString uuid = serial.left(4) + "-" + serial.mid(4);
  ASSERT_TRUE(a.format("mkfs.fat", {"-F", "32", "-i", serial, "-n", shortLabel("TWIN")}));
  ASSERT_TRUE(b.format("mkfs.fat", {"-F", "32", "-i", serial, "-n", shortLabel("TWIN")}));
  ASSERT_EQ(blkidValue(a.node(), "UUID"), uuid);
  ToolRun r = diskutil({"info", "-plist", uuid}, a);
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.out.isEmpty());
  EXPECT_TRUE(r.err.contains("ambiguous")) << r.err.toStdString();

  const QString label = ext4Label("twin");
  // Both devices are reformatted, so the FAT twins are gone and only the shared label links them.
  ASSERT_TRUE(a.format("mkfs.ext4", {"-q", "-L", label}));
  ASSERT_TRUE(b.format("mkfs.ext4", {"-q", "-L", label}));
  ASSERT_FALSE(a.mountExt4("one").isEmpty());
  ASSERT_FALSE(b.mountExt4("two").isEmpty());
  r = diskutil({"info", "-plist", label}, a);
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.out.isEmpty());
  EXPECT_TRUE(r.err.contains("ambiguous")) << r.err.toStdString();
  // Either device by its own name is fine.
  EXPECT_EQ(info(a.node(), a)["VolumeName"].toString(), label);

  // A label no volume was given, so the lookup finds nothing at all.
  r = diskutil({"info", "-plist", ext4Label("no-such-vol-")}, a);
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.out.isEmpty());
  EXPECT_TRUE(r.err.contains("Could not find disk")) << r.err.toStdString();
}

TEST(DiskutilInfo, ALabelThatReadsLikeAnotherDevicesNameIsAmbiguous) {
  LoopVolume a, b;
  REQUIRE_LOOP(a);
  REQUIRE_LOOP(b);
  // a's volume is labelled with b's kernel name and mounted.
  ASSERT_TRUE(a.format("mkfs.ext4", {"-q", "-L", b.name()}));
  ASSERT_TRUE(b.format("mkfs.ext4", {"-q", "-L", ext4Label("keep b")}));
  ASSERT_FALSE(a.mountExt4("mnt").isEmpty()) << a.error().toStdString();
  const QString aUuid = blkidValue(a.node(), "UUID"), bUuid = blkidValue(b.node(), "UUID");

  // Reading (`info`) and destructive verbs (`reformat`, `eraseVolume`) must all refuse the clash
  // before acting.
  for (const QStringList& args : {QStringList{"info", "-plist", b.name()}, QStringList{"reformat", b.name()},
                                  QStringList{"eraseVolume", "ExFAT", shortLabel("X"), b.name()}}) {
    const ToolRun r = diskutil(args, a);
    EXPECT_EQ(r.code, 1) << args.join(' ').toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains("ambiguous")) << r.err.toStdString();
  }
  // Unchanged UUIDs and a's single mount show that no verb touched either device.
  EXPECT_EQ(blkidValue(a.node(), "UUID"), aUuid);
  EXPECT_EQ(blkidValue(b.node(), "UUID"), bUuid);
  EXPECT_EQ(a.mountPoints(), QStringList{a.dir() + "/mnt"});
  // Each device by its node is found as itself.
  EXPECT_EQ(info(a.node(), a)["VolumeName"].toString(), b.name());
  // Run with a's environment, b's node still resolves to b.
  EXPECT_EQ(info(b.node(), a)["DeviceNode"].toString(), b.node());
  // A name that reads one way only is still fine.
  EXPECT_EQ(info(a.name(), a)["DeviceNode"].toString(), a.node());
}

TEST(DiskutilList, ListsOurDisk) {
  LoopVolume v;
  REQUIRE_LOOP(v);
  ASSERT_TRUE(v.format("mkfs.ext4", {"-q", "-L", ext4Label("L")}));
  const QString mp = v.mountExt4("mnt");
  const ToolRun r = diskutil({"list", "-plist"}, v);
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  // `value_or` turns a failed parse into an empty map, so the checks below fail instead of
  // dereferencing nothing.
  const QVariantMap l = Plist::parse(r.out.toUtf8()).value_or(QVariant()).toMap();
  EXPECT_TRUE(l["WholeDisks"].toList().contains(v.name()));
  EXPECT_TRUE(l["VolumesFromDisks"].toList().contains(ext4Label("L")));
  bool found = false;
  for (const QVariant& d : l["AllDisksAndPartitions"].toList()) {
    const QVariantMap m = d.toMap();
    // Other disks on the machine appear in the list too; only our device's entry is checked.
    if (m["DeviceIdentifier"] != v.name()) continue;
    found = true;
    EXPECT_EQ(m["MountPoint"].toString(), mp);
    EXPECT_EQ(m["Size"].toLongLong(), deviceSize(v.node()));
    EXPECT_EQ(m["Content"].toString(), "ext4");
  }
  EXPECT_TRUE(found);
}

TEST(DiskutilErase, ExfatWithShellSyntaxInTheName) {
  LoopVolume v;
  REQUIRE_LOOP(v);
  ASSERT_TRUE(v.format("mkfs.ext4", {"-q", "-L", ext4Label("old")}));
  const QString old = v.mountExt4("mnt");
  ASSERT_FALSE(old.isEmpty());
  // diskutil runs in this folder, so a stray shell redirect in the name would create a file here.
  const QString cwd = v.dir() + "/cwd";
  QDir().mkpath(cwd);
  // Eleven characters at most (exFAT); ">Q" in a shell makes the file Q.
  const QString name = shortLabel("\";`>Q`");
  const ToolRun r = diskutil({"eraseVolume", "ExFAT", name, v.node()}, v, cwd);
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  // The start message names the volume by its old label, the end message by the new one.
  EXPECT_TRUE(r.out.contains("Started erase on " + v.name() + " " + ext4Label("old"))) << r.out.toStdString();
  EXPECT_TRUE(r.out.contains("Finished erase on " + v.name() + " " + name)) << r.out.toStdString();
  EXPECT_EQ(blkidValue(v.node(), "TYPE"), "exfat");
  EXPECT_EQ(blkidValue(v.node(), "LABEL"), name);
  // After erasing, the volume is mounted under the volumes root at its new name, and the old mount
  // is gone.
  EXPECT_EQ(v.mountPoints(), QStringList{v.volumesRoot() + "/" + name});
  EXPECT_FALSE(QFileInfo::exists(cwd + "/Q"));
  EXPECT_EQ(info(name, v)["DeviceNode"].toString(), v.node());
}

TEST(DiskutilErase, Fat32GetsItsFileSystemAndLabel) {
  LoopVolume v;
  REQUIRE_LOOP(v);
  ASSERT_TRUE(v.format("mkfs.exfat", {"-L", shortLabel("before")}));
  const QString name = shortLabel("BACKUP DISK");
  // The exit code is not asserted, because the device is checked first whether or not the mount
  // succeeded.
  const ToolRun r = diskutil({"eraseVolume", "MS-DOS FAT32", name, v.node()}, v);
  EXPECT_EQ(blkidValue(v.node(), "TYPE"), "vfat");
  EXPECT_EQ(blkidValue(v.node(), "VERSION"), "FAT32");
  EXPECT_EQ(blkidValue(v.node(), "LABEL"), name);
  if (r.code == 0) {
    EXPECT_EQ(v.mountPoints(), QStringList{v.volumesRoot() + "/" + name});
  } else {
    // A kernel without vfat: the erase is done, the mount fails and says so, and no empty
    // mount folder is left behind.
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("could not be mounted")) << r.err.toStdString();
    EXPECT_FALSE(r.out.contains("Finished erase"));
    // Covers the case where a failed mount still left its mount folder behind.
    EXPECT_TRUE(QDir(v.volumesRoot()).isEmpty());
  }
}

TEST(DiskutilErase, RefusedRequestsLeaveTheDeviceAlone) {
  LoopVolume v;
  REQUIRE_LOOP(v);
  ASSERT_TRUE(v.format("mkfs.ext4", {"-q", "-L", ext4Label("keep")}));
  const QString mp = v.mountExt4("mnt");
  const QString uuid = blkidValue(v.node(), "UUID");
  struct Case {
    QString type, name, says;
  };
  // Each case breaks a different rule: an unsupported type, a forbidden character, too long for
  // FAT32, too long for exFAT, empty, and unknown. "TWELVE CHARS" and "123456789012" are both 12
  // characters.
  const Case cases[] = {
      {"Journaled HFS+", "MAC", "cannot be created on this system"},
      {"MS-DOS FAT32", "A;B", "may not contain"},
      {"MS-DOS FAT32", "TWELVE CHARS", "at most 11"},
      {"ExFAT", "123456789012", "at most 11"},
      {"ExFAT", "", "must not be empty"},
      {"NTFS", "X", "Unknown file system type"},
  };
  for (const Case& c : cases) {
    const ToolRun r = diskutil({"eraseVolume", c.type, c.name, v.node()}, v);
    EXPECT_EQ(r.code, 1) << c.type.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
    // Checked after every case, so a refusal that still formatted or unmounted the volume is
    // caught at the case that did it.
    EXPECT_EQ(blkidValue(v.node(), "UUID"), uuid);
    EXPECT_EQ(v.mountPoints(), QStringList{mp});
  }
}

TEST(DiskutilRename, Ext4InPlaceWithShellSyntax) {
  LoopVolume v;
  REQUIRE_LOOP(v);
  ASSERT_TRUE(v.format("mkfs.ext4", {"-q", "-L", ext4Label("before")}));
  const QString mp = v.mountExt4("mnt");
  const QString cwd = v.dir() + "/cwd";
  QDir().mkpath(cwd);
  // ext4Label keeps the result within 16 bytes, the ext4 label limit.
  const QString name = ext4Label("'$(>Q)\"`;&");  // ">Q" in a shell makes the file Q
  const ToolRun r = diskutil({"rename", v.node(), name}, v, cwd);
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_EQ(r.out.trimmed(), "Volume on " + v.name() + " renamed to " + name);
  EXPECT_EQ(blkidValue(v.node(), "LABEL"), name);
  EXPECT_EQ(v.mountPoints(), QStringList{mp});
  EXPECT_FALSE(QFileInfo::exists(cwd + "/Q"));
  // Too long for ext4: refused, label kept.
  EXPECT_EQ(diskutil({"rename", v.node(), "seventeen-bytes-x"}, v).code, 1);
  EXPECT_EQ(blkidValue(v.node(), "LABEL"), name);
}

TEST(DiskutilRename, ExfatMovesToItsNewNameByUuid) {
  LoopVolume v;
  REQUIRE_LOOP(v);
  ASSERT_TRUE(v.format("mkfs.ext4", {"-q"}));
  const QString oldName = shortLabel("OLD NAME"), newName = shortLabel("NEW NAME");
  // The volume is made exFAT by diskutil itself, so it is mounted under the volumes root by name.
  ASSERT_EQ(diskutil({"eraseVolume", "ExFAT", oldName, v.node()}, v).code, 0);
  ASSERT_EQ(v.mountPoints(), QStringList{v.volumesRoot() + "/" + oldName});
  const QString uuid = blkidValue(v.node(), "UUID");
  // Renaming by UUID works only because the UUID survives the unmount, relabel and remount that an
  // exFAT rename performs.
  const ToolRun r = diskutil({"rename", uuid, newName}, v);
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_EQ(blkidValue(v.node(), "LABEL"), newName);
  EXPECT_EQ(blkidValue(v.node(), "UUID"), uuid);
  EXPECT_EQ(v.mountPoints(), QStringList{v.volumesRoot() + "/" + newName});
  // The folder of the old name must be removed, not just left empty.
  EXPECT_FALSE(QFileInfo::exists(v.volumesRoot() + "/" + oldName));
}

TEST(DiskutilReformat, SameFileSystemLabelAndPlace) {
  struct Case {
    QString mkfs;
    QStringList options;
    QString type;
    bool fuse;
  };
  // Both option lists end with the label after "-L", which the test reads back with `last()`.
  const Case cases[] = {{"mkfs.exfat", {"-L", shortLabel("REFMT X")}, "exfat", true},
                        {"mkfs.ext4", {"-q", "-L", ext4Label("refmt e")}, "ext4", false}};
  for (const Case& c : cases) {
    LoopVolume v;
    REQUIRE_LOOP(v);
    ASSERT_TRUE(v.format(c.mkfs, c.options));
    const QString label = c.options.last();
    const QString mp = c.fuse ? v.mountExfat("mnt") : v.mountExt4("mnt");
    ASSERT_FALSE(mp.isEmpty()) << v.error().toStdString();
    {
      QFile f(mp + "/secret.txt");
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("data");
    }
    const ToolRun r = diskutil({"reformat", v.node()}, v);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // A reformat keeps the label, so the finish message names the old label.
    EXPECT_TRUE(r.out.contains("Finished erase on " + v.name() + " " + label)) << r.out.toStdString();
    EXPECT_EQ(blkidValue(v.node(), "TYPE"), c.type);
    EXPECT_EQ(blkidValue(v.node(), "LABEL"), label);
    // The volume must come back at the exact same mount point.
    EXPECT_EQ(v.mountPoints(), QStringList{mp});
    EXPECT_FALSE(QFileInfo::exists(mp + "/secret.txt"));
  }
}

TEST(DiskutilEject, UnmountsAndDetaches) {
  LoopVolume v;
  REQUIRE_LOOP(v);
  ASSERT_TRUE(v.format("mkfs.ext4", {"-q"}));
  const QString name = shortLabel("EJECT ME");
  ASSERT_EQ(diskutil({"eraseVolume", "ExFAT", name, v.node()}, v).code, 0);
  const QString mp = v.volumesRoot() + "/" + name;
  ASSERT_EQ(v.mountPoints(), QStringList{mp});
  // The disk is named by its mount point, not its node.
  const ToolRun r = diskutil({"eject", mp}, v);
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_EQ(r.out.trimmed(), "Disk " + v.name() + " ejected");
  EXPECT_TRUE(v.mountPoints().isEmpty());
  EXPECT_FALSE(QFileInfo::exists(mp));
  // Ejecting also detaches the loop device, so it no longer serves our image.
  EXPECT_FALSE(v.isAttached());
}

TEST(DiskutilRefusal, ActiveSwapIsNeverTouched) {
  LoopVolume v;
  REQUIRE_LOOP(v);
  // swapOn formats with mkswap and activates the device, so TYPE reads "swap" from here on.
  ASSERT_TRUE(v.swapOn()) << v.error().toStdString();
  const QList<QStringList> verbs = {{"eraseVolume", "ExFAT", shortLabel("X"), v.node()},
                                    {"reformat", v.node()},
                                    {"eject", v.node()}};
  for (const QStringList& args : verbs) {
    const ToolRun r = diskutil(args, v);
    EXPECT_EQ(r.code, 1) << args.first().toStdString();
    EXPECT_TRUE(r.err.contains("in use as swap")) << r.err.toStdString();
    // The swap signature must survive each refused verb, and the device stays attached.
    EXPECT_EQ(blkidValue(v.node(), "TYPE"), "swap");
    EXPECT_TRUE(v.isAttached());
  }
}

TEST(DiskutilRefusal, ADeviceALoopDeviceIsSetUpOnIsNeverTouched) {
  LoopVolume v;
  REQUIRE_LOOP(v);
  ASSERT_TRUE(v.format("mkfs.ext4", {"-q", "-L", ext4Label("under")}));
  // A second loop device over our device itself (not over a file): sysfs lists no holder for it.
  const CommandResult r = CommandRunner::run("/usr/sbin/losetup", {"--find", "--show", v.node()}, {}, 60000);
  ASSERT_TRUE(r.ok) << r.report().toStdString();
  // Node of the second loop device, whose backing is our loop device.
  const QString inner = QString::fromLocal8Bit(r.out).trimmed();
  // Detached again on every path; the sweep of a later run also takes loops over our loops.
  struct Detach {
    QString node, over;
    // The device is detached only if it still serves our node, since a freed number may already
    // serve another test. Declared after `v`, it runs before v's own cleanup.
    ~Detach() {
      QFile f("/sys/block/" + QFileInfo(node).fileName() + "/loop/backing_file");
      if (f.open(QIODevice::ReadOnly) && QString::fromLocal8Bit(f.readAll()).trimmed() == over)
        CommandRunner::run("/usr/sbin/losetup", {"-d", node}, {}, 60000);
    }
  } detach{inner, v.node()};
  // Checked after `detach` exists, so a failure here still runs the destructor.
  ASSERT_TRUE(inner.startsWith("/dev/loop")) << inner.toStdString();
  const QString innerMp = v.dir() + "/inner";
  QDir().mkpath(innerMp);
  // The ext4 on our device is mounted through the inner loop, so only the inner device is in use
  // and ours holds no mount of its own.
  ASSERT_EQ(::mount(QFile::encodeName(inner).constData(), QFile::encodeName(innerMp).constData(), "ext4", 0, nullptr), 0);
  const QString uuid = blkidValue(v.node(), "UUID");
  const QList<QStringList> verbs = {{"eraseVolume", "ExFAT", shortLabel("X"), v.node()},
                                    {"reformat", v.node()},
                                    {"eject", v.node()}};
  for (const QStringList& args : verbs) {
    const ToolRun t = diskutil(args, v);
    EXPECT_EQ(t.code, 1) << args.first().toStdString();
    // The refusal names the inner loop device as the holder.
    EXPECT_TRUE(t.err.contains("in use by " + QFileInfo(inner).fileName())) << t.err.toStdString();
    EXPECT_EQ(blkidValue(v.node(), "UUID"), uuid);
    EXPECT_TRUE(v.isAttached());
  }
  // Unmounted explicitly before the destructors run, so the inner loop can then be detached.
  EXPECT_EQ(::umount2(QFile::encodeName(innerMp).constData(), 0), 0);
}


// Through the real tool on a real partition table: a partition the computer starts from is never
// reformatted or erased, whatever its file system; a data partition of the same disk is.
TEST(DiskutilRefusal, PartitionsTheComputerStartsFromAreNeverTouched) {
  struct Case {
    const char* what;
    const char* type;
    bool refused;
  } cases[] = {{"EFI system", kEfiSystem, true}, {"BIOS boot", kBiosBoot, true}, {"Linux data", kLinuxData, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoopVolume v;
    REQUIRE_LOOP(v);
    QString why;
    const QString part = partitionWithGpt(v, c.type, &why);
    ASSERT_FALSE(part.isEmpty()) << why.toStdString();
    // Confirms blkid sees the type written, upper-cased to match the constants.
    ASSERT_EQ(blkidValue(part, "PART_ENTRY_TYPE").toUpper(), QString(c.type));
    const QString name = QFileInfo(part).fileName();
    // Every case gets the same vfat file system, so a refusal cannot depend on the file system.
    ASSERT_TRUE(CommandRunner::run("/usr/sbin/mkfs.vfat", {"-n", shortLabel("BOOT"), part}, {}, 60000).ok);
    const QString uuid = blkidValue(part, "UUID");
    // The same partition goes through both verbs in order; for the data case, `eraseVolume` runs
    // last.
    const QList<QStringList> verbs = {{"reformat", part}, {"eraseVolume", "ExFAT", shortLabel("X"), part}};
    for (const QStringList& args : verbs) {
      const ToolRun r = diskutil(args, v);
      if (c.refused) {
        EXPECT_EQ(r.code, 1) << args.first().toStdString() << ": " << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(name + " is a partition the computer starts from")) << r.err.toStdString();
        EXPECT_EQ(blkidValue(part, "UUID"), uuid);
        // A refused verb must leave the file system exactly as it was.
        EXPECT_EQ(blkidValue(part, "TYPE"), "vfat");
      } else {
        EXPECT_EQ(r.code, 0) << args.first().toStdString() << ": " << r.err.toStdString();
      }
    }
    if (!c.refused) {
      // The data partition ends up exFAT because `eraseVolume` was the last verb.
      EXPECT_EQ(blkidValue(part, "TYPE"), "exfat");
    }
  }
}

// Ejecting a disk takes its partitions with it: a partition in use as swap or held by another
// device keeps the whole disk attached.
TEST(DiskutilRefusal, ADiskWithAPartitionInUseIsNeverEjected) {
  // One pass per way of holding the partition: swap, or a loop device over it.
  for (const bool swap : {true, false}) {
    SCOPED_TRACE(swap ? "swap" : "held");
    LoopVolume v;
    REQUIRE_LOOP(v);
    QString why;
    const QString part = partitionWithGpt(v, kLinuxData, &why);
    ASSERT_FALSE(part.isEmpty()) << why.toStdString();
    const QString name = QFileInfo(part).fileName();
    QString says, inner;
    if (swap) {
      ASSERT_TRUE(CommandRunner::run("/usr/sbin/mkswap", {part}, {}, 60000).ok);
      // Swap goes on the partition only, not on the whole loop device.
      ASSERT_EQ(::swapon(QFile::encodeName(part).constData(), 0), 0);
      says = name + " is in use as swap";
    } else {
      const CommandResult r = CommandRunner::run("/usr/sbin/losetup", {"--find", "--show", part}, {}, 60000);
      ASSERT_TRUE(r.ok) << r.report().toStdString();
      inner = QString::fromLocal8Bit(r.out).trimmed();
      // The message names the partition and the loop device that holds it.
      says = name + " is in use by " + QFileInfo(inner).fileName();
    }
    // Swap off and the inner loop detached on every path (TestScratch would do it too).
    struct Release {
      QString part, inner;
      // Swap off unconditionally; a failure on a partition that is not swap is ignored. The loop
      // is detached only if it exists and still serves the partition. Declared after `v`, it runs
      // before v's cleanup.
      ~Release() {
        ::swapoff(QFile::encodeName(part).constData());
        QFile f("/sys/block/" + QFileInfo(inner).fileName() + "/loop/backing_file");
        if (!inner.isEmpty() && f.open(QIODevice::ReadOnly) && QString::fromLocal8Bit(f.readAll()).trimmed() == part)
          CommandRunner::run("/usr/sbin/losetup", {"-d", inner}, {}, 60000);
      }
    } release{part, inner};
    // Both the whole disk and the partition itself must be refused.
    for (const QString& id : {v.node(), part}) {
      const ToolRun r = diskutil({"eject", id}, v);
      EXPECT_EQ(r.code, 1) << id.toStdString() << ": " << r.out.toStdString();
      EXPECT_TRUE(r.err.contains(says)) << r.err.toStdString();
      EXPECT_TRUE(v.isAttached());
      // The partition node still reports a size, so ejecting did not remove the partitions either.
      EXPECT_GT(deviceSize(part), 0);
    }
    if (swap) {
      QFile swaps("/proc/swaps");
      ASSERT_TRUE(swaps.open(QIODevice::ReadOnly));
      // The trailing space stops a longer device name that starts with this one from matching.
      EXPECT_TRUE(swaps.readAll().contains(QFile::encodeName(part) + ' '));
    }
  }
}

}  // namespace
