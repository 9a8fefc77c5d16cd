#include "RepairDiskViewController.h"

RepairDiskViewController::RepairDiskViewController(QWidget* parent)
    : ScreenPlaceholder(QStringLiteral("Disk Format"), parent) {}
