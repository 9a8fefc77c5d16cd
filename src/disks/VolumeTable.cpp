/*
 * Builds the shared volume table: a CustomTableView over a new VolumeListModel, with one
 * ImageAndTextCell delegate per column whose callback reads the row's VolumeObj from the model
 * each time a cell is painted. The chosen volume is read through its pointer at each paint, so the
 * radio buttons follow the screen's choice without a rebuild.
 */
#include "VolumeTable.h"

#include "CustomTableView.h"
#include "ImageAndTextCell.h"
#include "Images.h"
#include "PanelLook.h"
#include "VolumeListModel.h"

#include <QHeaderView>

namespace VolumeTable {

QString columnIdentifier(int column) {
  switch (column) {
    case kCheckBox: return QStringLiteral("CheckBox");
    case kName: return QStringLiteral("Name");
    case kType: return QStringLiteral("Type");
    case kTotalSize: return QStringLiteral("TotalSize");
    case kFreeSize: return QStringLiteral("FreeSize");
    default: return {};
  }
}

CustomTableView* build(QWidget* parent, VolumeListModel** model, const VolumeObj* chosen,
                       QString VolumeObj::*typeField) {
  auto* table = new CustomTableView(parent);
  table->setGeometry(12, 116, 696, 350);
  *model = new VolumeListModel(kColumnCount, table);
  (*model)->setHeaderLabels({QString(), QStringLiteral("Name"), QStringLiteral("Type"),
                                       QStringLiteral("Total Size"), QStringLiteral("Free Size")});
  table->setModel(*model);
  table->setupHeaderCell();
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setSelectionMode(QAbstractItemView::NoSelection);
  table->verticalHeader()->setDefaultSectionSize(40);
  table->horizontalHeader()->setSectionsClickable(false);
  table->setRowNum(-1);
  // The widths add up to 40 + 234 + 196 + 110 + 110 = 690, inside the table's 696 pixels.
  const int widths[kColumnCount] = {40, 234, 196, 110, 110};
  for (int c = 0; c < kColumnCount; ++c) {
    table->setColumnWidth(c, widths[c]);
    auto* cell = new ImageAndTextCell(table);
    const VolumeListModel* rows = *model;
    cell->setWillDisplayCell([rows, chosen, typeField, c](ImageAndTextCell& cl, const QModelIndex& i) {
      const QList<VolumeObj>* volumes = &rows->volumes();
      // Each cell is cleared first, so a row outside the list draws empty instead of reading past
      // the end.
      cl.setImage(QPixmap());
      cl.setTitle(QString(), 13, 0);
      if (i.row() < 0 || i.row() >= volumes->size()) return;
      const VolumeObj& v = (*volumes)[i.row()];
      switch (c) {
        case kCheckBox:
          // A row is marked only when its device path is non-empty and equals the chosen one, so
          // an empty chosen record marks no row, even one whose own path is empty.
          cl.setImage(Images::pixmap(!v.volumePath.isEmpty() && v.volumePath == chosen->volumePath
                                         ? QStringLiteral("radiobutton_sel")
                                         : QStringLiteral("radiobutton_no")));
          break;
        // The icons are checked in order: the system icon (a refusal or the root mount) wins, so
        // an ejectable system volume still shows it; then ejectable, then fixed disk.
        case kName:
          // The system's mark follows diskutil's own refusal, so what it marks is what it refuses.
          cl.setImage(Images::pixmap(!v.refusal.isEmpty() || v.volumeMountPoint == QLatin1String("/")
                                         ? QStringLiteral("ic_os")
                                     : v.bCanEject ? QStringLiteral("ic_usb")
                                                   : QStringLiteral("ic_disk"),
                                     QSize(24, 24)));
          cl.setTitle(v.volumeName, 13, 220);
          cl.setColor(PanelLook::white());
          break;
        case kType:
          // Reads the member the pointer names; the wipe screen passes volumeType, which fromInfo
          // fills only for VolumeScreen::Wipe.
          cl.setTitle(v.*typeField, 13, 190);
          cl.setColor(PanelLook::grey());
          break;
        case kTotalSize:
          cl.setTitle(v.volumeTotalSize, 13, 100);
          cl.setColor(PanelLook::grey());
          break;
        case kFreeSize:
          cl.setTitle(v.volumeFreeSize, 13, 100);
          cl.setColor(PanelLook::grey());
          break;
      }
    });
    table->setItemDelegateForColumn(c, cell);
  }
  return table;
}

}  // namespace VolumeTable
