#include "UninstallViewController.h"

UninstallViewController::UninstallViewController(QWidget* parent) : ScreenPlaceholder(QStringLiteral("Uninstaller"), parent) {}
