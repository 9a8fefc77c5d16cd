#include "DuplicateViewController.h"

DuplicateViewController::DuplicateViewController(QWidget* parent) : ScreenPlaceholder(QStringLiteral("Duplicate Finder"), parent) {}
