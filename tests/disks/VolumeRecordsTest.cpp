// Volume records from diskutil answers: size texts and the builder's skip rules, over fixture
// answers.
#include "DiskQueries.h"
#include "VolumeRecords.h"

#include <gtest/gtest.h>

namespace {

// Sizes use decimal units of 1000 with two decimals, and a unit is chosen by the whole count:
// 999999 is still under 1000000, so it stays in KB as 999.999, which rounds to "1000.00 KB" rather
// than moving up to MB.
TEST(ByteToSizeWithByte, DecimalUnits) {
  const std::pair<quint64, const char*> cases[] = {
      {0, "0 byte"},          {999, "999 byte"},           {1000, "1.00 KB"},
      {999999, "1000.00 KB"}, {1000000, "1.00 MB"},        {1500000, "1.50 MB"},
      {1000000000, "1.00 GB"}, {1000000000000ULL, "1.00 TB"}, {2500000000000ULL, "2.50 TB"},
  };
  for (const auto& [n, text] : cases) EXPECT_EQ(DiskQueries::byteToSizeWithByte(n), QString(text)) << n;
}

// Builds a fixture answer in the shape the records are read from, with fixed sizes of 64000000
// total and 32000000 free, a mount point made from the name, and ExFAT unless another file system
// is given.
QVariantMap answer(const QString& name, const QString& node, const QString& fs = "ExFAT") {
  return {{"VolumeName", name},       {"DeviceNode", node},        {"FilesystemName", fs},
          {"MountPoint", "/media/" + name}, {"TotalSize", qint64(64000000)}, {"FreeSpace", qint64(32000000)},
          {"BusProtocol", "USB"},     {"Ejectable", true},         {"VolumeUUID", "1234-ABCD"},
          {"ParentWholeDisk", "sdb"}};
}

// The screen decides where the file system name goes. Wipe fills volumeType and leaves diskType
// and diskUUID empty. Repair fills diskType, diskUUID and parentWholeDisk and leaves volumeType
// empty.
TEST(VolumeRecords, FillsTheFieldsOfEachScreen) {
  const QVariantMap a = answer("STICK", "/dev/sdb1");
  const auto wipe = VolumeRecords::fromInfo(a, VolumeScreen::Wipe);
  const auto repair = VolumeRecords::fromInfo(a, VolumeScreen::Repair);
  ASSERT_TRUE(wipe && repair);
  EXPECT_EQ(wipe->volumeType, "ExFAT");
  EXPECT_EQ(wipe->diskType, "");
  EXPECT_EQ(wipe->diskUUID, "");
  EXPECT_EQ(repair->diskType, "ExFAT");
  EXPECT_EQ(repair->volumeType, "");
  EXPECT_EQ(repair->diskUUID, "1234-ABCD");
  EXPECT_EQ(repair->parentWholeDisk, "sdb");
  for (const VolumeObj& v : {*wipe, *repair}) {
    EXPECT_EQ(v.volumeName, "STICK");
    EXPECT_EQ(v.volumePath, "/dev/sdb1");
    EXPECT_EQ(v.volumeMountPoint, "/media/STICK");
    EXPECT_EQ(v.volumeTotalSizeNum, 64000000);
    // Follows the same decimal rule: 64000000 bytes gives "64.00 MB".
    EXPECT_EQ(v.volumeTotalSize, "64.00 MB");
    EXPECT_EQ(v.volumeFreeSizeNum, 32000000);
    EXPECT_EQ(v.volumeFreeSize, "32.00 MB");
    EXPECT_EQ(v.BusProtocol, "USB");
    EXPECT_TRUE(v.bCanEject);
  }
}

// A zero FreeSpace on APFS falls back to APFSContainerFree (0 gives 5000). A nonzero one is kept
// (700 stays 700). On any other file system, zero stays zero even when a container figure is
// present.
TEST(VolumeRecords, FreeSpaceRules) {
  struct Case {
    QString fs;
    qint64 free, container, expected;
  };
  const Case cases[] = {{"APFS", 0, 5000, 5000}, {"APFS", 700, 5000, 700}, {"ExFAT", 0, 5000, 0}};
  for (const Case& c : cases) {
    QVariantMap a = answer("V", "/dev/x", c.fs);
    a["FreeSpace"] = c.free;
    a["APFSContainerFree"] = c.container;
    EXPECT_EQ(VolumeRecords::fromInfo(a, VolumeScreen::Wipe)->volumeFreeSizeNum, c.expected) << c.fs.toStdString();
  }
  // A record is still built without either size key, and the missing total reads as 0. The result
  // is dereferenced without a check, so a null record here would crash the test rather than fail
  // it.
  QVariantMap noSizes = answer("V", "/dev/x");
  noSizes.remove("TotalSize");
  noSizes.remove("FreeSpace");
  EXPECT_EQ(VolumeRecords::fromInfo(noSizes, VolumeScreen::Wipe)->volumeTotalSizeNum, 0);
}

// Of seven mounted entries, three rows remain. loop1b repeats loop1's device node, loop3's answer
// has no VolumeName, loop4's query failed, and the blank name is never queried. Rows keep the
// order of the mounted list.
TEST(VolumeRecords, BuilderSkipRules) {
  // diskutil is asked by device node; the answers are keyed the same way.
  QMap<QString, std::optional<QVariantMap>> answers;
  answers["/dev/loop1"] = answer("ONE", "/dev/loop1");
  answers["/dev/loop1b"] = answer("ONE", "/dev/loop1");  // the same volume mounted twice
  answers["/dev/loop2"] = answer("EFI", "/dev/loop2");  // a label hides nothing, this one neither
  QVariantMap nameless = answer("X", "/dev/loop3");
  nameless.remove("VolumeName");
  answers["/dev/loop3"] = nameless;
  answers["/dev/loop4"] = std::nullopt;  // diskutil failed
  answers["/dev/loop5"] = answer("ONE", "/dev/loop5");  // same name, other device: a row of its own
  QStringList asked;
  // Each id asked is logged so the test can check what was never queried. answers.value gives an
  // empty optional for any id not in the map.
  const DiskInfoQuery query = [&](const QString& id) {
    asked << id;
    return answers.value(id);
  };
  QList<MountedVolume> mounted;
  for (const QString n : {"loop1", "loop1b", "loop2", "loop3", "loop4", "loop5", " "}) {
    MountedVolume m;
    m.bsdName = n;
    mounted << m;
  }
  const QList<VolumeObj> list = VolumeRecords::scanVolumes(VolumeScreen::Repair, mounted, query);
  ASSERT_EQ(list.size(), 3);
  EXPECT_EQ(list[0].volumePath, "/dev/loop1");
  EXPECT_EQ(list[1].volumePath, "/dev/loop2");
  EXPECT_EQ(list[2].volumePath, "/dev/loop5");
  EXPECT_FALSE(asked.contains("/dev/ "));

  // A device already listed is not asked about again.
  QList<VolumeObj> existing = list;
  // Cleared so that only queries made by the next call are counted.
  asked.clear();
  EXPECT_FALSE(VolumeRecords::getVolumeAllObjWithVolumeName(existing, "loop5", VolumeScreen::Repair, query));
  EXPECT_TRUE(asked.isEmpty());
}

// Lookups must go by device node. A lookup by the bare name "loop6" would reach loop7's answer and
// fold loop6 into the row already listed, leaving one row instead of two.
TEST(VolumeRecords, ALabelLikeAKernelNameHidesNoDevice) {
  // loop7 carries a volume labelled "loop6", listed first; loop6 is a device of its own.
  QMap<QString, QVariantMap> answers;
  answers["/dev/loop7"] = answer("loop6", "/dev/loop7");
  answers["/dev/loop6"] = answer("DATA", "/dev/loop6");
  answers["loop6"] = answer("loop6", "/dev/loop7");  // what a name lookup may find: the label
  // Returns an empty optional for any id without an answer, so a query by an unexpected key finds
  // nothing rather than a default map.
  const DiskInfoQuery query = [&](const QString& id) -> std::optional<QVariantMap> {
    if (!answers.contains(id)) return std::nullopt;
    return answers.value(id);
  };
  QList<MountedVolume> mounted;
  for (const QString n : {"loop7", "loop6"}) {
    MountedVolume m;
    m.bsdName = n;
    mounted << m;
  }
  const QList<VolumeObj> list = VolumeRecords::scanVolumes(VolumeScreen::Wipe, mounted, query);
  ASSERT_EQ(list.size(), 2);
  EXPECT_EQ(list[0].volumePath, "/dev/loop7");
  EXPECT_EQ(list[0].volumeName, "loop6");
  EXPECT_EQ(list[1].volumePath, "/dev/loop6");
  EXPECT_EQ(list[1].volumeName, "DATA");
}

}  // namespace
