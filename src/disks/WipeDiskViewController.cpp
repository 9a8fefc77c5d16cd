#include "WipeDiskViewController.h"

WipeDiskViewController::WipeDiskViewController(QWidget* parent)
    : ScreenPlaceholder(QStringLiteral("Erase Hard Drive"), parent) {}
