#pragma once
#include "DoCopyFiles.h"

#include <QDateTime>
#include <QString>
#include <optional>

// The dated folder a copy goes into: "Yarrowby(yyyy-MM-dd HH:mm:ss)" on the destination volume
// ("/Yarrowby(…)" on "/"), else on the invoking user's Desktop, where it and everything copied
// into it belong to that user. Created exclusively below descriptors of the volume or the home,
// never through a link; a folder of the same name (two copies in one second) gets a counter, and
// a volume that refuses colons in names (exFAT) gets the time with dots. A drive that is still
// mounted but cannot take the folder sends the copy to the Desktop; the screen says so.
class CopyDestinationFolder {
 public:
  struct Made {
    QString path;  // empty when nothing could be created
    bool onDesktop = false;
    std::optional<DoCopyFiles::Owner> owner;  // whom the copies are given to
    // The chosen drive is no longer mounted where it was: nothing was created anywhere.
    bool volumeGone = false;
  };
  static QString dateText(const QDateTime& when);
  static QString folderName(const QString& dateText);
  // "%@/Yarrowby(%@)", or "/Yarrowby(%@)" when the volume path is "/".
  static QString folderPath(const QString& volumePath, const QString& dateText);
  // With a device (the st_dev the drive picker saw), the folder is made only while volumePath is
  // still that device; otherwise the volume is reported gone and no Desktop folder is made either.
  static Made create(const QString& volumePath, const QDateTime& when, quint64 device = 0);
  // Creates a fresh folder name (or a counted variant) inside the folder open as dirFd.
  static QString makeFolderIn(int dirFd, const QString& name);
};
