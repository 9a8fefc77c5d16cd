#include "DiskCopyViewController.h"

DiskCopyViewController::DiskCopyViewController(QWidget* parent) : ScreenPlaceholder(QStringLiteral("Disk Copy"), parent) {}
