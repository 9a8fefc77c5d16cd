#pragma once
#include "DoDataBase.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "SafeFs.h"

// One recorded run as an XHTML page.
namespace HistoryExport {
// The name offered in the save dialog: "ErasureHistory(<time key of now>)".
QString proposedName(const QDateTime& now);
// The chosen path with ".html" added, unless it already ends so.
QString pathWithExtension(const QString& chosen);
QByteArray page(const QString& timeKey, const QVector<HistoryLine>& lines);
// Writes the page whole or not at all; false when it could not be written.
bool writeHTML(const QString& path, const QString& timeKey, const QVector<HistoryLine>& lines);

// What is at a chosen path, as `who` sees it. No link is followed, at the name or on the way.
struct Target {
  enum State { Free, File, Refused } state = Refused;
  QString reason;  // for Refused: why nothing will be written there, in words
};
Target inspect(const QString& path, const SafeFs::UserRights& who);

struct Written {
  bool ok = false;
  QString reason;  // why not, in words
};
// Writes bytes to path with who's file-system rights, so the kernel refuses what that user could
// not do. The folder is reached without following a link on the way; the page is written under a
// fresh name beside it and renamed into place, so a link at the name is replaced, never followed.
// Without replace, an existing name is left alone; with it, only a regular file is replaced.
Written writeAs(const QString& path, const QByteArray& bytes, const SafeFs::UserRights& who, bool replace);
}  // namespace HistoryExport
