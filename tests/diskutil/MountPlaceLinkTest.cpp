// Putting a volume back where it was mounted: a place reached through a symbolic link (a folder
// on the way swapped for a link while the volume was down) is refused, and the volume is mounted
// nowhere, least of all where the link points.
#include "BlockDevices.h"
#include "LoopVolume.h"
#include "MountTable.h"
#include "VolumeOps.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

TEST(MountPlaces, APlaceReachedThroughALinkIsRefused) {
  LoopVolume v(32LL * 1024 * 1024);
  ASSERT_TRUE(v.ok()) << v.error().toStdString();
  ASSERT_TRUE(v.format("mkfs.ext4", {"-q"})) << v.error().toStdString();
  const std::optional<BlockDevice> d = BlockDevices::byName(v.name());
  ASSERT_TRUE(d);
  const QString system = v.dir() + "/system";  // stands for a folder only root may change
  QDir().mkpath(system + "/m");
  ASSERT_TRUE(QFile::link(system, v.dir() + "/home"));
  for (const QString& place : {v.dir() + "/home/m", v.dir() + "/home"}) {
    SCOPED_TRACE(place.toStdString());
    QString error;
    EXPECT_FALSE(VolumeOps::mountPlaces(VolumeOps::Kind::Ext4, *d, {VolumeOps::newPlace(place)}, &error));
    EXPECT_TRUE(error.contains("symbolic link")) << error.toStdString();
    EXPECT_TRUE(v.mountPoints().isEmpty());
  }
  // The same place reached without a link takes the volume.
  QString error;
  EXPECT_TRUE(VolumeOps::mountPlaces(VolumeOps::Kind::Ext4, *d, {VolumeOps::newPlace(system + "/m")}, &error))
      << error.toStdString();
  EXPECT_EQ(v.mountPoints(), QStringList{system + "/m"});
}

}  // namespace
