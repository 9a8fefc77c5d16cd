#pragma once
#include "DoDataBase.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

// One recorded run as an XHTML page.
namespace HistoryExport {
// The name offered in the save dialog: "ErasureHistory(<time key of now>)".
QString proposedName(const QDateTime& now);
// The chosen path with ".html" added, unless it already ends so.
QString pathWithExtension(const QString& chosen);
QByteArray page(const QString& timeKey, const QVector<HistoryLine>& lines);
// Writes the page whole or not at all; false when it could not be written.
bool writeHTML(const QString& path, const QString& timeKey, const QVector<HistoryLine>& lines);
}  // namespace HistoryExport
