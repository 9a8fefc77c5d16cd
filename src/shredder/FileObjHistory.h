#pragma once
#include "DoDataBase.h"
#include "FileObj.h"

// What the history records of the shredder's items.
namespace FileObjHistory {
// Whether something (a link included, never followed) still stands at the path.
bool stillExists(const QString& path);
// Judges each item by its effect: "Failed" when its path still exists, else "Erased"; the result
// goes into the item's failStr too.
void judge(const FileObjList& items);
QVector<HistoryItem> toHistoryItems(const FileObjList& items);
}  // namespace FileObjHistory
