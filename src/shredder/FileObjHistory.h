#pragma once
#include "DoDataBase.h"
#include "FileObj.h"

// What the history records of the shredder's items.
namespace FileObjHistory {
// Whether something (a link included, never followed) still stands at the path.
bool stillExists(const QString& path);
// The result of a file whose name was removed while other hard links keep its data, and of a
// folder that held such a file.
QString hardLinkedText();
QString holdsHardLinkedText();
// The result of an item left alone because it was no longer the object chosen (swapped for
// another, a link put in its place, moved away): whatever stands at its path now was not erased.
QString changedText();
// Judges each item by its effect: "Failed" when its path still exists; when the run kept its data
// (or, for a folder, data of a file in it: runList is the run's list), the reason; else "Erased".
// The result goes into the item's failStr too.
void judge(const FileObjList& items, const FileObjList& runList = {});
// Whether a judged item's data is gone.
bool erased(const FileObj& item);
QVector<HistoryItem> toHistoryItems(const FileObjList& items);
}  // namespace FileObjHistory
