// The naming rules of format and rename, and the argument lists that reach diskutil.
#include "RepairJob.h"
#include "RepairNames.h"

#include <gtest/gtest.h>

namespace {

// Each case runs the typed name through formatName and then checks the sent result with
// formatProblem, so a name is cut first and judged after. For example, "Backup Disk 2019" on FAT32
// is upper-cased to "BACKUP DISK", 11 characters, and passes. An empty or one-blank name becomes
// "NEW".
TEST(RepairNames, FormatNamesFollowTheFileSystem) {
  struct Case {
    QString typed, type, sent;
    bool ok;
  } cases[] = {
      {"Backup Disk 2019", "MS-DOS FAT32", "BACKUP DISK", true},  // upper-cased and cut to 11
      {"", "ExFAT", "NEW", true},
      {" ", "MS-DOS FAT32", "NEW", true},
      {"usb", "MS-DOS FAT32", "USB", true},
      {"Photos 2024", "ExFAT", "Photos 2024", true},
      {"Photos of 2024", "ExFAT", "Photos of 2024", false},  // 14 characters: too long for exFAT
      {"a:b", "MS-DOS FAT32", "A:B", false},
      {"Café", "MS-DOS FAT32", "CAFÉ", false},  // FAT labels are ASCII only
      {"  x", "MS-DOS FAT32", "  X", false},       // nor may they begin with a blank
      {"\"$(id);&'", "ExFAT", "\"$(id);&'", true},  // shell characters are just characters
      {"tab\there", "ExFAT", "tab\there", false},
      {"Mac", "Journaled HFS+", "Mac", false},
      {"Linux", "ext4", "Linux", false},
  };
  for (const Case& c : cases) {
    const QString sent = RepairNames::formatName(c.typed, c.type);
    // The typed name is streamed so a failing case says which row broke.
    EXPECT_EQ(sent, c.sent) << c.typed.toStdString();
    EXPECT_EQ(RepairNames::formatProblem(sent, c.type).isEmpty(), c.ok) << c.typed.toStdString();
  }
  // Only these three types are offered, in this order, so ext4 can never be chosen for a format.
  EXPECT_EQ(RepairNames::formatTypes(), (QStringList{"ExFAT", "MS-DOS FAT32", "Journaled HFS+"}));
}

// Which rule applies follows the exact type string. "fat32" upper-cases and cuts the name, while
// "MS-DOS FAT32" sends it unchanged and then rejects 16 characters. ext4 takes 16 characters but
// not 17.
TEST(RepairNames, RenameNamesFollowTheVolumesFileSystem) {
  struct Case {
    QString typed, diskType, sent;
    bool ok;
  } cases[] = {
      {"Backup Disk 2019", "fat32", "BACKUP DISK", true},      // the rule of the name "fat32"
      {"Backup Disk", "MS-DOS FAT32", "Backup Disk", true},      // sent as typed
      {"Backup Disk 2019", "MS-DOS FAT32", "Backup Disk 2019", false},
      {"Sixteen bytes ok", "ext4", "Sixteen bytes ok", true},
      {"Seventeen bytes!!", "ext4", "Seventeen bytes!!", false},
      {"Stick", "ExFAT", "Stick", true},
      {"Stick", "NTFS", "Stick", false},  // diskutil cannot relabel it: said before it runs
  };
  for (const Case& c : cases) {
    const QString sent = RepairNames::renameName(c.typed, c.diskType);
    EXPECT_EQ(sent, c.sent) << c.typed.toStdString();
    EXPECT_EQ(RepairNames::renameProblem(sent, c.diskType).isEmpty(), c.ok) << c.typed.toStdString();
  }
  // A null string, an empty string and a single blank all count as nothing typed. Two blanks count
  // as a name.
  for (const QString& nothing : {QString(), QStringLiteral(""), QStringLiteral(" ")})
    EXPECT_TRUE(RepairNames::isNothingTyped(nothing));
  EXPECT_FALSE(RepairNames::isNothingTyped("  "));
}

TEST(RepairNames, ApfsAndNtfsAreReformattedAsTheyAre) {
  // Matching ignores case and also catches the long NTFS description. An empty type does not
  // count.
  for (const char* t : {"APFS", "apfs", "NTFS", "Windows NT File System (NTFS)"})
    EXPECT_TRUE(RepairNames::usesReformat(t)) << t;
  for (const char* t : {"ExFAT", "MS-DOS FAT32", "ext4", ""}) EXPECT_FALSE(RepairNames::usesReformat(t)) << t;
}

// The name keeps its quotes, `$`, `;` and spaces inside one list element. The order of values
// differs by verb.
TEST(RepairJobArguments, EveryValueIsOneArgument) {
  RepairJob::Request rq;
  rq.target.deviceNode = "/dev/loop7";
  rq.name = "My \"Disk\" $HOME; rm -rf /";
  rq.type = "MS-DOS FAT32";
  rq.verb = RepairJob::Verb::EraseVolume;
  EXPECT_EQ(RepairJob::arguments(rq), (QStringList{"eraseVolume", "MS-DOS FAT32", rq.name, "/dev/loop7"}));
  rq.verb = RepairJob::Verb::Rename;
  EXPECT_EQ(RepairJob::arguments(rq), (QStringList{"rename", "/dev/loop7", rq.name}));
  rq.verb = RepairJob::Verb::Reformat;
  EXPECT_EQ(RepairJob::arguments(rq), (QStringList{"reformat", "/dev/loop7"}));
  rq.verb = RepairJob::Verb::Eject;
  EXPECT_EQ(RepairJob::arguments(rq), (QStringList{"eject", "/dev/loop7"}));
}

}  // namespace
