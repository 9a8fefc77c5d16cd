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
// mounted but cannot take the folder sends the copy to the Desktop when it fits there; the screen
// says so.
class CopyDestinationFolder {
 public:
  struct Made {
    QString path;  // empty when nothing could be created
    bool onDesktop = false;
    std::optional<DoCopyFiles::Owner> owner;  // whom the copies are given to
    // The chosen drive is no longer mounted where it was: nothing was created anywhere.
    bool volumeGone = false;
    // The drive could not take the folder and the copy does not fit on the Desktop's volume
    // either: nothing was created. desktopRoom is what the Desktop's volume could take.
    bool desktopTooSmall = false;
    qint64 desktopRoom = 0;
  };
  static QString dateText(const QDateTime& when);
  static QString folderName(const QString& dateText);
  // "%@/Yarrowby(%@)", or "/Yarrowby(%@)" when the volume path is "/".
  static QString folderPath(const QString& volumePath, const QString& dateText);
  // With a device (the st_dev the drive picker saw), the folder is made only while volumePath is
  // still that device; otherwise the volume is reported gone and no Desktop folder is made either.
  // need (bytes, -1 for no test) is what the copy will write: the Desktop fallback is taken only
  // when it fits there, with the system's reserve and margin kept free (roomOn).
  static Made create(const QString& volumePath, const QDateTime& when, quint64 device = 0, qint64 need = -1);
  // What a copy may write on the volume of the folder open as fd: what ordinary writers may use,
  // less the margin the free-space fill keeps when the volume holds a system folder; -1 unknown.
  static qint64 roomOn(int fd);
  // Creates a fresh folder name (or a counted variant) inside the folder open as dirFd.
  static QString makeFolderIn(int dirFd, const QString& name);
};
