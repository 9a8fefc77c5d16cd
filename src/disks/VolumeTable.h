#pragma once
#include "VolumeObj.h"

#include <QList>
#include <QString>

class CustomTableView;
class QStandardItemModel;
class QWidget;

// The volume list the wipe and the format screens share: a radio button, the volume's icon and
// name, its file system and its sizes. The screen owns the records and the choice; the table only
// draws them.
namespace VolumeTable {
enum Column { kCheckBox = 0, kName, kType, kTotalSize, kFreeSize, kColumnCount };
// "CheckBox", "Name", "Type", "TotalSize", "FreeSize"; empty for any other column.
QString columnIdentifier(int column);

// volumes and chosen must outlive the table; typeField names the file-system text to show.
CustomTableView* build(QWidget* parent, QStandardItemModel** model, const QList<VolumeObj>* volumes,
                       const VolumeObj* chosen, QString VolumeObj::*typeField);
}  // namespace VolumeTable
