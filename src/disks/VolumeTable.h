#pragma once
#include "VolumeObj.h"

#include <QList>
#include <QString>

class CustomTableView;
class VolumeListModel;
class QWidget;

// The volume list the wipe and the format screens share: a radio button, the volume's icon and
// name, its file system and its sizes. The screen merges its scans into the model and owns the
// choice; the table only draws them.
namespace VolumeTable {
enum Column { kCheckBox = 0, kName, kType, kTotalSize, kFreeSize, kColumnCount };
// "CheckBox", "Name", "Type", "TotalSize", "FreeSize"; empty for any other column.
QString columnIdentifier(int column);

// The table over a new model of its own (*model); chosen must outlive the table; typeField names
// the file-system text to show.
CustomTableView* build(QWidget* parent, VolumeListModel** model, const VolumeObj* chosen,
                       QString VolumeObj::*typeField);
}  // namespace VolumeTable
